import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import {
  ALL_COMMANDS, COMMANDS, CommandGate, EDITOR_KEYMAP, EDITOR_KEYS, KEYS, keyName, keyOf, keyText, PAGE_COMMANDS, PAGE_KEYS,
} from '../../workspace/src/commands.js';
import { EDITS, MARKDOWN_EDITS } from '../../workspace/src/editing.js';

test('key events are named like the page\'s bindings', () => {
  const cases = [
    [{ key: 's', ctrlKey: true }, 'Mod-s'],
    [{ key: 'S', ctrlKey: true, shiftKey: true }, 'Mod-Shift-s'],
    [{ key: ',', metaKey: true }, 'Mod-,'],
    [{ key: 'T', ctrlKey: true, shiftKey: true }, 'Mod-Shift-t'],
    [{ key: 's' }, null],
    [{ key: 's', ctrlKey: true, altKey: true }, 'Mod-Alt-s'],
    [{ key: 'Enter', ctrlKey: true, shiftKey: true }, 'Mod-Shift-Enter'],
    [{ key: 'F1' }, 'F1'],
    [{ key: 'Escape' }, null],
    [{ key: '@', ctrlKey: true, altKey: true }, 'Mod-Alt-@'],
  ];
  for (const [event, want] of cases) assert.equal(keyName({ shiftKey: false, metaKey: false, ctrlKey: false, altKey: false, ...event }), want);
});

test('every binding runs one of the host\'s commands, and every command has a key', () => {
  for (const command of Object.values(KEYS)) assert.ok(COMMANDS.includes(command), command);
  for (const command of COMMANDS) assert.ok(Object.values(KEYS).includes(command), command);
});

test('the page\'s own keys run its own commands and take no key of the host\'s', () => {
  for (const [key, command] of Object.entries(PAGE_KEYS)) {
    assert.ok(PAGE_COMMANDS.includes(command), command);
    assert.equal(KEYS[key], undefined, key);
  }
  assert.equal(new Set(ALL_COMMANDS).size, ALL_COMMANDS.length, 'no command twice');
  for (const name of [...Object.keys(EDITS), ...Object.keys(MARKDOWN_EDITS)]) assert.ok(PAGE_COMMANDS.includes(name), name);
});

test('the keys the palette shows for the editor\'s own bindings are the ones it binds', () => {
  for (const [key, command] of Object.entries(EDITOR_KEYS)) {
    const bound = EDITOR_KEYMAP.find((b) => b.key === key);
    assert.ok(bound, `${key} is bound`);
    assert.equal(bound.run, EDITS[command], `${key} runs ${command}`);
  }
});

// The chords the desktops' default configurations take before a window sees
// them, in openbox's notation (C control, A alt, S shift, W super):
// openbox's /etc/xdg/openbox/rc.xml as Debian ships it, GNOME's window manager,
// shell and media-key schemas, and KDE Plasma's global shortcuts.
const TAKEN = {
  openbox: ['C-A-Left', 'C-A-Right', 'C-A-Up', 'C-A-Down', 'S-A-Left', 'S-A-Right', 'S-A-Up', 'S-A-Down',
    'W-F1', 'W-F2', 'W-F3', 'W-F4', 'W-d', 'A-F4', 'A-Escape', 'A-space', 'A-Print', 'A-Tab', 'A-S-Tab', 'C-A-Tab',
    'W-S-Right', 'W-S-Left', 'W-S-Up', 'W-S-Down', 'W-e', 'Print'],
  gnome: ['C-A-Left', 'C-A-Right', 'C-A-Up', 'C-A-Down', 'C-S-A-Left', 'C-S-A-Right', 'C-S-A-Up', 'C-S-A-Down',
    'W-A-Left', 'W-A-Right', 'W-A-Up', 'W-A-Down', 'W-PageUp', 'W-PageDown', 'W-Home', 'W-End', 'W-Tab', 'A-Tab', 'S-A-Tab',
    'W-S-Tab', 'A-`', 'S-A-`', 'C-A-Tab', 'S-C-A-Tab', 'A-F6', 'S-A-F6', 'A-Escape', 'S-A-Escape', 'C-A-Escape',
    'S-C-A-Escape', 'A-F2', 'A-space', 'A-F10', 'W-Up', 'W-Down', 'A-F5', 'W-h', 'A-F4', 'A-F7', 'A-F8',
    'W-S-Left', 'W-S-Right', 'W-S-Up', 'W-S-Down', 'W-space', 'S-W-space', 'W-Left', 'W-Right', 'W-p', 'W-Escape',
    ...Array.from({ length: 12 }, (_, i) => `C-A-F${i + 1}`), 'C-A-Delete', 'W-l', 'A-W-8', 'A-W-s', 'W-F1',
    'W-a', 'W-s', 'W-v', 'W-m', 'W-n', 'W-F10', 'C-S-A-r', 'Print', 'A-Print', 'S-Print', 'W-o'],
  plasma: ['C-F1', 'C-F2', 'C-F3', 'C-F4', 'C-F7', 'C-F8', 'C-F9', 'C-F10', 'C-A-a', 'C-A-Escape', 'C-A-k', 'C-A-l',
    'C-A-Delete', 'C-A-S-Delete', 'C-A-S-PageUp', 'C-A-S-PageDown', 'C-Escape', 'A-F1', 'A-F2', 'A-F3', 'A-F4', 'A-F8',
    'A-space', 'A-S-F2', 'A-S-F12', 'A-Tab', 'A-S-Tab', 'A-`', 'A-~', 'W-C-Left', 'W-C-Right', 'W-C-Up', 'W-C-Down',
    'W-A-Left', 'W-A-Right', 'W-A-Up', 'W-A-Down', 'W-Tab', 'W-d', 'W-l', 'W-e', 'W-v', 'Print', 'S-Print', 'W-Print'],
};

// A chord as a set of modifiers and a key, whichever notation wrote it.
function chord(text, sep) {
  const parts = text.split(sep);
  const key = parts.pop();
  const mods = new Set(parts.map((m) => ({ C: 'ctrl', Ctrl: 'ctrl', Mod: 'ctrl', A: 'alt', Alt: 'alt', S: 'shift', Shift: 'shift', W: 'super', Meta: 'super' }[m])));
  const name = key.replace(/^Arrow/, '').replace(/^Page(Up|Down)$/, 'Page$1').toLowerCase();
  return `${['ctrl', 'alt', 'shift', 'super'].filter((m) => mods.has(m)).join('+')}+${name === ' ' ? 'space' : name}`;
}

// Every chord the page binds: its own tables, and the editor's bindings with their Shift variants.
function pageChords() {
  const keys = [...Object.keys(KEYS), ...Object.keys(PAGE_KEYS), ...Object.keys(EDITOR_KEYS)];
  for (const b of EDITOR_KEYMAP) {
    const key = b.linux ?? b.key;
    if (!key) continue;
    keys.push(key);
    if (b.shift && !/(^|-)Shift-/.test(key)) keys.push(`Shift-${key}`);
  }
  return keys;
}

test('no key of the page is one the desktop takes', () => {
  const bound = new Map(pageChords().map((k) => [chord(k, '-'), k]));
  assert.ok(bound.has(chord('Mod-Shift-ArrowDown', '-')), 'the editor\'s bindings are read');
  for (const [desktop, chords] of Object.entries(TAKEN)) {
    for (const taken of chords) assert.equal(bound.get(chord(taken, '-')), undefined, `${desktop} takes ${taken}`);
  }
  // And openbox's configuration as this machine has it, where it is installed.
  let rc = '';
  try { rc = readFileSync('/etc/xdg/openbox/rc.xml', 'utf8'); } catch { return; }
  for (const [, taken] of rc.matchAll(/<keybind key="([^"]+)"/g)) {
    assert.equal(bound.get(chord(taken, '-')), undefined, `openbox's rc.xml takes ${taken}`);
  }
});

test('a cursor is added, and a line duplicated, from keys the desktop leaves alone', () => {
  const run = (key) => EDITOR_KEYMAP.find((b) => b.key === key)?.run;
  assert.equal(run('Mod-Shift-ArrowDown'), EDITS.add_cursor);
  assert.equal(keyOf('add_cursor'), 'Mod-Shift-ArrowDown');
  assert.equal(keyText(keyOf('add_cursor')), 'Ctrl+Shift+Down');
  assert.equal(PAGE_KEYS[keyOf('duplicate_line')], 'duplicate_line');
  assert.ok(run('Alt-ArrowUp'), 'moving a line keeps its key');
});

test('keys read as a person writes them', () => {
  const cases = [['Mod-Shift-s', 'Ctrl+Shift+S'], ['Mod-,', 'Ctrl+,'], ['Mod-Alt-ArrowDown', 'Ctrl+Alt+Down'],
    ['F1', 'F1'], ['Mod-/', 'Ctrl+/'], [null, '']];
  for (const [key, want] of cases) assert.equal(keyText(key), want, String(key));
  assert.equal(keyOf('save'), 'Mod-s');
  assert.equal(keyOf('palette'), 'Mod-Shift-p');
  assert.equal(keyOf('duplicate_line'), 'Mod-Shift-d', 'the page\'s key comes before the editor\'s');
  assert.equal(keyOf('duplicate_doc'), null);
});

test('the same command from the other source within the window is one press', () => {
  let t = 0;
  const gate = new CommandGate(() => t, 400);
  const steps = [
    [0, 'save', 'key', true], [100, 'save', 'host', false], // echo of the key press
    [200, 'save', 'host', true], [300, 'save', 'host', true], // two menu clicks
    [350, 'undo', 'key', true], [360, 'save', 'key', false], // echo of the menu click at 300
    [1000, 'undo', 'host', true], // too late to be an echo
  ];
  for (const [at, command, source, want] of steps) {
    t = at;
    assert.equal(gate.admit(command, source), want, `${command} from ${source} at ${at}`);
  }
});
