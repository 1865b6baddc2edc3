// Entry of the page script: the host runs the bundle as the body of a
// function of `config` and needs `true` back at once.


import { Controller } from './controller.js';
import { downloadParts } from './download.js';
import { isReloadKey, refuseFileDrops } from './guards.js';
import { KEYS, keyName, PAGE_KEYS } from './commands.js';
import { EditorPane } from './editor.js';
import { isEdit } from './editing.js';
import { outlineOf, outlineTree, outlineWhole } from './outline.js';
import { isDarkTheme } from './settings.js';
import { Screen } from './ui.js';

// The outline follows the text once typing pauses.
const OUTLINE_DELAY = 300;
// A long text is parsed for the outline a slice at a time, with this pause
// between slices for the person's input.
const OUTLINE_SLICE_PAUSE = 30;
// The longest an opened file waits to be drawn when no frame comes, in ms.
const ARRIVAL_DRAW_WAIT = 100;

let app = null;

export function boot(config) {
  if (typeof window === 'undefined' || typeof document === 'undefined') return false;
  const channel = window.vyrChannel;
  if (!channel || typeof channel.request !== 'function') return false;
  // The channel was installed anew in the same document: keep the documents.
  if (app) {
    app.controller.attach(channel);
    return true;
  }
  const cfg = config && typeof config === 'object' ? config : {};
  const labels = cfg.labels && typeof cfg.labels === 'object' ? cfg.labels : {};

  if (typeof cfg.css === 'string' && cfg.css !== '') {
    const style = document.createElement('style');
    style.textContent = cfg.css;
    document.head.append(style);
  }
  let root = document.getElementById('vyr-workspace');
  if (!root) { root = document.createElement('div'); document.body.append(root); }

  const screen = new Screen({ root, labels, icons: cfg.icons });
  let pane = null;
  let controller = null;
  // The view follows the active document; several changes in one task show it once.
  const showActive = () => {
    const doc = controller.workspace.active();
    if (doc) pane.show(doc);
  };
  // Redraws wait for the end of the current task; typing redraws only the status bar.
  let queued = null;
  const render = (full) => {
    if (queued !== null) { queued ||= full; return; }
    queued = full;
    queueMicrotask(() => {
      const whole = queued;
      queued = null;
      // Files on their way in are drawn by the frame that follows them.
      if (arrived !== null) return;
      if (whole) {
        showActive();
        screen.render(controller.workspace);
      }
      screen.renderStatus(pane.cursor(), controller.workspace.active());
      outlineSoon();
    });
  };
  // Files named at once come one host call after another, each a task of its
  // own: the tabs, their scroll and the shown document follow them once a
  // frame, not once a file. The timer draws them where no frame comes (a
  // hidden window).
  let arrived = null;
  const arrivedSoon = (drawn) => {
    if (arrived !== null) { arrived.drawn = drawn; return; }
    const draw = () => {
      if (arrived === null) return;
      cancelAnimationFrame(arrived.frame);
      clearTimeout(arrived.timer);
      const after = arrived.drawn;
      arrived = null;
      showActive();
      screen.render(controller.workspace);
      pane.focus();
      render(false);
      after();
    };
    arrived = { frame: requestAnimationFrame(draw), timer: setTimeout(draw, ARRIVAL_DRAW_WAIT), drawn };
  };

  // Outlined again when the text, its parse or its language changed, and only while it shows.
  let outlineTimer = null;
  let outlined = null;
  const refreshOutline = () => {
    const doc = controller.workspace.active();
    const state = pane.state();
    if (!doc || !state || !screen.outlineShown()) return;
    const seen = { text: state.doc, tree: outlineTree(state), language: doc.language };
    if (!outlined || outlined.text !== seen.text || outlined.tree !== seen.tree || outlined.language !== seen.language) {
      outlined = seen;
      screen.renderOutline(outlineOf(state, doc.language, seen.tree), (pos) => pane.reveal(pos));
    }
    if (!outlineWhole(state)) outlineTimer = setTimeout(refreshOutline, OUTLINE_SLICE_PAUSE);
  };
  const outlineSoon = () => {
    clearTimeout(outlineTimer);
    outlineTimer = setTimeout(refreshOutline, OUTLINE_DELAY);
  };
  const ui = {
    applySettings: (settings, theme) => {
      screen.applySettings(settings, theme);
      pane.applySettings(settings, controller.workspace.active(), isDarkTheme(theme));
      outlineSoon();
    },
    notice: (text, kind) => screen.notice(text, kind),
    arrivals: (list) => screen.renderArrivals(list),
    arrivalProgress: () => screen.arrivalProgress(),
    ask: (message, choices, detail) => screen.ask(message, choices, detail),
    askName: (message, label, value, confirm) => screen.askName(message, label, value, confirm),
    download: (name, parts) => downloadParts(name, parts),
    focus: () => { showActive(); pane.focus(); },
    arrived: (drawn) => arrivedSoon(drawn),
    undo: () => { showActive(); pane.undo(); },
    redo: () => { showActive(); pane.redo(); },
    find: () => { showActive(); pane.find(); },
    goTo: () => { showActive(); pane.goTo(); },
    toggleSettings: () => screen.toggleSettings(),
    replaceText: (text) => { showActive(); pane.replaceText(text); },
    edit: (name) => { showActive(); pane.edit(name); },
    apply: (spec) => { showActive(); pane.apply(spec); },
    toggleDrawer: () => { const narrow = screen.toggleDrawer(); outlineSoon(); return narrow; },
    showOutline: () => { screen.openOutline(); refreshOutline(); screen.focusOutline(); },
    palette: () => screen.showPalette(),
    setFocusMode: (on) => screen.setFocusMode(on),
  };
  controller = new Controller({
    channel, ui, labels, examples: Array.isArray(cfg.examples) ? cfg.examples : [],
    makeState: (text, doc) => pane.makeState(text, doc),
  });
  controller.systemDark = cfg.dark === true;
  pane = new EditorPane({
    parent: screen.editorHost, labels,
    onState: (id, state) => { controller.edited(id, state); render(false); },
    onCommand: (name) => controller.command(name, 'key'),
  });
  screen.controller = controller;
  screen.statusBar.onCounted = () => render(false);
  controller.workspace.onChange(() => render(true));

  // Shortcuts while the focus is outside the editor's text (tabs, sidebar,
  // settings, the find panel); a text field keeps its own undo.
  document.addEventListener('keydown', (e) => {
    if (e.defaultPrevented) return;
    // Escape that nothing else took leaves focus mode, from the text too.
    if (e.key === 'Escape' && controller.focusMode) {
      e.preventDefault();
      controller.command('focus', 'key');
      return;
    }
    if (pane.holds(e.target)) return;
    const name = keyName(e);
    const command = name && (KEYS[name] ?? PAGE_KEYS[name]);
    if (!command) return;
    const field = e.target instanceof Element && e.target.closest('input, textarea, select');
    if (field && (command === 'undo' || command === 'redo' || isEdit(command))) return;
    e.preventDefault();
    controller.command(command, 'key');
  });
  // Links inside the page never navigate it.
  document.addEventListener('click', (e) => {
    if (e.target instanceof Element && e.target.closest('a[href]')) e.preventDefault();
  }, true);
  refuseFileDrops(window);
  // A reload would start the page afresh: the keys that ask for one do nothing.
  window.addEventListener('keydown', (e) => { if (isReloadKey(e)) e.preventDefault(); }, true);

  window.vyrWorkspace = Object.freeze({
    documents: () => controller.workspace.snapshot(),
    active: () => controller.workspace.activeId,
    edit: (text) => controller.edit(text),
  });
  controller.attach(channel);
  app = { controller, screen, pane };
  return true;
}
