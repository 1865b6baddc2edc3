import { test } from 'node:test';
import assert from 'node:assert/strict';
import { buildRecovery, parseRecovery, RECOVERY_LIMIT } from '../../workspace/src/recovery.js';

const doc = (name, text) => ({ name, length: text.length, text: () => text });

test('unsaved documents round-trip through the recovery text', () => {
  const docs = [doc('Untitled', 'plain \u0000 "quoted" \\ \n'), doc('Blue Hour.md', '# Blue\n😀 é')];
  const built = buildRecovery(docs);
  assert.equal(built.count, 2);
  assert.equal(built.skipped, 0);
  assert.deepEqual(parseRecovery(built.bytes), docs.map((d) => ({ name: d.name, text: d.text() })));
});

test('nothing unsaved gives the empty text, which clears the stored one', () => {
  const built = buildRecovery([]);
  assert.equal(built.bytes.length, 0);
  assert.deepEqual(parseRecovery(built.bytes), []);
});

test('documents that do not fit are left out and counted, the rest still fit', () => {
  let copied = 0;
  const huge = { name: 'huge', length: RECOVERY_LIMIT + 1, text: () => { copied++; return ''; } };
  const half = 'x'.repeat(RECOVERY_LIMIT / 2);
  const built = buildRecovery([huge, doc('a', half), doc('b', half), doc('c', 'small')]);
  assert.equal(copied, 0, 'an oversized document is never copied');
  assert.equal(built.skipped, 2);
  assert.ok(built.bytes.length <= RECOVERY_LIMIT);
  assert.deepEqual(parseRecovery(built.bytes).map((d) => d.name), ['a', 'c']);
});

test('the size limit counts UTF-8 bytes exactly', () => {
  const exact = buildRecovery([doc('n', 'é'.repeat(50))]);
  assert.equal(buildRecovery([doc('n', 'é'.repeat(50))], exact.bytes.length).count, 1);
  assert.equal(buildRecovery([doc('n', 'é'.repeat(50))], exact.bytes.length - 1).count, 0);
});

test('malformed recovery texts restore nothing or only the sound entries', () => {
  const enc = (s) => new TextEncoder().encode(s);
  const cases = [
    [Uint8Array.of(0xff, 0xfe), []],
    [enc('not json'), []],
    [enc('{"v":2,"documents":[{"name":"a","text":"b"}]}'), []],
    [enc('{"v":1,"documents":{}}'), []],
    [enc('[]'), []],
    [enc('{"v":1,"documents":[null,{"name":"a"},{"name":7,"text":"t"},{"name":" ","text":"u"},{"name":"ok","text":"v"}]}'),
      [{ name: null, text: 't' }, { name: null, text: 'u' }, { name: 'ok', text: 'v' }]],
  ];
  for (const [bytes, want] of cases) assert.deepEqual(parseRecovery(bytes), want);
});
