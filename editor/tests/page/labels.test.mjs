// The page shows only texts the host hands it: each label it looks up must
// be one of the editor catalog's keys.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { APPEARANCES, FONTS } from '../../workspace/src/settings.js';
import { SYNTAX_KEYS } from '../../workspace/src/syntax.js';

const CATALOG = `app_title file_menu edit_menu view_menu new_doc open save save_as save_all close close_all duplicate_doc
reopen recent clear_recent restore examples outline no_outline workspace documents sidebar editor untitled copy_name
unsaved saved cancel discard confirm_close confirm_revert open_error save_error save_limit conflict restore_error
recovered unavailable file_actions undo redo find replace replace_all previous next match_case whole_word regex
invalid matches go_to go add_cursor single_cursor duplicate_line toggle_comment select_all indent outdent bold italic
link heading code settings appearance system daylight midnight sepia forest font_size font mono sans serif wrap
numbers spelling spell_hint tab_size syntax highlights highlight_help highlight_color keyword string_color reset
focus exit_focus line column words characters cursors selection line_ending encoding utf8 bom lf crlf cr plain
markdown rust javascript typescript html css python json sql yaml xml go_lang java cpp source_files file_name
download download_started`.split(/\s+/);

const src = path.join(path.dirname(fileURLToPath(import.meta.url)), '../../workspace/src');

test('the catalog list is the host\'s 123 keys', () => {
  assert.equal(new Set(CATALOG).size, 123);
});

test('every label the page looks up is a catalog key', () => {
  const used = new Set([...APPEARANCES, ...FONTS, ...SYNTAX_KEYS, 'plain', 'lf', 'crlf', 'cr',
    'save', 'discard', 'cancel', 'conflict', 'save_error', 'new_doc', 'find']);
  for (const file of readdirSync(src).filter((f) => f.endsWith('.js'))) {
    const text = readFileSync(path.join(src, file), 'utf8');
    for (const m of text.matchAll(/\b(?:labels|L)\.([a-z_0-9]+)|label\('([a-z_]+)'\)|row\('([a-z_]+)'|button\('([a-z_]+)'/g)) {
      used.add(m[1] ?? m[2] ?? m[3] ?? m[4]);
    }
    const phrases = /const PHRASES = \{([^}]*)\}/.exec(text);
    if (phrases) for (const m of phrases[1].matchAll(/:\s*'([a-z_]+)'/g)) used.add(m[1]);
  }
  const missing = [...used].filter((k) => !CATALOG.includes(k));
  assert.deepEqual(missing, []);
  assert.ok(used.size > 40, 'the scan found the page\'s labels');
});
