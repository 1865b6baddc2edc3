// The screen reader's text field: the slice of the document it mirrors, and
// how an edit made in it goes back into the document.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { EditorSelection, EditorState } from './cm.mjs';
import { changeBetween, mirrorOf } from '../../workspace/src/reader.js';

const stateOf = (text, anchor, head = anchor, extensions = []) =>
  EditorState.create({ doc: text, selection: EditorSelection.single(anchor, head), extensions });

test('the field holds the lines around the selection as they are, blank lines and indentation kept', () => {
  const lines = Array.from({ length: 30 }, (_, i) => (i % 3 === 0 ? '' : `${' '.repeat(i % 4)}line ${i + 1}`));
  const text = lines.join('\n');
  const lineStart = (n) => lines.slice(0, n - 1).join('\n').length + (n > 1 ? 1 : 0);
  for (const [what, anchor, head, around, first, last] of [
    ['caret on line 1', 0, 0, 2, 1, 3],
    ['caret in the middle', lineStart(15) + 2, lineStart(15) + 2, 2, 13, 17],
    ['caret on the last line', text.length, text.length, 2, 28, 30],
    ['a selection upwards keeps both ends', lineStart(20), lineStart(11) + 1, 1, 10, 21],
    ['the whole text when it is short', 5, 5, 40, 1, 30],
  ]) {
    const m = mirrorOf(stateOf(text, anchor, head), around);
    assert.equal(m.text, lines.slice(first - 1, last).join('\n'), what);
    assert.equal(m.from, lineStart(first), what);
    assert.equal(m.anchor, anchor - m.from, what);
    assert.equal(m.head, head - m.from, what);
  }
});

test('a document with CRLF breaks is mirrored with the field\'s own breaks, at the same offsets', () => {
  const state = stateOf('a\r\n\r\n  b\r\nc', 5, 5, [EditorState.lineSeparator.of('\r\n')]);
  const m = mirrorOf(state);
  assert.equal(m.text, 'a\n\n  b\nc');
  assert.equal(m.text.slice(0, m.head), 'a\n\n  ');
});

test('a long line or a long selection gives the part about the caret, never more than the limit', () => {
  const text = `${'x'.repeat(5000)}\n${'y'.repeat(5000)}`;
  for (const [what, anchor, head] of [['caret deep in a long line', 2500, 2500], ['selection of everything, caret at the end', 0, text.length]]) {
    const m = mirrorOf(stateOf(text, anchor, head), 40, 1000);
    assert.ok(m.text.length <= 1000, what);
    assert.equal(m.text, text.slice(m.from, m.from + m.text.length), what);
    assert.equal(m.from + m.head, head, what);
  }
});

test('the one change between two texts, however the repeated letters lie', () => {
  for (const [before, after, change] of [
    ['abc', 'abXc', { start: 2, end: 2, inserted: 'X' }],
    ['abc', 'ac', { start: 1, end: 2, inserted: '' }],
    ['hello world', 'hello there', { start: 6, end: 11, inserted: 'there' }],
    ['aa', 'aaa', { start: 2, end: 2, inserted: 'a' }],
    ['same', 'same', { start: 4, end: 4, inserted: '' }],
    ['', 'new\ntext', { start: 0, end: 0, inserted: 'new\ntext' }],
  ]) assert.deepEqual(changeBetween(before, after), change, `${before} -> ${after}`);
});

test('an edit in the field, put into the document where the mirror lies, gives the document the field shows', () => {
  const doc = Array.from({ length: 200 }, (_, i) => `row ${i}`).join('\r\n');
  const state = stateOf(doc, doc.indexOf('row 120') + 3, doc.indexOf('row 120') + 3, [EditorState.lineSeparator.of('\r\n')]);
  const m = mirrorOf(state, 5);
  for (const edited of [
    m.text.replace('row 120', 'row 120 and more'),
    m.text.replace('row 118\nrow 119\n', ''),
    m.text.replace('row 121', 'two\nlines'),
  ]) {
    const { start, end, inserted } = changeBetween(m.text, edited);
    const next = state.update({ changes: { from: m.from + start, to: m.from + end, insert: inserted.replace(/\n/g, state.lineBreak) } }).state;
    assert.equal(next.doc.lines, state.doc.lines + (edited.split('\n').length - m.text.split('\n').length));
    assert.equal(next.doc.sliceString(m.from, m.from + edited.length, '\n'), edited);
    assert.equal(next.sliceDoc(0, m.from), state.sliceDoc(0, m.from));
  }
});
