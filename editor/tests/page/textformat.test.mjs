import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFormat, separatorOf, textPieces } from '../../workspace/src/textformat.js';
import { makeState } from './fakes.mjs';

const cases = [
  ['', false, 'lf'],
  ['one line', false, 'lf'],
  ['a\nb\n', false, 'lf'],
  ['a\r\nb\r\n', false, 'crlf'],
  ['a\rb\r', false, 'cr'],
  ['a\r\nb\nc', false, 'mixed'],
  ['a\rb\nc', false, 'mixed'],
  ['a\r\nb\rc', false, 'mixed'],
  ['\ufeffa\r\nb', true, 'crlf'],
  ['\ufeff', true, 'lf'],
  ['x\ufeffy', false, 'lf'],
];

test('line breaks and the byte order mark are read', () => {
  for (const [text, bom, lineBreak] of cases) {
    const read = readFormat(text);
    assert.deepEqual(read.format, { bom, lineBreak }, JSON.stringify(text));
    assert.equal(read.text, bom ? text.slice(1) : text);
  }
});

test('every file is written back exactly as it was read', () => {
  for (const [text] of cases) {
    const { text: body, format } = readFormat(text);
    const state = makeState(body, { format });
    assert.equal([...textPieces(state, format)].join(''), text, JSON.stringify(text));
  }
});

test('new lines take the file\'s own break', () => {
  const { text, format } = readFormat('a\r\nb');
  assert.equal(separatorOf(format), '\r\n');
  const state = makeState(text, { format });
  const next = state.update({ changes: { from: state.doc.length, insert: state.lineBreak + 'c' } }).state;
  assert.equal([...textPieces(next, format)].join(''), 'a\r\nb\r\nc');
  assert.equal(next.doc.lines, 3);
});
