import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { EditorState, ensureSyntaxTree } from './cm.mjs';
import { OUTLINE_LIMIT, outlineOf, outlineTree, outlineWhole } from '../../workspace/src/outline.js';
import { loadSyntax } from '../../workspace/src/syntax.js';

// The outline parses within a small time budget; the tests parse whole first,
// so a loaded machine cannot cut their documents short.
async function outline(language, text) {
  const state = EditorState.create({ doc: text, extensions: await loadSyntax(language) });
  ensureSyntaxTree(state, state.doc.length, 60_000);
  return outlineOf(state, language).map((e) => `${'  '.repeat(e.level - 1)}${e.label}`);
}

const file = (path) => readFileSync(new URL(path, import.meta.url), 'utf8');

// Per language: a text and its outline, nesting shown by indentation.
const CASES = [
  ['markdown', '# One\n\ntext with # no heading\n\nTwo\n===\n\n> ## Quoted\n\n- ### In a list\n\n## Closed ##\n',
    ['One', 'Two', '  Quoted', '    In a list', '  Closed']],
  ['rust', 'mod m {\n  pub struct S { a: i32 }\n  impl S { fn new() -> S { S { a: 1 } } }\n}\nfn main() { let x = 1; }\nimpl T for E {}\n',
    ['m', '  S', '  impl S', '    new', 'main', 'impl T for E']],
  ['javascript', 'function f() {}\nclass A { m() {} get x() { return 1; } }\nconst g = () => 1;\nconst n = 2;\n',
    ['f', 'A', '  m', '  x', 'g']],
  ['typescript', 'interface I { a: number }\ntype T = string;\nclass C { private m(): void {} }\n', ['I', 'T', 'C', '  m']],
  ['python', 'class A:\n    def m(self):\n        pass\ndef f():\n    pass\n', ['A', '  m', 'f']],
  // A function is named by its declarator, not by its return type.
  ['cpp', 'namespace n { struct S { int f(); }; }\nS S::g() { return {}; }\nint *p() { return 0; }\n', ['n', '  S', '    f', 'S::g', 'p']],
  ['go_lang', 'package p\ntype S struct{}\nfunc (s S) M() {}\nfunc F() {}\n', ['S', 'M', 'F']],
  ['java', 'class A { A() {} void m() {} enum E { X } }\n', ['A', '  A', '  m', '  E']],
  ['css', 'a, b { color: red; }\n@media (max-width: 9px) { .c { } }\n', ['a, b', '@media (max-width: 9px)', '  .c']],
  // Data languages: keys two levels deep.
  ['json', '{"a": 1, "b": {"c": {"d": 2}}}\n', ['a', 'b', '  c']],
  ['yaml', 'a: 1\nb:\n  c:\n    d: 2\n', ['a', 'b', '  c']],
  ['xml', '<root><a/><b><c><d/></c></b></root>\n', ['root', '  a', '  b', '    c']],
  ['html', '<h1>Title <em>here</em></h1><div><h2>Sub</h2><p>text</p></div>\n', ['Title here', '  Sub']],
  ['sql', 'CREATE TABLE t (a int);\nSELECT * FROM t;\ncreate view v as select 1;\n', ['CREATE TABLE t', 'create view v as select 1']],
  ['plain', '# not a heading\n', []],
];

test('the outline lists each language\'s headings or definitions, nested', async () => {
  for (const [language, text, want] of CASES) assert.deepEqual(await outline(language, text), want, language);
});

test('outline entries point at their place and stay short', async () => {
  const text = `# ${'long '.repeat(40)}\n\n## Next\n`;
  const state = EditorState.create({ doc: text, extensions: await loadSyntax('markdown') });
  ensureSyntaxTree(state, state.doc.length, 60_000);
  const [first, second] = outlineOf(state, 'markdown');
  assert.ok(first.label.length <= 80 && first.label.endsWith('…'), first.label);
  assert.equal(second.from, text.indexOf('## Next'));
  const many = Array.from({ length: OUTLINE_LIMIT + 5 }, (_, i) => `# h${i}\n`).join('');
  assert.equal((await outline('markdown', many)).length, OUTLINE_LIMIT);
});

// Files as people write them, one per language: a method declared in its class
// and one defined there, a C header whose types are declared before they are
// defined, function pointers and what a function body declares (not entries).
const FILES = [
  ['cpp', 'fixtures/shapes.hpp', ['geometry', '  Shape', '    ~Shape', '    area', '    name', '  Circle', '    Circle',
    '    area', '    unit', '    operator==', '  Unit', '  total_area', '  scaled']],
  ['cpp', 'fixtures/store_api.h', ['store_file', 'store_io', 'store_version', 'store_open', 'store_close', 'store_exec']],
  ['java', 'fixtures/Inventory.java', ['Inventory', '  Inventory', '  add', '  count', '  Item', '  Listener', '    changed', '  Kind']],
  ['go_lang', 'fixtures/server.go', ['Config', 'Handler', 'New', 'Server', 'Start']],
  ['sql', 'fixtures/schema.sql', ['CREATE TABLE items', 'CREATE INDEX items_name ON items', 'CREATE VIEW named AS SELECT name FROM items',
    'ALTER TABLE items ADD COLUMN price INTEGER']],
  ['yaml', 'fixtures/ci.yaml', ['name', 'on', '  push', 'jobs', '  test']],
  ['xml', 'fixtures/menu.xml', ['menu', '  item', '    action', '  separator', '  menu']],
  ['html', 'fixtures/guide.html', ['Field guide', '  Birds (common)', '    Gulls', '  Plants']],
  // The examples a new profile opens with.
  ['markdown', '../../resources/field_notes.md', ['Blue Hour', '  Before sunset', '  The window', '  To try next time']],
];

test('the outline of real files of each language', async () => {
  for (const [language, path, want] of FILES) assert.deepEqual(await outline(language, file(path)), want, path);
});

test('the examples\' outlines hold their definitions', async () => {
  for (const [language, path, some] of [['rust', '../../resources/tide.rs', ['Turn', 'TideError', 'height_at', 'main', '  ends_are_the_turns']],
    ['json', '../../resources/shots.json', ['location', 'camera', '  lens_mm', 'shots']],
    ['css', '../../resources/workspace.css', ['.vyr-app[data-theme="midnight"]', '@media (max-width: 760px)', '  .vyr-status']]]) {
    const got = await outline(language, file(path));
    for (const entry of some) assert.ok(got.includes(entry), `${path}: ${entry} in ${got.join(' | ')}`);
    // A style sheet may repeat a selector; a definition is listed once.
    const top = got.filter((e) => !e.startsWith(' '));
    if (language !== 'css') assert.equal(new Set(top).size, top.length, `${path}: no top-level entry twice`);
  }
});

// A long page is parsed a slice at a time: the outline grows past what was
// parsed first until it reaches the end of the text.
test('a long HTML page is outlined to its end, a slice of parsing at a time', async () => {
  const section = (i) => `<h2>Section ${i}</h2>\n<p>${'Some text to fill the page. '.repeat(40)}</p>\n<script>var x${i} = 1;</script>\n`;
  const parts = ['<!DOCTYPE html><html><head><title>Long page</title></head><body>\n'];
  let n = 0;
  for (let size = 0; size < 4e6; n++) { parts.push(section(n)); size += parts.at(-1).length; }
  parts.push('<h1>The end</h1>\n</body></html>\n');
  const state = EditorState.create({ doc: parts.join(''), extensions: await loadSyntax('html') });
  assert.equal(outlineWhole(state), false, 'one slice does not parse four megabytes');
  let slices = 0;
  while (!outlineWhole(state) && slices < 10_000) { outlineTree(state); slices++; }
  assert.ok(outlineWhole(state) && slices > 1, `parsed whole in ${slices} slices`);
  const entries = outlineOf(state, 'html');
  assert.equal(entries.length, Math.min(n + 1, OUTLINE_LIMIT));
  assert.deepEqual(entries.slice(0, 2).map((e) => e.label), ['Section 0', 'Section 1']);
  const few = EditorState.create({ doc: parts.slice(0, 3).join('') + parts.at(-1), extensions: await loadSyntax('html') });
  assert.deepEqual(outlineOf(few, 'html').map((e) => e.label), ['Section 0', 'Section 1', 'The end']);
  assert.equal(outlineWhole(EditorState.create({ doc: '# plain text has no grammar' })), true);
});
