import { test } from 'node:test';
import assert from 'node:assert/strict';
import { EditorState, ensureSyntaxTree } from './cm.mjs';
import { OUTLINE_LIMIT, outlineOf } from '../../workspace/src/outline.js';
import { loadSyntax } from '../../workspace/src/syntax.js';

// The outline parses within a small time budget; the tests parse whole first,
// so a loaded machine cannot cut their documents short.
async function outline(language, text) {
  const state = EditorState.create({ doc: text, extensions: await loadSyntax(language) });
  ensureSyntaxTree(state, state.doc.length, 60_000);
  return outlineOf(state, language).map((e) => `${'  '.repeat(e.level - 1)}${e.label}`);
}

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
  ['cpp', 'namespace n { struct S { int f(); }; }\nS S::g() { return {}; }\nint *p() { return 0; }\n', ['n', '  S', 'S::g', 'p']],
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
