import { test } from 'node:test';
import assert from 'node:assert/strict';
import { buildRecovery, parseRecovery, RECOVERY_LIMIT } from '../../workspace/src/recovery.js';

const unsaved = (name, text, path = null) => ({ name, path, dirty: true, length: text.length, text: () => text });
const clean = (name, path) => ({ name, path, dirty: false, length: 0, text: () => { throw new Error('copied'); } });

test('documents round-trip with their paths, unsaved texts and the active one', () => {
  const docs = [
    unsaved('Untitled', 'plain \u0000 "quoted" \\ \n'),
    clean('notes.md', '/home/a/notes.md'),
    unsaved('Blue Hour.md', '# Blue\n😀 é', '/home/a/Blue Hour.md'),
    clean('example', null),
  ];
  const built = buildRecovery(docs, 2);
  assert.deepEqual([built.count, built.texts, built.skipped], [3, 2, []]);
  assert.deepEqual(parseRecovery(built.bytes), {
    active: 2,
    documents: [
      { name: 'Untitled', path: null, text: docs[0].text() },
      { name: 'notes.md', path: '/home/a/notes.md', text: null },
      { name: 'Blue Hour.md', path: '/home/a/Blue Hour.md', text: '# Blue\n😀 é' },
    ],
  });
  assert.equal(parseRecovery(buildRecovery(docs, 3).bytes).active, -1, 'a document with nothing to keep is not active');
});

test('nothing to keep gives the empty text, which clears the stored one', () => {
  const built = buildRecovery([clean('example', null)]);
  assert.equal(built.bytes.length, 0);
  assert.deepEqual(built.skipped, []);
});

test('texts that do not fit are left out and named; their files still come back', () => {
  let copied = 0;
  const huge = { name: 'huge', path: '/big.txt', dirty: true, length: RECOVERY_LIMIT + 1, text: () => { copied++; return ''; } };
  const half = 'x'.repeat(RECOVERY_LIMIT / 2);
  const built = buildRecovery([huge, unsaved('a', half), unsaved('b', half), unsaved('c', 'small')]);
  assert.equal(copied, 0, 'an oversized document is never copied');
  assert.deepEqual(built.skipped, ['huge', 'b']);
  assert.ok(built.bytes.length <= RECOVERY_LIMIT);
  assert.deepEqual(parseRecovery(built.bytes).documents.map((d) => [d.name, d.path, d.text === null]),
    [['huge', '/big.txt', true], ['a', null, false], ['c', null, false]]);
});

test('the size limit counts UTF-8 bytes exactly, the active index included', () => {
  const docs = Array.from({ length: 12 }, (_, i) => unsaved(`n${i}`, 'é'.repeat(50)));
  const exact = buildRecovery(docs, 11);
  assert.equal(buildRecovery(docs, 11, exact.bytes.length).count, 12);
  assert.equal(buildRecovery(docs, 11, exact.bytes.length - 1).count, 11);
  assert.ok(buildRecovery(docs, -1, exact.bytes.length).bytes.length <= exact.bytes.length);
});

test('the older format still restores; unreadable texts give null, bad entries are skipped', () => {
  const enc = (s) => new TextEncoder().encode(s);
  assert.deepEqual(parseRecovery(enc('{"v":1,"documents":[{"name":"a","text":"b","path":"/ignored"}]}')),
    { active: -1, documents: [{ name: 'a', path: null, text: 'b' }] });
  for (const bytes of [Uint8Array.of(0xff, 0xfe), enc('not json'), enc('{"v":3,"documents":[]}'), enc('{"v":2,"documents":{}}'), enc('[]')])
    assert.equal(parseRecovery(bytes), null);
  const mixed = enc('{"v":2,"active":4,"documents":[null,{"name":"a"},{"name":7,"text":"t"},{"name":" ","path":"/p"},{"name":"ok","text":"v"}]}');
  assert.deepEqual(parseRecovery(mixed), {
    active: 2,
    documents: [{ name: null, path: null, text: 't' }, { name: null, path: '/p', text: null }, { name: 'ok', path: null, text: 'v' }],
  });
});
