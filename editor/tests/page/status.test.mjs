import { test } from 'node:test';
import assert from 'node:assert/strict';
import { EditorSelection, EditorState } from './cm.mjs';
import { countLine, textCounts } from '../../workspace/src/counts.js';
import { countText, matchStarts } from '../../workspace/src/findpanel.js';
import { filterEntries } from '../../workspace/src/palette.js';
import { StatusBar, statusTexts } from '../../workspace/src/statusbar.js';
import { SearchQuery } from '../../workspace/node_modules/@codemirror/search/dist/index.js';

const LABELS = { line: 'Ln', column: 'Col', words: 'Words', characters: 'Characters', cursors: 'Cursors', selection: 'Selected',
  matches: 'Matches', invalid: 'Invalid pattern' };

test('words and characters are counted as a reader would', () => {
  const cases = [
    ['', 0, 0],
    ['one two  three', 3, 14],
    ["don't stop well-known e.g. 3.14", 5, 31],
    ['déjà vu — naïve', 3, 15],
    ['emoji 😀 here', 2, 12],
    ['snake_case and x2', 3, 17],
    ['  ...  ', 0, 7],
  ];
  for (const [line, words, characters] of cases) assert.deepEqual(countLine(line), { words, characters }, line);
});

test('a document is counted whole, and again after an edit, with line breaks left out', () => {
  const text = Array.from({ length: 5000 }, (_, i) => `line ${i} has five words`).join('\n');
  const state = EditorState.create({ doc: text });
  assert.deepEqual(textCounts(state.doc), { words: 25000, characters: text.length - 4999 });
  const edited = state.update({ changes: { from: 0, insert: 'two more ' } }).state;
  assert.deepEqual(textCounts(edited.doc), { words: 25002, characters: text.length - 4999 + 9 });
  // With no time left, nothing new is counted, and counting goes on later.
  const fresh = EditorState.create({ doc: `${text}\nextra` }).doc;
  assert.equal(textCounts(fresh, () => true), null);
  assert.deepEqual(textCounts(fresh), { words: 25001, characters: text.length - 4999 + 5 });
});

test('the status bar words', () => {
  assert.deepEqual(statusTexts(LABELS, { line: 3, column: 7, cursors: 1, selected: 0 }, { words: 12, characters: 80 }),
    { position: 'Ln 3, Col 7', selection: '', cursors: '', words: 'Words 12', characters: 'Characters 80' });
  assert.deepEqual(statusTexts(LABELS, { line: 1, column: 1, cursors: 3, selected: 5 }, null),
    { position: 'Ln 1, Col 1', selection: 'Selected 5', cursors: 'Cursors 3', words: '', characters: '' });
});

// Just enough of the DOM for the status bar to build its pickers; append
// moves a node like the real one, so reordering shows.
class FakeElement {
  constructor(tag) { this.tag = tag; this.children = []; this.parent = null; this.listeners = new Map(); this.attributes = {}; this.textContent = ''; }
  append(...nodes) {
    for (const n of nodes) {
      if (n.parent) n.parent.children.splice(n.parent.children.indexOf(n), 1);
      n.parent = this;
      this.children.push(n);
    }
  }
  setAttribute(name, value) { this.attributes[name] = value; }
  addEventListener(type, fn) { this.listeners.set(type, [...(this.listeners.get(type) ?? []), fn]); }
  dispatch(type) { for (const fn of this.listeners.get(type) ?? []) fn({ type }); }
}

test('the language picker lists the source languages by their shown names, put in order when idle or when used first', (t) => {
  const idle = [];
  globalThis.document = { createElement: (tag) => new FakeElement(tag) };
  globalThis.requestIdleCallback = (fn) => idle.push(fn);
  t.after(() => { delete globalThis.document; delete globalThis.requestIdleCallback; });
  // Shown names out of the catalog's order, one with an accent a byte order would put last.
  const labels = { plain: 'Plain text', markdown: 'Markdown', source_files: 'Source files', cpp: 'Zed', css: 'Émeraude', go_lang: 'apple' };
  const sources = (bar) => bar.language.children.find((c) => c.tag === 'optgroup').children.map((o) => o.textContent);
  const prose = (bar) => bar.language.children.filter((c) => c.tag === 'option').map((o) => o.textContent);
  const catalog = ['Zed', 'Émeraude', 'apple', 'html', 'java', 'javascript', 'json', 'python', 'rust', 'sql', 'typescript', 'xml', 'yaml'];
  const ordered = ['apple', 'Émeraude', 'html', 'java', 'javascript', 'json', 'python', 'rust', 'sql', 'typescript', 'xml', 'yaml', 'Zed'];

  const used = new StatusBar({ labels, actions: {} });
  assert.deepEqual(prose(used), ['Plain text', 'Markdown']);
  assert.deepEqual(sources(used), catalog, 'not ordered while the page starts');
  used.language.dispatch('focus');
  assert.deepEqual(sources(used), ordered, 'ordered before the picker opens');
  assert.deepEqual(prose(used), ['Plain text', 'Markdown'], 'prose stays first');

  const waited = new StatusBar({ labels, actions: {} });
  for (const type of ['pointerdown', 'keydown']) {
    const bar = new StatusBar({ labels, actions: {} });
    bar.language.dispatch(type);
    assert.deepEqual(sources(bar), ordered, type);
  }
  assert.deepEqual(sources(waited), catalog);
  for (const fn of idle.splice(0)) fn();
  assert.deepEqual(sources(waited), ordered, 'ordered once the page is idle');
  waited.language.dispatch('focus');
  assert.deepEqual(sources(waited), ordered);
});

test('the find panel counts the matches and names the selected one', () => {
  const doc = 'cat Cat cat concat';
  const state = (from, to) => EditorState.create({ doc, selection: EditorSelection.single(from, to) });
  const cases = [
    [{ search: 'cat' }, [0, 3], 'Matches 1/4'],
    [{ search: 'cat' }, [4, 6], 'Matches 4'],
    [{ search: 'cat' }, [4, 7], 'Matches 2/4'],
    [{ search: 'cat', caseSensitive: true }, [15, 18], 'Matches 3/3'],
    [{ search: 'cat', wholeWord: true }, [0, 0], 'Matches 3'],
    [{ search: 'c.t', regexp: true }, [0, 3], 'Matches 1/4'],
    [{ search: '(', regexp: true }, [0, 0], 'Invalid pattern'],
    [{ search: 'dog' }, [0, 0], 'Matches 0'],
    [{ search: '' }, [0, 0], ''],
  ];
  for (const [spec, [from, to], want] of cases) {
    const query = new SearchQuery(spec);
    const s = state(from, to);
    assert.equal(countText(LABELS, query, matchStarts(s, query), s.selection.main), want, JSON.stringify(spec));
  }
  const many = EditorState.create({ doc: 'a'.repeat(50) });
  const query = new SearchQuery({ search: 'a' });
  const found = matchStarts(many, query, 20);
  assert.deepEqual([found.starts.length, found.more], [20, true]);
  assert.equal(countText(LABELS, query, found, many.selection.main), 'Matches 20+');
  assert.equal(matchStarts(many, query, 50).more, false, 'exactly the limit is not more');
});

test('the palette keeps the commands that hold every typed word, starting ones first', () => {
  const entries = ['Save', 'Save all', 'Close all', 'Toggle comment', 'Select all'].map((label, i) => ({ name: `c${i}`, label }));
  const labels = (typed) => filterEntries(entries, typed).map((e) => e.label);
  assert.deepEqual(labels(''), entries.map((e) => e.label));
  assert.deepEqual(labels('all'), ['Save all', 'Close all', 'Select all']);
  assert.deepEqual(labels('all s'), ['Save all', 'Close all', 'Select all']);
  assert.deepEqual(labels('s all'), ['Save all', 'Select all', 'Close all']);
  assert.deepEqual(labels('COMMENT'), ['Toggle comment']);
  assert.deepEqual(labels('nothing'), []);
});
