// The page shows only texts the host hands it: each label it looks up must
// be one of the editor catalog's keys, and every key of the catalog is shown
// by the page or by the host.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { ALL_COMMANDS } from '../../workspace/src/commands.js';
import { PROSE_LANGUAGES, SOURCE_LANGUAGES } from '../../workspace/src/languages.js';
import { APPEARANCES, FONTS } from '../../workspace/src/settings.js';
import { REASONS } from '../../workspace/src/problems.js';
import { SYNTAX_KEYS } from '../../workspace/src/syntax.js';
import { LINE_BREAKS } from '../../workspace/src/textformat.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const src = path.join(here, '../../workspace/src');
const host = path.join(here, '../../src');

// The catalog's keys as the host's catalog source lists them.
const CATALOG = [...readFileSync(path.join(host, 'catalogs.cpp'), 'utf8').matchAll(/^\s*\{"([a-z_0-9]+)", "/gm)].map((m) => m[1]);

// Keys the page looks up: written out in its sources, or taken from the tables
// it builds its menus, pickers and palette from.
function pageKeys() {
  const used = new Set([...APPEARANCES, ...FONTS, ...SYNTAX_KEYS, ...PROSE_LANGUAGES, ...SOURCE_LANGUAGES, ...LINE_BREAKS, ...REASONS,
    ...ALL_COMMANDS.filter((c) => c !== 'palette'), 'exit_focus', 'save', 'discard', 'cancel', 'restore', 'conflict', 'save_error', 'download_error']);
  for (const file of readdirSync(src).filter((f) => f.endsWith('.js'))) {
    const text = readFileSync(path.join(src, file), 'utf8');
    for (const m of text.matchAll(/\b(?:labels|L)\.([a-z_0-9]+)|label\('([a-z_]+)'\)|[rR]ow\('([a-z_]+)'|button\('([a-z_]+)'/g)) {
      used.add(m[1] ?? m[2] ?? m[3] ?? m[4]);
    }
    const phrases = /const PHRASES = \{([^}]*)\}/.exec(text);
    if (phrases) for (const m of phrases[1].matchAll(/:\s*'([a-z_]+)'/g)) used.add(m[1]);
  }
  return used;
}

// Keys the host's own texts use: menus, the start alert.
function hostKeys() {
  const used = new Set();
  for (const file of readdirSync(host).filter((f) => f.endsWith('.cpp') && f !== 'catalogs.cpp')) {
    const text = readFileSync(path.join(host, file), 'utf8');
    for (const m of text.matchAll(/"([a-z_]+)"/g)) if (CATALOG.includes(m[1])) used.add(m[1]);
  }
  return used;
}

test('the catalog holds the host\'s 123 keys, then the page\'s own', () => {
  assert.equal(new Set(CATALOG).size, CATALOG.length, 'no key twice');
  assert.equal(CATALOG.length, 141);
  assert.equal(CATALOG[0], 'app_title');
  assert.equal(CATALOG[122], 'download_started');
  assert.deepEqual(CATALOG.slice(123), ['mixed', 'commands', 'revert', 'not_found', 'is_folder', 'not_utf8', 'too_large',
    'permission_denied', 'unreadable', 'recovery_failed', 'not_a_folder', 'download_error', 'drop_limit',
    'contains_nul', 'read_only_disk', 'disk_full', 'text_hint', 'no_commands']);
});

test('every label the page looks up is a catalog key', () => {
  const used = pageKeys();
  const missing = [...used].filter((k) => !CATALOG.includes(k));
  assert.deepEqual(missing, []);
  assert.ok(used.size > 100, 'the scan found the page\'s labels');
});

test('every catalog key is shown by the page or the host', () => {
  const shown = new Set([...pageKeys(), ...hostKeys()]);
  assert.ok(['file_menu', 'edit_menu', 'view_menu', 'unavailable'].every((k) => shown.has(k)), 'the host\'s keys are found');
  const unshown = CATALOG.filter((k) => !shown.has(k));
  assert.deepEqual(unshown, []);
});
