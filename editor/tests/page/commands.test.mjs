import { test } from 'node:test';
import assert from 'node:assert/strict';
import { COMMANDS, CommandGate, KEYS, keyName } from '../../workspace/src/commands.js';

test('key events are named like the page\'s bindings', () => {
  const cases = [
    [{ key: 's', ctrlKey: true }, 'Mod-s'],
    [{ key: 'S', ctrlKey: true, shiftKey: true }, 'Mod-Shift-s'],
    [{ key: ',', metaKey: true }, 'Mod-,'],
    [{ key: 'T', ctrlKey: true, shiftKey: true }, 'Mod-Shift-t'],
    [{ key: 's' }, null],
    [{ key: 's', ctrlKey: true, altKey: true }, null],
  ];
  for (const [event, want] of cases) assert.equal(keyName({ shiftKey: false, metaKey: false, ctrlKey: false, altKey: false, ...event }), want);
});

test('every binding runs one of the host\'s commands, and every command has a key', () => {
  for (const command of Object.values(KEYS)) assert.ok(COMMANDS.includes(command), command);
  for (const command of COMMANDS) assert.ok(Object.values(KEYS).includes(command), command);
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
