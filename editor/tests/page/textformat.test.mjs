import { test } from 'node:test';
import assert from 'node:assert/strict';
import { EditorState, undo } from './cm.mjs';
import {
  convertLineBreaks, readFormat, readStreamFormat, separatorOf, splitLines, textPieces,
} from '../../workspace/src/textformat.js';
import { StreamText } from '../../workspace/src/streams.js';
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

test('splitting by the separator gives the lines the editor itself would', () => {
  const texts = cases.map(([text]) => readFormat(text)).concat([
    { text: 'stray\rcarriage return', format: { lineBreak: 'lf' } },
    { text: 'a\n\n', format: undefined },
  ]);
  for (const { text, format } of texts) {
    const sep = separatorOf(format);
    const own = EditorState.create({ doc: text, extensions: sep === null ? [] : EditorState.lineSeparator.of(sep) });
    const split = splitLines(text, sep);
    const ours = EditorState.create({ doc: split, extensions: sep === null ? [] : EditorState.lineSeparator.of(sep) });
    assert.deepEqual(ours.doc.toJSON(), own.doc.toJSON(), JSON.stringify(text));
  }
});

test('a streamed text reads as the same text read whole would', () => {
  for (const [text] of cases.concat([['a\n\n'], ['\ufeff\n'], ['\n']])) {
    const read = readFormat(text);
    const whole = splitLines(read.text, separatorOf(read.format));
    const streamed = readStreamFormat(new StreamText(text.split('\n'), text.includes('\r')));
    assert.deepEqual(streamed.format, read.format, JSON.stringify(text));
    assert.deepEqual(EditorState.create({ doc: streamed.text }).doc.toJSON(), EditorState.create({ doc: whole }).doc.toJSON(),
      JSON.stringify(text));
  }
});

test('a conversion writes every break as the chosen one and keeps the lines', () => {
  const cases = [
    ['a\nb\n', 'crlf', 'a\r\nb\r\n'],
    ['a\r\nb\r\n', 'lf', 'a\nb\n'],
    ['a\r\nb', 'cr', 'a\rb'],
    ['a\rb\rc', 'crlf', 'a\r\nb\r\nc'],
    // Mixed files: every kind of break, CRLF counted once, at the start, the end and doubled.
    ['a\r\nb\nc\rd', 'lf', 'a\nb\nc\nd'],
    ['\r\na\n\r\r\n', 'crlf', '\r\na\r\n\r\n\r\n'],
    ['x\r\r\ny\n', 'lf', 'x\n\ny\n'],
    ['\n\ra\r', 'cr', '\r\ra\r'],
    ['', 'crlf', ''],
  ];
  for (const [text, target, want] of cases) {
    const { text: body, format } = readFormat(text);
    const before = makeState(body, { format });
    const after = before.update(convertLineBreaks(before, target)).state;
    const written = [...textPieces(after, { ...format, lineBreak: target })].join('');
    assert.equal(written, want, `${JSON.stringify(text)} to ${target}`);
    assert.deepEqual(readFormat(written).format.lineBreak, want.includes('\r') || want.includes('\n') ? target : 'lf');
    assert.equal(after.doc.lines, readFormat(want).text.split(/\r\n|\r|\n/).length, 'one line per break');
    // Typing a new line afterwards takes the chosen break too.
    const typed = after.update({ changes: { from: 0, insert: after.lineBreak } }).state;
    assert.equal([...textPieces(typed, { ...format, lineBreak: target })].join(''), (separatorOf({ lineBreak: target }) ?? '\n') + want);
  }
});

test('a conversion is kept out of the undo history but edits before it still undo', () => {
  const state = makeState('a\nb', { format: { bom: false, lineBreak: 'lf' } });
  const edited = state.update({ changes: { from: 0, insert: 'x' }, userEvent: 'input.type' }).state;
  const converted = edited.update(convertLineBreaks(edited, 'crlf')).state;
  let undone = null;
  undo({ state: converted, dispatch: (tr) => { undone = tr.state; } });
  assert.equal(undone.sliceDoc(), 'a\r\nb', 'the typing is undone, the breaks stay converted');
  assert.throws(() => convertLineBreaks(state, 'mixed'), /unknown line break/);
});
