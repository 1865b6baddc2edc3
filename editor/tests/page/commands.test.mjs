import { test } from 'node:test';
import assert from 'node:assert/strict';
import { defaultKeymap } from '../../workspace/node_modules/@codemirror/commands/dist/index.js';
import {
  ALL_COMMANDS, COMMANDS, CommandGate, EDITOR_KEYS, KEYS, keyName, keyOf, keyText, PAGE_COMMANDS, PAGE_KEYS,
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
    const bound = defaultKeymap.find((b) => b.key === key);
    assert.ok(bound, `${key} is bound`);
    assert.equal(bound.run, EDITS[command], `${key} runs ${command}`);
  }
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
