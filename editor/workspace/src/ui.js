// The page's DOM: toolbar, tabs, sidebar, editor, settings, status bar,
// notices and the in-page dialog. Every text goes in as text, never as markup.

import { el } from './dom.js';
import { documentHints, recentNames, withHint } from './names.js';
import { Palette } from './palette.js';
import { NoticeLines } from './problems.js';
import { APPEARANCES, FONT_SIZE, FONTS, highlightList, HIGHLIGHTS, isDarkTheme, TAB_SIZES } from './settings.js';
import { StatusBar } from './statusbar.js';

const SVG = 'http://www.w3.org/2000/svg';
// Keep in step with the narrow-window rules of workspace.css.
export const NARROW_WIDTH = 760;
// How often the bars of files on their way in follow their streams, in ms.
const BAR_INTERVAL = 250;

export class Screen {
  constructor({ root, labels, icons }) {
    this.labels = labels;
    this.icons = icons && typeof icons === 'object' ? icons : {};
    this.controller = null;
    this.dialog = null;
    this.noticeTimer = null;
    this.noticeLines = new NoticeLines();
    this.root = root;
    root.replaceChildren();
    root.className = 'vyr-app';
    // Hidden until its settings are applied: the first frame shows the screen
    // in its theme with its document, and the bare screen is never laid out.
    root.hidden = true;

    this.tabs = el('div', { class: 'vyr-tabs', role: 'tablist', 'aria-label': labels.documents });
    // Tabs of files still on their way in, after the documents' own: id -> { tab, bar, arrival }.
    this.arriving = new Map();
    this.barsQueued = false;
    this.toolbar = el('div', { class: 'vyr-toolbar', role: 'toolbar', 'aria-label': labels.file_actions },
      this.button('sidebar', 'sidebar', () => this.run('sidebar')),
      this.button('new_doc', 'new', () => this.run('new_doc'), 'vyr-tool-optional'),
      this.button('open', 'open', () => this.run('open'), 'vyr-tool-optional'),
      this.button('save', 'save', () => this.run('save')),
      this.button('find', 'search', () => this.run('find'), 'vyr-tool-optional'),
      this.button('commands', 'commands', () => this.run('palette')),
      this.button('focus', 'focus', () => this.run('focus'), 'vyr-tool-optional'),
      this.button('settings', 'settings', () => this.run('settings')),
    );
    this.header = el('header', { class: 'vyr-header' }, this.toolbar, this.tabs);
    // The active tab stays in view as the window narrows, widens or is first shown.
    if (typeof ResizeObserver === 'function') new ResizeObserver(() => this.revealActiveTab()).observe(this.tabs);

    this.docList = el('ul', { class: 'vyr-list', 'aria-label': labels.documents });
    this.outlineList = el('ul', { class: 'vyr-list vyr-outline', 'aria-label': labels.outline });
    this.recentHeading = el('h2', { text: labels.recent });
    this.recentList = el('ul', { class: 'vyr-list', 'aria-label': labels.recent });
    this.exampleList = el('ul', { class: 'vyr-list', 'aria-label': labels.examples });
    this.clearButton = el('button', { type: 'button', class: 'vyr-link', text: labels.clear_recent, onclick: () => this.controller.clearRecent() });
    this.sidebar = el('aside', { class: 'vyr-sidebar', 'aria-label': labels.workspace },
      el('h2', { text: labels.documents }), this.docList,
      el('h2', { text: labels.outline }), this.outlineList,
      this.recentHeading, this.recentList, this.clearButton,
      el('h2', { text: labels.examples }), this.exampleList);

    this.editorHost = el('main', { class: 'vyr-editor', 'aria-label': labels.editor });
    this.settingsPanel = this.buildSettings();
    this.statusBar = new StatusBar({
      labels,
      actions: {
        setLanguage: (key) => { this.controller.setLanguage(key); this.controller.ui.focus(); },
        setLineBreak: (key) => { this.controller.setLineBreak(key); this.controller.ui.focus(); },
        setEncoding: (bom) => { this.controller.setEncoding(bom); this.controller.ui.focus(); },
      },
    });
    this.noticeBox = el('div', { class: 'vyr-notice', role: 'status', 'aria-live': 'polite', hidden: true });
    // Shown over the text while the sidebar is a drawer in a narrow window.
    this.scrim = el('div', { class: 'vyr-scrim', onclick: () => this.closeOverlays() });
    this.exitFocus = el('button', { type: 'button', class: 'vyr-exit-focus', text: labels.exit_focus, onclick: () => this.run('focus') });
    this.body = el('div', { class: 'vyr-body' }, this.sidebar, this.scrim, this.editorHost, this.settingsPanel, this.exitFocus);
    this.palette = new Palette({
      root, labels, entries: () => this.controller.paletteEntries(), run: (name) => this.controller.command(name, 'palette'),
    });
    root.append(this.header, this.body, this.statusBar.dom, this.noticeBox);
    root.addEventListener('keydown', (e) => this.wrapTab(e));
    // Below this width the sidebar and the settings lie over the text instead of beside it.
    this.narrowQuery = typeof matchMedia === 'function' ? matchMedia(`(max-width: ${NARROW_WIDTH}px)`) : null;
    this.narrowQuery?.addEventListener('change', () => this.closeOverlays());
  }

  run(command) { this.controller.command(command, 'key'); }

  // Tab past the last control comes back to the first, and Shift+Tab the other
  // way: leaving the page would stop on the web view itself, a stop with nothing in it.
  wrapTab(e) {
    if (e.key !== 'Tab' || e.defaultPrevented || e.ctrlKey || e.altKey || e.metaKey) return;
    const stops = [...this.root.querySelectorAll('button, select, input, textarea, [tabindex]')]
      .filter((n) => n.tabIndex >= 0 && !n.disabled && !n.closest('[hidden]') && n.getClientRects().length > 0);
    const next = e.shiftKey ? (e.target === stops[0] ? stops.at(-1) : null) : (e.target === stops.at(-1) ? stops[0] : null);
    if (!next) return;
    e.preventDefault();
    next.focus();
  }

  icon(name) {
    const d = this.icons[name];
    if (typeof d !== 'string') return null;
    const svg = document.createElementNS(SVG, 'svg');
    svg.setAttribute('viewBox', '0 0 24 24');
    svg.setAttribute('aria-hidden', 'true');
    const path = document.createElementNS(SVG, 'path');
    path.setAttribute('d', d);
    svg.append(path);
    return svg;
  }

  button(labelKey, iconName, onclick, extra = '') {
    const label = this.labels[labelKey];
    const b = el('button', { type: 'button', class: `vyr-tool ${extra}`.trim(), title: label, 'aria-label': label, onclick });
    b.append(this.icon(iconName) ?? document.createTextNode(label));
    return b;
  }

  // ---- settings panel ----

  buildSettings() {
    const L = this.labels;
    const select = (key, options, labelOf) => {
      const s = el('select', { onchange: () => this.change(key, typeof options[0] === 'number' ? Number(s.value) : s.value) });
      for (const o of options) s.append(el('option', { value: o, text: labelOf(o) }));
      return s;
    };
    const check = (key) => el('input', { type: 'checkbox', onchange: (e) => this.change(key, e.target.checked) });
    this.fields = {
      appearance: select('appearance', APPEARANCES, (o) => L[o]),
      font: select('font', FONTS, (o) => L[o]),
      fontSize: el('input', { type: 'number', min: FONT_SIZE.min, max: FONT_SIZE.max, step: 1,
        onchange: (e) => this.change('fontSize', Number(e.target.value)) }),
      tabSize: select('tabSize', TAB_SIZES, String),
      wrap: check('wrap'),
      numbers: check('numbers'),
      spelling: check('spelling'),
    };
    const row = (key, field) => el('label', { class: 'vyr-field' }, el('span', { text: L[key] }), field);
    return el('section', { class: 'vyr-settings', 'aria-label': L.settings, hidden: true,
      onkeydown: (e) => { if (e.key === 'Escape') { e.preventDefault(); this.toggleSettings(); this.controller.ui.focus(); } } },
      el('h2', { text: L.settings }),
      row('appearance', this.fields.appearance), row('font', this.fields.font),
      row('font_size', this.fields.fontSize), row('tab_size', this.fields.tabSize),
      row('wrap', this.fields.wrap), row('numbers', this.fields.numbers), this.spellingRow(),
      ...this.highlightRows(),
      el('button', { type: 'button', class: 'vyr-link', text: L.reset, onclick: () => this.controller.resetSettings() }));
  }

  // Spelling, with what it does said beside it.
  spellingRow() {
    const L = this.labels;
    const hint = el('small', { class: 'vyr-hint', id: 'vyr-spell-hint', text: L.spell_hint });
    this.fields.spelling.setAttribute('aria-describedby', hint.id);
    return el('label', { class: 'vyr-field', title: L.spell_hint }, el('span', { text: L.spelling }, hint), this.fields.spelling);
  }

  // Token colours over the palette's, and the words marked in every document.
  highlightRows() {
    const L = this.labels;
    const color = (key, resettable) => {
      const input = el('input', { type: 'color', onchange: (e) => this.change(key, e.target.value) });
      const reset = resettable ? el('button', { type: 'button', class: 'vyr-reset', text: '↺', title: L.reset,
        'aria-label': `${L.reset}: ${L[key === 'keywordColor' ? 'keyword' : 'string_color']}`, onclick: () => this.change(key, null) }) : null;
      return { input, reset };
    };
    this.colors = { keywordColor: color('keywordColor', true), stringColor: color('stringColor', true),
      highlightColor: color('highlightColor', false) };
    this.fields.highlights = el('textarea', { rows: 3, placeholder: L.highlight_help, 'aria-label': L.highlight_help,
      spellcheck: 'false', maxlength: HIGHLIGHTS.count * (HIGHLIGHTS.length + 1),
      onchange: (e) => this.change('highlights', highlightList(e.target.value)) });
    const colorRow = (labelKey, key) => el('div', { class: 'vyr-field' },
      el('label', { text: L[labelKey], for: `vyr-${key}` }),
      el('span', { class: 'vyr-color' }, this.colors[key].reset, Object.assign(this.colors[key].input, { id: `vyr-${key}` })));
    return [
      el('h2', { text: L.highlights }),
      colorRow('keyword', 'keywordColor'), colorRow('string_color', 'stringColor'),
      el('label', { class: 'vyr-field vyr-field-block' }, el('span', { text: L.highlight_help }), this.fields.highlights),
      colorRow('highlight_color', 'highlightColor'),
    ];
  }

  change(key, value) {
    try {
      this.controller.setSetting(key, value);
    } catch {
      this.showSettings(this.controller.settings);
    }
  }

  showSettings(s) {
    this.fields.appearance.value = s.appearance;
    this.fields.font.value = s.font;
    this.fields.fontSize.value = String(s.fontSize);
    this.fields.tabSize.value = String(s.tabSize);
    this.fields.wrap.checked = s.wrap;
    this.fields.numbers.checked = s.numbers;
    this.fields.spelling.checked = s.spelling;
    this.showHighlights(s);
  }

  // A colour left to the palette shows the palette's own.
  showHighlights(s) {
    const style = getComputedStyle(this.root);
    const shown = (value, variable) => value ?? toHex(style.getPropertyValue(variable));
    this.colors.keywordColor.input.value = shown(s.keywordColor, '--tok-keyword');
    this.colors.stringColor.input.value = shown(s.stringColor, '--tok-string');
    this.colors.highlightColor.input.value = s.highlightColor;
    // A colour field is read by its name alone: the colour goes in the name.
    for (const [key, labelKey] of [['keywordColor', 'keyword'], ['stringColor', 'string_color'], ['highlightColor', 'highlight_color']]) {
      const { input } = this.colors[key];
      input.setAttribute('aria-label', `${this.labels[labelKey]}: ${input.value}`);
    }
    this.colors.keywordColor.reset.hidden = s.keywordColor === null;
    this.colors.stringColor.reset.hidden = s.stringColor === null;
    if (document.activeElement !== this.fields.highlights) this.fields.highlights.value = s.highlights.join('\n');
  }

  toggleSettings() {
    this.settingsPanel.hidden = !this.settingsPanel.hidden;
    delete this.root.dataset.drawer;
    if (!this.settingsPanel.hidden) this.fields.appearance.focus();
  }

  applySettings(settings, theme) {
    this.root.dataset.theme = theme;
    this.root.dataset.font = settings.font;
    this.root.style.setProperty('--vyr-font-size', `${settings.fontSize}px`);
    this.root.style.colorScheme = isDarkTheme(theme) ? 'dark' : 'light';
    for (const [variable, value] of [['--tok-keyword', settings.keywordColor], ['--tok-string', settings.stringColor]]) {
      if (value === null) this.root.style.removeProperty(variable);
      else this.root.style.setProperty(variable, value);
    }
    // The mark lies under the text, so it is drawn see-through.
    this.root.style.setProperty('--vyr-highlight', `${settings.highlightColor}66`);
    this.sidebar.hidden = !settings.sidebar;
    this.showSettings(settings);
    this.root.hidden = false;
  }

  // ---- narrow windows, focus mode, the palette ----

  narrow() { return this.narrowQuery?.matches === true; }

  // In a narrow window the sidebar opens over the text; false when the window is wide.
  toggleDrawer(open = this.root.dataset.drawer !== 'open') {
    if (!this.narrow()) return false;
    if (open) {
      this.settingsPanel.hidden = true;
      this.root.dataset.drawer = 'open';
    } else {
      delete this.root.dataset.drawer;
    }
    return true;
  }

  closeOverlays() {
    delete this.root.dataset.drawer;
    if (this.narrow()) this.settingsPanel.hidden = true;
  }

  setFocusMode(on) {
    this.closeOverlays();
    if (on) this.root.dataset.focus = 'true';
    else delete this.root.dataset.focus;
  }

  showPalette() { this.palette.show(); }

  // The outline of the shown document; choosing an entry reveals it in the text.
  renderOutline(entries, reveal) {
    if (entries.length === 0) {
      this.outlineList.replaceChildren(el('li', { class: 'vyr-empty', text: this.labels.no_outline }));
      return;
    }
    this.outlineList.replaceChildren(...entries.map((entry) => el('li', {},
      el('button', { type: 'button', class: 'vyr-item', title: entry.label, text: entry.label,
        style: `padding-inline-start: ${12 + 12 * Math.min(entry.level - 1, 5)}px`,
        onclick: () => { this.closeOverlays(); reveal(entry.from); } }))));
  }

  // Opens the sidebar where the outline is.
  openOutline() {
    if (this.root.dataset.focus === 'true') this.controller.setFocusMode(false);
    if (!this.toggleDrawer(true) && this.sidebar.hidden) this.controller.setSetting('sidebar', true);
  }

  focusOutline() {
    this.outlineList.querySelector('button')?.focus();
  }

  outlineShown() {
    return !this.sidebar.hidden && (!this.narrow() || this.root.dataset.drawer === 'open') && this.root.dataset.focus !== 'true';
  }

  // ---- tabs, sidebar, status ----

  // Scrolls the tab strip alone: the page around it never moves.
  revealActiveTab() {
    const tab = this.tabs.querySelector('[aria-selected="true"]');
    if (!tab || this.tabs.clientWidth === 0) return;
    const strip = this.tabs.getBoundingClientRect();
    const box = tab.getBoundingClientRect();
    // Whole pixels: the strip scrolls by them, and a fraction left over would leave the tab's edge out.
    if (box.left < strip.left) this.tabs.scrollLeft += Math.floor(box.left - strip.left);
    else if (box.right > strip.right) this.tabs.scrollLeft += Math.ceil(Math.min(box.right - strip.right, box.left - strip.left));
  }

  render(workspace) {
    const active = workspace.activeId;
    const hints = documentHints(workspace.docs);
    // Each tab and list entry is kept by its document and built anew only when
    // what it shows changed: opening many files at once would otherwise rebuild
    // every tab once per file.
    if (this.drawn?.labels !== this.labels) this.drawn = { labels: this.labels, tabs: new Map(), items: new Map() };
    const tabs = workspace.docs.map((doc) => keptNode(this.drawn.tabs, doc, active, hints, () => {
      const tab = el('div', { class: 'vyr-tab', role: 'tab', 'aria-selected': doc.id === active ? 'true' : 'false',
        tabindex: doc.id === active ? 0 : -1, title: doc.path ?? doc.name, 'data-dirty': doc.dirty ? 'true' : 'false',
        onclick: () => this.controller.select(doc.id),
        onauxclick: (e) => { if (e.button === 1) this.controller.close(doc.id); },
        onkeydown: (e) => this.tabKey(e, workspace, doc.id) });
      tab.append(el('span', { class: 'vyr-tab-name', text: doc.name }));
      if (hints.get(doc.id)) tab.append(el('span', { class: 'vyr-tab-hint', text: hints.get(doc.id) }));
      if (doc.dirty) tab.append(el('span', { class: 'vyr-dirty', 'aria-hidden': 'true', title: this.labels.unsaved, text: '●' }));
      // Read as its name and state, not as all it holds (the close button is the Delete key).
      tab.setAttribute('aria-label', this.spokenName(doc, hints.get(doc.id)));
      const close = el('button', { type: 'button', class: 'vyr-tab-close', tabindex: -1, title: this.labels.close, 'aria-label': this.labels.close,
        onclick: (e) => { e.stopPropagation(); this.controller.close(doc.id); } });
      close.append(this.icon('close') ?? document.createTextNode('×'));
      tab.append(close);
      return tab;
    }));
    const tabFocused = this.tabs.contains(document.activeElement) || this.focusTab === true;
    this.focusTab = false;
    placeChildren(this.tabs, [...tabs, ...[...this.arriving.values()].map((a) => a.tab)]);
    // The tab that had the focus may have been replaced: the chosen one takes it.
    if (tabFocused) this.tabs.querySelector('[aria-selected="true"]')?.focus();
    this.revealActiveTab();

    placeChildren(this.docList, workspace.docs.map((doc) => keptNode(this.drawn.items, doc, active, hints, () => el('li', {},
      el('button', { type: 'button', class: doc.id === active ? 'vyr-item vyr-current' : 'vyr-item', title: doc.path ?? doc.name,
        text: `${withHint(doc.name, hints.get(doc.id))}${doc.dirty ? ' ●' : ''}`, 'aria-label': this.spokenName(doc, hints.get(doc.id)),
        onclick: () => this.select(doc.id) })))));
    for (const kept of [this.drawn.tabs, this.drawn.items]) {
      for (const id of kept.keys()) if (!workspace.get(id)) kept.delete(id);
    }
    const recent = recentNames(workspace.recent);
    this.recentList.replaceChildren(...workspace.recent.map((path, i) => el('li', {},
      el('button', { type: 'button', class: 'vyr-item', title: path, text: recent[i], onclick: () => this.controller.openRecent(i) }))));
    this.clearButton.hidden = workspace.recent.length === 0;
    this.recentHeading.hidden = workspace.recent.length === 0;
    if (this.exampleList.childElementCount !== this.controller.examples.length) {
      this.exampleList.replaceChildren(...this.controller.examples.map((ex, i) => el('li', {},
        el('button', { type: 'button', class: 'vyr-item', text: ex.name, onclick: () => { this.closeOverlays(); this.controller.openExample(i); } }))));
    }
  }

  // A tab for each file still coming in: its name and a bar of its bytes. It
  // cannot be chosen: the text area shows the document once it is complete.
  renderArrivals(list) {
    const before = this.arriving;
    this.arriving = new Map();
    for (const arrival of list) {
      const kept = before.get(arrival.id);
      if (kept) {
        this.arriving.set(arrival.id, kept);
        continue;
      }
      const bar = el('progress', { class: 'vyr-arrival-bar', max: arrival.size, value: arrival.received, 'aria-label': arrival.name });
      const tab = el('div', { class: 'vyr-tab vyr-arriving', role: 'tab', 'aria-selected': 'false', 'aria-disabled': 'true',
        'aria-busy': 'true', title: arrival.name },
      el('span', { class: 'vyr-tab-name', text: arrival.name }), bar);
      this.arriving.set(arrival.id, { tab, bar, arrival });
    }
    for (const [id, gone] of before) if (!this.arriving.has(id)) gone.tab.remove();
    for (const { tab } of this.arriving.values()) if (!tab.isConnected) this.tabs.append(tab);
  }

  // Every frame drawn while a file streams in holds the stream up, and chunks
  // come far faster than the eye needs: the bars follow a few times a second.
  arrivalProgress() {
    if (this.barsQueued) return;
    this.barsQueued = true;
    setTimeout(() => {
      this.barsQueued = false;
      for (const { bar, arrival } of this.arriving.values()) bar.value = arrival.received;
    }, BAR_INTERVAL);
  }

  tabKey(e, workspace, id) {
    const i = workspace.docs.findIndex((d) => d.id === id);
    let next = null;
    if (e.key === 'ArrowRight') next = workspace.docs[(i + 1) % workspace.docs.length];
    else if (e.key === 'ArrowLeft') next = workspace.docs[(i - 1 + workspace.docs.length) % workspace.docs.length];
    else if (e.key === 'Delete') { this.controller.close(id); e.preventDefault(); return; }
    if (!next) return;
    e.preventDefault();
    if (next.id === id) return;
    // The tabs are drawn anew once the choice is made: render gives the focus to the chosen one.
    this.focusTab = true;
    this.controller.select(next.id);
  }

  // A document as a screen reader says it: its name, where it lies, and whether it is unsaved.
  spokenName(doc, hint) {
    return `${withHint(doc.name, hint)}${doc.dirty ? `, ${this.labels.unsaved}` : ''}`;
  }

  renderStatus(cursor, doc) {
    this.statusBar.render(cursor, doc);
  }

  select(id) {
    this.closeOverlays();
    this.controller.select(id);
  }

  // ---- notices and the dialog ----

  notice(text, kind = 'info') {
    const lines = this.noticeLines.add(text, kind);
    this.noticeBox.replaceChildren(...lines.map((line) => el('div', { class: 'vyr-notice-line', 'data-kind': line.kind, text: line.text })));
    this.noticeBox.dataset.kind = this.noticeLines.kind;
    this.noticeBox.hidden = false;
    this.noticeBox.lastChild.scrollIntoView({ block: 'nearest' });
    clearTimeout(this.noticeTimer);
    this.noticeTimer = setTimeout(() => {
      this.noticeBox.hidden = true;
      this.noticeLines.clear();
    }, this.noticeLines.kind === 'error' ? 8000 : 3000);
  }

  // Resolves with the chosen key; Escape or a newer dialog answers "cancel".
  // A field shown above the buttons takes the focus, and Enter in it chooses the first.
  ask(message, choices, detail, field = null) {
    this.dialog?.answer('cancel');
    const before = document.activeElement;
    return new Promise((resolve) => {
      const box = el('div', { class: 'vyr-dialog', role: 'alertdialog', 'aria-modal': 'true', 'aria-label': message });
      const overlay = el('div', { class: 'vyr-overlay' }, box);
      const answer = (key) => {
        if (this.dialog !== current) return;
        this.dialog = null;
        overlay.remove();
        if (before && before.isConnected) before.focus({ preventScroll: true });
        resolve(key);
      };
      const current = { answer };
      this.dialog = current;
      box.append(el('p', { class: 'vyr-dialog-text', text: message }));
      if (detail) box.append(el('p', { class: 'vyr-dialog-detail', text: detail }));
      if (field) box.append(field);
      const buttons = choices.map((key) => el('button', { type: 'button', class: key === choices[0] ? 'vyr-primary' : '',
        text: this.labels[key] ?? key, onclick: () => answer(key) }));
      box.append(el('div', { class: 'vyr-dialog-buttons' }, ...buttons));
      const input = field?.querySelector('input');
      const stops = input ? [input, ...buttons] : buttons;
      box.addEventListener('keydown', (e) => {
        if (e.key === 'Escape') { e.preventDefault(); e.stopPropagation(); answer('cancel'); }
        if (e.key === 'Enter' && e.target === input) { e.preventDefault(); answer(choices[0]); }
        if (e.key === 'Tab') {
          const i = stops.indexOf(document.activeElement);
          const next = stops[(i + (e.shiftKey ? stops.length - 1 : 1)) % stops.length];
          e.preventDefault();
          next.focus();
        }
      });
      this.root.append(overlay);
      stops[0].focus();
    });
  }

  // Resolves with the name entered, or null when cancelled. The part before the
  // extension is selected, ready to be typed over.
  async askName(message, label, value, confirm) {
    const input = el('input', { type: 'text', value, spellcheck: 'false', autocomplete: 'off' });
    const field = el('label', { class: 'vyr-field vyr-dialog-field' }, el('span', { text: label }), input);
    const asked = this.ask(message, [confirm, 'cancel'], null, field);
    const dot = value.lastIndexOf('.');
    input.setSelectionRange(0, dot > 0 ? dot : value.length);
    return (await asked) === confirm ? input.value : null;
  }
}

// "#rrggbb" of a computed colour ("#abc", "#aabbcc" or "rgb(…)"), black when unreadable.
// The node drawn for a document, built again when its name, folder hint, path,
// unsaved mark or being the active one changed.
function keptNode(kept, doc, active, hints, build) {
  const shown = [doc.name, hints.get(doc.id) ?? '', doc.path ?? '', doc.dirty, doc.id === active].join('\u0000');
  const known = kept.get(doc.id);
  if (known && known.shown === shown) return known.node;
  const node = build();
  kept.set(doc.id, { shown, node });
  return node;
}

// Makes the parent hold exactly these nodes in this order, moving only those out of place.
function placeChildren(parent, nodes) {
  let at = parent.firstChild;
  for (const node of nodes) {
    if (node === at) at = at.nextSibling;
    else parent.insertBefore(node, at);
  }
  while (at) {
    const next = at.nextSibling;
    at.remove();
    at = next;
  }
}

function toHex(text) {
  const t = text.trim();
  if (/^#[0-9a-f]{6}$/i.test(t)) return t.toLowerCase();
  if (/^#[0-9a-f]{3}$/i.test(t)) return `#${[...t.slice(1)].map((c) => c + c).join('')}`.toLowerCase();
  const m = /^rgba?\((\d+),\s*(\d+),\s*(\d+)/.exec(t);
  if (!m) return '#000000';
  return `#${m.slice(1, 4).map((n) => Number(n).toString(16).padStart(2, '0')).join('')}`;
}
