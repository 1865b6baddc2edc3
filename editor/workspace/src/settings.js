// The page's settings: what the host stores for it under "settings" and
// hands back at "start". Stored values are untrusted: anything unknown or
// out of range falls back to its default, field by field.

export const SETTINGS_LIMIT = 8192;

export const APPEARANCES = ['system', 'daylight', 'midnight', 'sepia', 'forest'];
export const FONTS = ['mono', 'sans', 'serif'];
export const FONT_SIZE = { min: 9, max: 32 };
export const TAB_SIZES = [2, 3, 4, 8];
// Words to highlight: a few short entries, so the settings stay well inside the host's limit.
export const HIGHLIGHTS = { count: 24, length: 48 };
export const HIGHLIGHT_COLOR = '#f2cc60';

export const DEFAULT_SETTINGS = Object.freeze({
  appearance: 'system',
  font: 'mono',
  fontSize: 14,
  numbers: true,
  sidebar: true,
  spelling: false,
  tabSize: 4,
  wrap: false,
  // Token colours chosen over the palette's; null keeps the palette's own.
  keywordColor: null,
  stringColor: null,
  highlights: Object.freeze([]),
  highlightColor: HIGHLIGHT_COLOR,
});

const COLOR = /^#[0-9a-f]{6}$/i;

function colorOr(value, fallback) {
  return typeof value === 'string' && COLOR.test(value) ? value.toLowerCase() : fallback;
}

// One entry per line; blank lines, repeats and overlong entries are dropped.
export function highlightList(value) {
  const lines = Array.isArray(value) ? value : typeof value === 'string' ? value.split(/\r\n|\r|\n/) : [];
  const out = [];
  for (const line of lines) {
    if (typeof line !== 'string') continue;
    const word = line.trim();
    if (word === '' || /\p{Cc}/u.test(word) || [...word].length > HIGHLIGHTS.length || out.includes(word)) continue;
    out.push(word);
    if (out.length === HIGHLIGHTS.count) break;
  }
  return out;
}

function oneOf(value, allowed, fallback) {
  return allowed.includes(value) ? value : fallback;
}

function boolOr(value, fallback) {
  return typeof value === 'boolean' ? value : fallback;
}

export function validateSettings(value) {
  const src = value !== null && typeof value === 'object' && !Array.isArray(value) ? value : {};
  const d = DEFAULT_SETTINGS;
  const size = src.fontSize;
  return {
    appearance: oneOf(src.appearance, APPEARANCES, d.appearance),
    font: oneOf(src.font, FONTS, d.font),
    fontSize: Number.isInteger(size) && size >= FONT_SIZE.min && size <= FONT_SIZE.max ? size : d.fontSize,
    numbers: boolOr(src.numbers, d.numbers),
    sidebar: boolOr(src.sidebar, d.sidebar),
    spelling: boolOr(src.spelling, d.spelling),
    tabSize: oneOf(src.tabSize, TAB_SIZES, d.tabSize),
    wrap: boolOr(src.wrap, d.wrap),
    keywordColor: colorOr(src.keywordColor, d.keywordColor),
    stringColor: colorOr(src.stringColor, d.stringColor),
    highlights: Array.isArray(src.highlights) ? highlightList(src.highlights) : [],
    highlightColor: colorOr(src.highlightColor, d.highlightColor),
  };
}

// Changes one field; a value the field does not take is refused, not stored.
export function changeSetting(settings, key, value) {
  if (!Object.hasOwn(DEFAULT_SETTINGS, key)) throw new Error(`unknown setting ${key}`);
  const next = validateSettings({ ...settings, [key]: value });
  const same = Array.isArray(next[key]) ? JSON.stringify(next[key]) === JSON.stringify(value) : next[key] === value;
  if (!same) throw new Error(`invalid value for ${key}`);
  return next;
}

// Compact JSON with sorted keys, as the host stores it; null when over the host's limit.
export function settingsText(settings) {
  const sorted = {};
  for (const key of Object.keys(settings).sort()) sorted[key] = settings[key];
  const text = JSON.stringify(sorted);
  return new TextEncoder().encode(text).length <= SETTINGS_LIMIT ? text : null;
}

// Which palette the page shows: "system" follows the host's dark-mode flag.
export function themeOf(settings, systemDark) {
  if (settings.appearance === 'system') return systemDark ? 'midnight' : 'daylight';
  return settings.appearance;
}

export function isDarkTheme(theme) {
  return theme === 'midnight' || theme === 'forest';
}
