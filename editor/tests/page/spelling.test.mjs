import { test } from 'node:test';
import assert from 'node:assert/strict';
import { ensureSyntaxTree } from '../../workspace/node_modules/@codemirror/language/dist/index.js';
import { EditorState } from './cm.mjs';
import { markdown } from '../../workspace/node_modules/@codemirror/lang-markdown/dist/index.js';
import { javascript } from '../../workspace/node_modules/@codemirror/lang-javascript/dist/index.js';
import { spellingRanges } from '../../workspace/src/spelling.js';

const pieces = (text, lang, prose) => {
  const state = EditorState.create({ doc: text, extensions: [lang] });
  ensureSyntaxTree(state, text.length, 5000);
  return spellingRanges(state, [{ from: 0, to: text.length }], prose).map((r) => text.slice(r.from, r.to));
};

test('prose is checked but the code inside it is not, and only the comments of code are', () => {
  const md = 'A sentense with `codde` and <b>tagg</b> [link](http://exampel.com).\n\n```\nfenced cdoe\n```\n';
  assert.deepEqual(pieces(md, markdown(), true), ['`codde`', '<b>', '</b>', 'http://exampel.com', '```\nfenced cdoe\n```']);
  const js = 'const misspeled = 1; // a coment\n/* blok */ call("strnig");\n';
  assert.deepEqual(pieces(js, javascript(), false), ['// a coment', '/* blok */']);
});
