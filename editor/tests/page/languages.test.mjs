import { test } from 'node:test';
import assert from 'node:assert/strict';
import { baseName, languageFor, PROSE_LANGUAGES, SOURCE_LANGUAGES } from '../../workspace/src/languages.js';
import { loadSyntax, SYNTAX_KEYS, syntaxFor, syntaxReady } from '../../workspace/src/syntax.js';
import { classHighlighter, EditorState, highlightTree, syntaxTree } from './cm.mjs';

test('language by file name', () => {
  const cases = [
    ['Blue Hour.md', 'markdown'], ['README.MARKDOWN', 'markdown'],
    ['tide.rs', 'rust'], ['shots.json', 'json'], ['package-lock.json', 'json'],
    ['main.c', 'cpp'], ['tree.h', 'cpp'], ['tree.hpp', 'cpp'], ['x.cc', 'cpp'], ['x.CXX', 'cpp'],
    ['app.js', 'javascript'], ['app.mjs', 'javascript'], ['view.jsx', 'javascript'], ['types.ts', 'typescript'],
    ['run.py', 'python'], ['index.html', 'html'], ['page.HTM', 'html'], ['workspace.css', 'css'],
    ['/home/me/src/lib.rs', 'rust'], ['C:\\work\\notes.md', 'markdown'], ['folder.d/', 'plain'],
    ['Makefile', 'plain'], ['.bashrc', 'plain'], ['archive.tar.gz', 'plain'], ['trailing.', 'plain'],
    ['notes.md.bak', 'plain'], ['', 'plain'], [null, 'plain'],
    ['schema.sql', 'sql'], ['ci.yml', 'yaml'], ['compose.YAML', 'yaml'], ['pom.xml', 'xml'], ['icon.svg', 'xml'],
    ['main.go', 'go_lang'], ['Main.java', 'java'],
  ];
  for (const [name, want] of cases) assert.equal(languageFor(name), want, String(name));
});

test('every language chosen has syntax support or is plain text', () => {
  for (const name of ['a.md', 'a.rs', 'a.json', 'a.cpp', 'a.js', 'a.ts', 'a.py', 'a.html', 'a.css', 'a.sql', 'a.yaml',
    'a.xml', 'a.go', 'a.java']) {
    assert.ok(SYNTAX_KEYS.includes(languageFor(name)), name);
  }
  // The picker offers every language with support, and plain text.
  assert.deepEqual([...PROSE_LANGUAGES, ...SOURCE_LANGUAGES].sort(), ['plain', ...SYNTAX_KEYS].sort());
});

test('base name strips folders of either separator', () => {
  for (const [path, want] of [['a/b/c.txt', 'c.txt'], ['a\\b\\c.txt', 'c.txt'], ['dir/', 'dir'], ['x', 'x'], ['//', '']]) {
    assert.equal(baseName(path), want, path);
  }
});

// A fragment per language and a node its grammar must find there.
const SAMPLES = {
  markdown: ['# Blue Hour\n\nSome *words*.\n', 'ATXHeading1'],
  rust: ['fn main() { let x = 1; }\n', 'FunctionItem'],
  json: ['{"shots": [1, 2]}\n', 'Object'],
  cpp: ['int main() { return 0; }\n', 'FunctionDefinition'],
  javascript: ['const a = <b>{1}</b>;\n', 'JSXElement'],
  typescript: ['let n: number = 1;\n', 'TypeAnnotation'],
  python: ['def f(x):\n    return x\n', 'FunctionDefinition'],
  html: ['<p class="x">hi</p>\n', 'Element'],
  css: ['a { color: red; }\n', 'RuleSet'],
  sql: ['SELECT a FROM t;\n', 'Statement'],
  yaml: ['a: 1\nb: [x]\n', 'Pair'],
  xml: ['<root a="1"><b/></root>\n', 'SelfClosingTag'],
  go_lang: ['package p\nfunc F() {}\n', 'FunctionDecl'],
  java: ['class A { void m() {} }\n', 'MethodDeclaration'],
};

test('a language loads on first use and then parses its documents', async () => {
  assert.deepEqual(Object.keys(SAMPLES).sort(), [...SYNTAX_KEYS].sort());
  for (const key of SYNTAX_KEYS) {
    assert.equal(syntaxReady(key), false, `${key} not loaded before it is asked for`);
    assert.deepEqual(syntaxFor(key), [], `${key} has no support while loading`);
  }
  const twice = [loadSyntax('rust'), loadSyntax('rust')];
  assert.equal(await twice[0], await twice[1], 'one load per language');
  for (const key of SYNTAX_KEYS) {
    const ext = await loadSyntax(key);
    assert.ok(syntaxReady(key), key);
    assert.equal(syntaxFor(key), ext, key);
    const [text, node] = SAMPLES[key];
    const state = EditorState.create({ doc: text, extensions: ext });
    const names = new Set();
    syntaxTree(state).iterate({ enter: (n) => { names.add(n.name); } });
    assert.ok(names.has(node), `${key}: ${node} in ${[...names].join(' ')}`);
  }
  assert.ok(syntaxReady('plain'));
  assert.deepEqual(await loadSyntax('plain'), []);
});

test('a loaded grammar gives the classes the page styles', async () => {
  const cases = [
    ['markdown', '# Title\n', 'Title', 'tok-heading'],
    ['rust', 'fn main() {}\n', 'fn', 'tok-keyword'],
    ['json', '{"a": "b"}\n', '"b"', 'tok-string'],
    ['cpp', '// note\nint x;\n', '// note', 'tok-comment'],
    ['sql', 'SELECT 1;\n', 'SELECT', 'tok-keyword'],
    ['yaml', 'a: "b"\n', '"b"', 'tok-string'],
    ['go_lang', 'func f() {}\n', 'func', 'tok-keyword'],
    ['java', 'class A { String s = "x"; }\n', '"x"', 'tok-string'],
    ['xml', '<!-- c --><a/>\n', '<!-- c -->', 'tok-comment'],
  ];
  for (const [key, text, piece, cls] of cases) {
    const state = EditorState.create({ doc: text, extensions: await loadSyntax(key) });
    const at = text.indexOf(piece);
    const found = [];
    highlightTree(syntaxTree(state), classHighlighter, (from, to, classes) => {
      if (from <= at && to >= at + piece.length) found.push(classes);
    });
    assert.ok(found.some((c) => c.split(' ').includes(cls)), `${key}: ${cls} on ${piece}, got ${found.join('|')}`);
  }
});
