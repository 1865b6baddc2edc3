import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  changeSetting, DEFAULT_SETTINGS, isDarkTheme, SETTINGS_LIMIT, settingsText, themeOf, validateSettings,
} from '../../workspace/src/settings.js';

test('stored settings are taken field by field, bad fields fall back', () => {
  const cases = [
    [null, {}],
    ['{', {}],
    [[1, 2], {}],
    [{ appearance: 'midnight', fontSize: 18, wrap: true }, { appearance: 'midnight', fontSize: 18, wrap: true }],
    [{ appearance: 'neon', font: 'comic', fontSize: 14.5, tabSize: 5 }, {}],
    [{ fontSize: 8, numbers: 'yes', sidebar: 0 }, {}],
    [{ fontSize: 32, tabSize: 2, numbers: false, sidebar: false, font: 'serif' },
      { fontSize: 32, tabSize: 2, numbers: false, sidebar: false, font: 'serif' }],
    [{ fontSize: 33, extra: 'kept out' }, {}],
  ];
  for (const [stored, changes] of cases) {
    assert.deepEqual(validateSettings(stored), { ...DEFAULT_SETTINGS, ...changes }, JSON.stringify(stored));
  }
});

test('a change must be a value the field takes', () => {
  const s = changeSetting(DEFAULT_SETTINGS, 'fontSize', 20);
  assert.equal(s.fontSize, 20);
  assert.equal(DEFAULT_SETTINGS.fontSize, 14, 'defaults are not modified');
  assert.throws(() => changeSetting(s, 'fontSize', 200), /invalid value/);
  assert.throws(() => changeSetting(s, 'appearance', 'neon'), /invalid value/);
  assert.throws(() => changeSetting(s, 'colour', 'red'), /unknown setting/);
});

test('settings text is compact JSON with sorted keys within the host limit', () => {
  const text = settingsText({ wrap: true, appearance: 'sepia', fontSize: 12 });
  assert.equal(text, '{"appearance":"sepia","fontSize":12,"wrap":true}');
  assert.equal(settingsText({ a: 'x'.repeat(SETTINGS_LIMIT - 8) }).length, SETTINGS_LIMIT);
  assert.equal(settingsText({ a: 'x'.repeat(SETTINGS_LIMIT - 7) }), null);
  assert.equal(settingsText({ a: 'é'.repeat(SETTINGS_LIMIT / 2) }), null, 'the limit counts UTF-8 bytes');
});

test('"system" follows the host, the others are fixed', () => {
  const cases = [
    ['system', false, 'daylight'], ['system', true, 'midnight'],
    ['sepia', true, 'sepia'], ['forest', false, 'forest'], ['daylight', true, 'daylight'],
  ];
  for (const [appearance, dark, want] of cases) assert.equal(themeOf({ appearance }, dark), want);
  assert.deepEqual(['daylight', 'midnight', 'sepia', 'forest'].map(isDarkTheme), [false, true, false, true]);
});
