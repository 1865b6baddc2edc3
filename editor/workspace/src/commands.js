// The commands of the page. The host's menu sends the first twelve as
// "command"; the others are the page's own, reached from its command palette,
// its toolbar and its keys. A shortcut can reach the page both as a key press
// and as the host's menu call; whichever comes second within a short window
// is the same press and is dropped.

import { defaultKeymap, historyKeymap } from '@codemirror/commands';
import { foldKeymap } from '@codemirror/language';
import { searchKeymap } from '@codemirror/search';

export const COMMANDS = Object.freeze([
  'new_doc', 'open', 'save', 'save_as', 'close', 'reopen',
  'undo', 'redo', 'find', 'go_to', 'sidebar', 'settings',
]);

// The page's own commands, each named in the palette by the label of the same key.
export const PAGE_COMMANDS = Object.freeze([
  'save_all', 'close_all', 'duplicate_doc', 'download', 'revert', 'outline', 'focus', 'palette', 'clear_recent',
  'select_all', 'add_cursor', 'single_cursor', 'duplicate_line', 'toggle_comment', 'indent', 'outdent',
  'bold', 'italic', 'link', 'heading', 'code',
]);

export const ALL_COMMANDS = Object.freeze([...COMMANDS, ...PAGE_COMMANDS]);

// The page's bindings of the host's commands, matching the host's menu.
export const KEYS = Object.freeze({
  'Mod-n': 'new_doc', 'Mod-o': 'open', 'Mod-s': 'save', 'Mod-Shift-s': 'save_as',
  'Mod-w': 'close', 'Mod-Shift-t': 'reopen', 'Mod-z': 'undo', 'Mod-Shift-z': 'redo',
  'Mod-y': 'redo', 'Mod-f': 'find', 'Mod-l': 'go_to', 'Mod-Shift-b': 'sidebar', 'Mod-,': 'settings',
});

// The page's own bindings. The Markdown ones act only in Markdown documents.
export const PAGE_KEYS = Object.freeze({
  'Mod-Alt-s': 'save_all', 'Mod-Alt-w': 'close_all', 'Mod-Shift-o': 'outline', 'Mod-Shift-Enter': 'focus',
  'Mod-Shift-p': 'palette', F1: 'palette', 'Mod-Shift-d': 'duplicate_line',
  'Mod-b': 'bold', 'Mod-i': 'italic', 'Mod-k': 'link', 'Mod-e': 'code', 'Mod-Shift-h': 'heading',
});

// Commands the text editor binds itself: shown in the palette, not bound again.
export const EDITOR_KEYS = Object.freeze({
  'Mod-a': 'select_all', 'Mod-Shift-ArrowDown': 'add_cursor', Escape: 'single_cursor',
  'Mod-/': 'toggle_comment', 'Mod-]': 'indent', 'Mod-[': 'outdent',
});

// The text editor's default chords that window managers take for their
// workspaces and windows (Ctrl+Alt+arrows, Shift+Alt+arrows): the window
// never sees them. Adding a cursor moves to Ctrl+Shift+Up/Down; copying a line
// and selecting by syntax go (Ctrl+Shift+D duplicates a line).
const MOVED = { 'Mod-Alt-ArrowUp': 'Mod-Shift-ArrowUp', 'Mod-Alt-ArrowDown': 'Mod-Shift-ArrowDown' };
const DROPPED = new Set(['Shift-Alt-ArrowUp', 'Shift-Alt-ArrowDown']);
const UNSHIFTED = new Set(['Alt-ArrowLeft', 'Alt-ArrowRight']);

// The text editor's bindings as the page installs them.
export const EDITOR_KEYMAP = Object.freeze([
  ...defaultKeymap.filter((b) => !DROPPED.has(b.key)).map((b) => {
    if (MOVED[b.key]) return { ...b, key: MOVED[b.key] };
    if (UNSHIFTED.has(b.key)) return { ...b, shift: undefined };
    return b;
  }),
  ...searchKeymap, ...historyKeymap, ...foldKeymap,
]);

export const MARKDOWN_COMMANDS = Object.freeze(['bold', 'italic', 'link', 'heading', 'code']);

// The first key of a command, for the palette: host keys, then the page's, then the editor's.
export function keyOf(command) {
  for (const table of [KEYS, PAGE_KEYS, EDITOR_KEYS]) {
    for (const [key, name] of Object.entries(table)) if (name === command) return key;
  }
  return null;
}

// "Mod-Shift-s" as a person reads it: "Ctrl+Shift+S".
export function keyText(key) {
  if (!key) return '';
  return key.split('-').map((part, i, all) => {
    if (i < all.length - 1) return part === 'Mod' ? 'Ctrl' : part;
    if (part === '') return '-';
    return part.length === 1 ? part.toUpperCase() : part.replace(/^Arrow/, '');
  }).join('+');
}

export const ECHO_MS = 400;

export class CommandGate {
  constructor(now = () => Date.now(), window = ECHO_MS) {
    this.now = now;
    this.window = window;
    this.last = new Map(); // command -> {source, at}
  }

  // True when the command should run; source is "key" or "host".
  admit(command, source) {
    const t = this.now();
    const prev = this.last.get(command);
    if (prev && prev.source !== source && t - prev.at < this.window) {
      this.last.delete(command);
      return false;
    }
    this.last.set(command, { source, at: t });
    return true;
  }
}

// The binding name of a key event ("Mod-Shift-s", "Mod-Alt-w", "F1"), or null
// for a key that no binding of the page could name.
export function keyName(e) {
  const fn = /^F\d{1,2}$/.test(e.key);
  if (!(e.ctrlKey || e.metaKey) && !fn) return null;
  const key = e.key.length === 1 ? e.key.toLowerCase() : e.key;
  const mods = `${e.ctrlKey || e.metaKey ? 'Mod-' : ''}${e.altKey ? 'Alt-' : ''}${e.shiftKey ? 'Shift-' : ''}`;
  return mods + key;
}
