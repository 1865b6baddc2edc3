import { test } from 'node:test';
import assert from 'node:assert/strict';
import { StreamCollector, StreamText, utf8Chunks, utf8Length } from '../../workspace/src/streams.js';
import { EditorState } from './cm.mjs';

const enc = (s) => new TextEncoder().encode(s);

test('a stream is collected until its end chunk and taken once', () => {
  const s = new StreamCollector();
  assert.equal(s.accept('open1', enc('héllo '), { stream: 3, offset: 0, end: false }), null);
  assert.equal(s.accept('open1', enc('wörld'), { stream: 3, offset: 7, end: false }), null);
  const done = s.accept('open1', new Uint8Array(0), { stream: 3, offset: 13, end: true });
  assert.ok(done instanceof StreamText);
  assert.equal(String(done), 'héllo wörld');
  assert.equal(s.take('open1'), done);
  assert.equal(s.take('open1'), null);
  assert.equal(String(s.accept('open2', new Uint8Array(0), { stream: 4, offset: 0, end: true })), '', 'an empty file');
  assert.equal(String(s.accept('open3', Uint8Array.of(0xef, 0xbb, 0xbf, 0x61), { stream: 5, offset: 0, end: true })), '\ufeffa', 'the mark is kept');
});

// Between chunks the text is cut into lines; whether that ran before the end
// chunk or not, the lines are those of the whole text split at line feeds.
test('lines cut between chunks join, with or without the work done between them', () => {
  const cases = [
    ['one line', ['abc'], ['abc'], false],
    ['a break between chunks', ['ab\n', 'cd'], ['ab', 'cd'], false],
    ['a line over three chunks', ['a', 'b', 'c\nd'], ['abc', 'd'], false],
    ['breaks only', ['\n\n', '\n'], ['', '', '', ''], false],
    ['a trailing break', ['x\ny\n'], ['x', 'y', ''], false],
    ['a carriage return', ['a\r', '\nb'], ['a\r', 'b'], true],
  ];
  for (const [what, chunks, lines, cr] of cases) {
    for (const runBetween of [true, false]) {
      const jobs = [];
      const s = new StreamCollector({ defer: (fn) => jobs.push(fn) });
      let offset = 0;
      for (const c of chunks) {
        const bytes = enc(c);
        s.accept('open1', bytes, { stream: 1, offset, end: false });
        offset += bytes.length;
        if (runBetween) jobs.splice(0).forEach((fn) => fn());
      }
      const done = s.accept('open1', new Uint8Array(0), { stream: 1, offset, end: true });
      jobs.splice(0).forEach((fn) => fn());
      assert.deepEqual(done.lines, lines, `${what}, ${runBetween ? 'worked between' : 'all at the end'}`);
      assert.equal(done.carriageReturn, cr, what);
    }
  }
});

test('chunks out of order or not UTF-8 are refused', () => {
  const cases = [
    ['a gap', (s) => { s.accept('x', enc('ab'), { stream: 1, offset: 0, end: false }); s.accept('x', enc('c'), { stream: 1, offset: 3, end: false }); }],
    ['no start', (s) => s.accept('x', enc('c'), { stream: 9, offset: 5, end: false })],
    ['renamed', (s) => { s.accept('x', enc('ab'), { stream: 1, offset: 0, end: false }); s.accept('y', enc('c'), { stream: 1, offset: 2, end: false }); }],
    ['cut sequence', (s) => s.accept('x', Uint8Array.of(0x61, 0xc3), { stream: 1, offset: 0, end: true })],
    ['not bytes', (s) => s.accept('x', 'text', { stream: 1, offset: 0, end: true })],
  ];
  for (const [what, run] of cases) {
    const s = new StreamCollector();
    assert.throws(() => run(s), /Invalid/, what);
    assert.equal(s.take('x'), null, what);
  }
});

// Each chunk is decoded as it comes: a character cut between chunks still joins,
// and a bad byte anywhere (at either edge of a chunk too) fails only the end chunk.
test('text is checked as UTF-8 chunk by chunk, across their edges', () => {
  const cases = [
    ['a character cut between chunks', [[0x61, 0xc3], [0xa9, 0x62]], 'aéb'],
    ['a four-byte character cut twice', [[0xf0], [0x9f, 0x8c], [0x8a]], '🌊'],
    ['a stray continuation byte opening a chunk', [[0x61], [0x80, 0x61]], null],
    ['a bad byte closing a chunk', [[0x61, 0xff], [0x61]], null],
    ['a sequence cut at the end of the stream', [[0x61], [0xe2, 0x82]], null],
    ['a lead byte followed by a new character', [[0xc3], [0x61]], null],
    ['a surrogate in two chunks', [[0xed, 0xa0], [0x80]], null],
  ];
  for (const [what, chunks, text] of cases) {
    const s = new StreamCollector();
    let offset = 0;
    for (const c of chunks) {
      assert.equal(s.accept('open1', Uint8Array.from(c), { stream: 1, offset, end: false }), null, `${what}: no early refusal`);
      offset += c.length;
    }
    const last = () => s.accept('open1', new Uint8Array(0), { stream: 1, offset, end: true });
    if (text === null) {
      assert.throws(last, /Invalid/, what);
      assert.equal(s.take('open1'), null, what);
    } else {
      assert.equal(String(last()), text, what);
    }
  }
  // A failed stream leaves the next stream of the same name alone.
  const s = new StreamCollector();
  s.accept('open1', Uint8Array.of(0xff), { stream: 1, offset: 0, end: false });
  assert.equal(String(s.accept('open1', enc('ok'), { stream: 2, offset: 0, end: true })), 'ok');
  assert.throws(() => s.accept('open1', new Uint8Array(0), { stream: 1, offset: 1, end: true }), /Invalid/);
});

test('a large text round-trips through chunks of the channel size', () => {
  const text = Array.from({ length: 40000 }, (_, i) => `line ${i} — ✓ 🌊`).join('\n');
  const bytes = enc(text);
  const s = new StreamCollector();
  let offset = 0;
  for (; offset < bytes.length; offset += 24576)
    s.accept('open1', bytes.subarray(offset, Math.min(offset + 24576, bytes.length)), { stream: 1, offset, end: false });
  assert.equal(String(s.accept('open1', new Uint8Array(0), { stream: 1, offset: bytes.length, end: true })), text);
});

test('a new stream at offset 0 restarts one of the same number', () => {
  const s = new StreamCollector();
  s.accept('open1', enc('old'), { stream: 2, offset: 0, end: false });
  s.accept('open1', enc('new'), { stream: 2, offset: 0, end: false });
  assert.equal(String(s.accept('open1', new Uint8Array(0), { stream: 2, offset: 3, end: true })), 'new');
});

test('upload chunks carry the exact UTF-8 bytes, each within the size', () => {
  const big = 'a'.repeat(24575) + '€' + '😀'.repeat(10000) + '\nend';
  const cases = [
    ['', 24576], ['abc', 24576], [big, 24576], ['x😀y€z', 4], ['😀😀', 4], ['€€€', 5],
  ];
  for (const [text, size] of cases) {
    const sevens = [];
    for (let i = 0; i < text.length; i += 7) sevens.push(text.slice(i, i + 7)); // splits surrogate pairs too
    // The whole text as one piece: a file of one long line.
    for (const pieces of [sevens, [text]]) {
      const chunks = [...utf8Chunks(pieces, size)];
      assert.ok(chunks.every((c) => c.length > 0 && c.length <= size), `sizes for ${size}`);
      const joined = Buffer.concat(chunks.map((c) => Buffer.from(c)));
      assert.deepEqual(new Uint8Array(joined), enc(text), `bytes of ${text.slice(0, 10)} in ${pieces.length} pieces`);
    }
    assert.equal(utf8Length([text]), enc(text).length);
  }
});

test('an editor document uploads without being joined first', () => {
  const text = Array.from({ length: 5000 }, (_, i) => `line ${i} ✓`).join('\n');
  const doc = EditorState.create({ doc: text }).doc;
  const joined = Buffer.concat([...utf8Chunks(doc)].map((c) => Buffer.from(c)));
  assert.equal(joined.toString('utf8'), text);
  assert.equal(utf8Length(doc), Buffer.byteLength(text));
});
