// The page's DOM: toolbar, tabs, sidebar, editor, settings, status bar,
// notices and the in-page dialog. Every text goes in as text, never as markup.

import { APPEARANCES, FONT_SIZE, FONTS, isDarkTheme, TAB_SIZES } from './settings.js';

const SVG = 'http://www.w3.org/2000/svg';

function el(tag, props = {}, ...children) {
  const node = document.createElement(tag);
  for (const [k, v] of Object.entries(props)) {
    if (k === 'class') node.className = v;
    else if (k === 'text') node.textContent = v;
    else if (k.startsWith('on')) node.addEventListener(k.slice(2), v);
    else if (v === true) node.setAttribute(k, '');
    else if (v !== false && v != null) node.setAttribute(k, String(v));
  }
  for (const c of children) if (c) node.append(c);
  return node;
}

export class Screen {
  constructor({ root, labels, icons }) {
    this.labels = labels;
    this.icons = icons && typeof icons === 'object' ? icons : {};
    this.controller = null;
    this.dialog = null;
    this.noticeTimer = null;
    this.root = root;
    root.replaceChildren();
    root.className = 'vyr-app';

    this.tabs = el('div', { class: 'vyr-tabs', role: 'tablist', 'aria-label': labels.documents });
    this.toolbar = el('div', { class: 'vyr-toolbar', role: 'toolbar', 'aria-label': labels.file_actions },
      this.button('sidebar', 'sidebar', () => this.run('sidebar')),
      this.button('new_doc', 'new', () => this.run('new_doc')),
      this.button('open', 'open', () => this.run('open')),
      this.button('save', 'save', () => this.run('save')),
      this.button('find', 'search', () => this.run('find')),
      this.button('settings', 'settings', () => this.run('settings')),
    );
    this.header = el('header', { class: 'vyr-header' }, this.toolbar, this.tabs);

    this.docList = el('ul', { class: 'vyr-list', 'aria-label': labels.documents });
    this.recentList = el('ul', { class: 'vyr-list', 'aria-label': labels.recent });
    this.clearButton = el('button', { type: 'button', class: 'vyr-link', text: labels.clear_recent, onclick: () => this.controller.clearRecent() });
    this.sidebar = el('aside', { class: 'vyr-sidebar' },
      el('h2', { text: labels.documents }), this.docList,
      el('h2', { text: labels.recent }), this.recentList, this.clearButton);

    this.editorHost = el('main', { class: 'vyr-editor', 'aria-label': labels.editor });
    this.settingsPanel = this.buildSettings();
    this.status = {
      position: el('span'), selection: el('span'), language: el('span'), lineBreak: el('span'), encoding: el('span'),
    };
    this.statusBar = el('footer', { class: 'vyr-status' },
      this.status.position, this.status.selection, el('span', { class: 'vyr-grow' }), this.status.language, this.status.lineBreak, this.status.encoding);
    this.noticeBox = el('div', { class: 'vyr-notice', role: 'status', 'aria-live': 'polite', hidden: true });
    this.body = el('div', { class: 'vyr-body' }, this.sidebar, this.editorHost, this.settingsPanel);
    root.append(this.header, this.body, this.statusBar, this.noticeBox);
  }

  run(command) { this.controller.command(command, 'key'); }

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

  button(labelKey, iconName, onclick) {
    const label = this.labels[labelKey];
    const b = el('button', { type: 'button', class: 'vyr-tool', title: label, 'aria-label': label, onclick });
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
    };
    const row = (key, field) => el('label', { class: 'vyr-field' }, el('span', { text: L[key] }), field);
    return el('section', { class: 'vyr-settings', 'aria-label': L.settings, hidden: true,
      onkeydown: (e) => { if (e.key === 'Escape') { e.preventDefault(); this.toggleSettings(); this.controller.ui.focus(); } } },
      el('h2', { text: L.settings }),
      row('appearance', this.fields.appearance), row('font', this.fields.font),
      row('font_size', this.fields.fontSize), row('tab_size', this.fields.tabSize),
      row('wrap', this.fields.wrap), row('numbers', this.fields.numbers),
      el('button', { type: 'button', class: 'vyr-link', text: L.reset, onclick: () => this.controller.resetSettings() }));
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
  }

  toggleSettings() {
    this.settingsPanel.hidden = !this.settingsPanel.hidden;
    if (!this.settingsPanel.hidden) this.fields.appearance.focus();
  }

  applySettings(settings, theme) {
    this.root.dataset.theme = theme;
    this.root.dataset.font = settings.font;
    this.root.style.setProperty('--vyr-font-size', `${settings.fontSize}px`);
    this.root.style.colorScheme = isDarkTheme(theme) ? 'dark' : 'light';
    this.sidebar.hidden = !settings.sidebar;
    this.showSettings(settings);
  }

  // ---- tabs, sidebar, status ----

  render(workspace) {
    const active = workspace.activeId;
    const tabs = workspace.docs.map((doc) => {
      const tab = el('div', { class: 'vyr-tab', role: 'tab', 'aria-selected': doc.id === active ? 'true' : 'false',
        tabindex: doc.id === active ? 0 : -1, title: doc.path ?? doc.name, 'data-dirty': doc.dirty ? 'true' : 'false',
        onclick: () => this.controller.select(doc.id),
        onauxclick: (e) => { if (e.button === 1) this.controller.close(doc.id); },
        onkeydown: (e) => this.tabKey(e, workspace, doc.id) });
      tab.append(el('span', { class: 'vyr-tab-name', text: doc.name }));
      if (doc.dirty) tab.append(el('span', { class: 'vyr-dirty', 'aria-label': this.labels.unsaved, title: this.labels.unsaved, text: '●' }));
      const close = el('button', { type: 'button', class: 'vyr-tab-close', tabindex: -1, title: this.labels.close, 'aria-label': this.labels.close,
        onclick: (e) => { e.stopPropagation(); this.controller.close(doc.id); } });
      close.append(this.icon('close') ?? document.createTextNode('×'));
      tab.append(close);
      return tab;
    });
    this.tabs.replaceChildren(...tabs);
    this.tabs.querySelector('[aria-selected="true"]')?.scrollIntoView({ block: 'nearest', inline: 'nearest' });

    this.docList.replaceChildren(...workspace.docs.map((doc) => el('li', {},
      el('button', { type: 'button', class: doc.id === active ? 'vyr-item vyr-current' : 'vyr-item', title: doc.path ?? doc.name,
        text: doc.dirty ? `${doc.name} ●` : doc.name, onclick: () => this.controller.select(doc.id) }))));
    this.recentList.replaceChildren(...workspace.recent.map((path, i) => el('li', {},
      el('button', { type: 'button', class: 'vyr-item', title: path, text: baseOf(path), onclick: () => this.controller.openRecent(i) }))));
    this.clearButton.hidden = workspace.recent.length === 0;
  }

  tabKey(e, workspace, id) {
    const i = workspace.docs.findIndex((d) => d.id === id);
    let next = null;
    if (e.key === 'ArrowRight') next = workspace.docs[(i + 1) % workspace.docs.length];
    else if (e.key === 'ArrowLeft') next = workspace.docs[(i - 1 + workspace.docs.length) % workspace.docs.length];
    else if (e.key === 'Delete') { this.controller.close(id); e.preventDefault(); return; }
    if (!next) return;
    e.preventDefault();
    this.controller.select(next.id);
    this.tabs.querySelector('[aria-selected="true"]')?.focus();
  }

  renderStatus(cursor, doc) {
    const L = this.labels;
    this.status.position.textContent = `${L.line} ${cursor.line}, ${L.column} ${cursor.column}`;
    this.status.selection.textContent = cursor.selected > 0 ? `${L.selection} ${cursor.selected}` : (cursor.cursors > 1 ? `${L.cursors} ${cursor.cursors}` : '');
    this.status.language.textContent = doc ? (L[doc.language] ?? doc.language) : '';
    const lineBreak = doc?.format.lineBreak;
    this.status.lineBreak.textContent = doc ? (L[lineBreak === 'mixed' ? 'lf' : lineBreak] ?? '') : '';
    this.status.encoding.textContent = doc ? (doc.format.bom ? L.bom : L.utf8) ?? '' : '';
  }

  // ---- notices and the dialog ----

  notice(text, kind = 'info') {
    this.noticeBox.textContent = text;
    this.noticeBox.dataset.kind = kind;
    this.noticeBox.hidden = false;
    clearTimeout(this.noticeTimer);
    this.noticeTimer = setTimeout(() => { this.noticeBox.hidden = true; }, kind === 'error' ? 8000 : 3000);
  }

  // Resolves with the chosen key; Escape or a newer dialog answers "cancel".
  ask(message, choices, detail) {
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
      const buttons = choices.map((key) => el('button', { type: 'button', class: key === choices[0] ? 'vyr-primary' : '',
        text: this.labels[key] ?? key, onclick: () => answer(key) }));
      box.append(el('div', { class: 'vyr-dialog-buttons' }, ...buttons));
      box.addEventListener('keydown', (e) => {
        if (e.key === 'Escape') { e.preventDefault(); e.stopPropagation(); answer('cancel'); }
        if (e.key === 'Tab') {
          const i = buttons.indexOf(document.activeElement);
          const next = buttons[(i + (e.shiftKey ? buttons.length - 1 : 1)) % buttons.length];
          e.preventDefault();
          next.focus();
        }
      });
      this.root.append(overlay);
      buttons[0].focus();
    });
  }
}

function baseOf(path) {
  const t = path.replace(/[\\/]+$/, '');
  return t.slice(Math.max(t.lastIndexOf('/'), t.lastIndexOf('\\')) + 1) || path;
}
