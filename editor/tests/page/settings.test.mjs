import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  changeSetting, DEFAULT_SETTINGS, highlightList, HIGHLIGHTS, isDarkTheme, SETTINGS_LIMIT, settingsText, themeOf,
  validateSettings,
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
    [{ keywordColor: '#AA0011', stringColor: '#0a3069', highlightColor: '#123456' },
      { keywordColor: '#aa0011', stringColor: '#0a3069', highlightColor: '#123456' }],
    [{ keywordColor: 'red', stringColor: '#abc', highlightColor: null }, {}],
    [{ highlights: ['TODO', ' FIXME ', '', 'TODO', 42, 'x\u0007y', 'z'.repeat(49)] }, { highlights: ['TODO', 'FIXME'] }],
    [{ highlights: 'TODO' }, {}],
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

test('the words to highlight are a short list, one entry per line', () => {
  assert.deepEqual(highlightList('TODO\r\nFIXME\n\n  note to self  \rTODO'), ['TODO', 'FIXME', 'note to self']);
  assert.equal(highlightList(Array.from({ length: 40 }, (_, i) => `w${i}`).join('\n')).length, HIGHLIGHTS.count);
  // The most the list can hold still fits the host's limit with every other setting.
  const widest = Array.from({ length: HIGHLIGHTS.count }, (_, i) => String.fromCodePoint(0x1f600 + i).repeat(HIGHLIGHTS.length));
  const s = changeSetting(DEFAULT_SETTINGS, 'highlights', highlightList(widest));
  assert.equal(s.highlights.length, HIGHLIGHTS.count);
  assert.notEqual(settingsText({ ...s, keywordColor: '#000000', stringColor: '#000000' }), null);
  assert.throws(() => changeSetting(s, 'highlights', ['a', 'a']), /invalid value/);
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
