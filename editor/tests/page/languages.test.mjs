import { test } from 'node:test';
import assert from 'node:assert/strict';
import { baseName, languageFor } from '../../workspace/src/languages.js';
import { SYNTAX_KEYS } from '../../workspace/src/syntax.js';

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
  ];
  for (const [name, want] of cases) assert.equal(languageFor(name), want, String(name));
});

test('every language chosen has syntax support or is plain text', () => {
  for (const name of ['a.md', 'a.rs', 'a.json', 'a.cpp', 'a.js', 'a.ts', 'a.py', 'a.html', 'a.css']) {
    assert.ok(SYNTAX_KEYS.includes(languageFor(name)), name);
  }
});

test('base name strips folders of either separator', () => {
  for (const [path, want] of [['a/b/c.txt', 'c.txt'], ['a\\b\\c.txt', 'c.txt'], ['dir/', 'dir'], ['x', 'x'], ['//', '']]) {
    assert.equal(baseName(path), want, path);
  }
});
