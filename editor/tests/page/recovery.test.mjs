import { test } from 'node:test';
import assert from 'node:assert/strict';
import { buildRecovery, parseRecovery, RECOVERY_LIMIT } from '../../workspace/src/recovery.js';

const unsaved = (name, text, file = null, language = null) => ({ name, file, language, dirty: true, length: text.length, text: () => text });
const clean = (name, file) => ({ name, file, language: null, dirty: false, length: 0, text: () => { throw new Error('copied'); } });

test('documents round-trip with their file keys, unsaved texts, languages and the active one', () => {
  const docs = [
    unsaved('Untitled', 'plain \u0000 "quoted" \\ \n', null, 'sql'),
    clean('notes.md', 4),
    unsaved('Blue Hour.md', '# Blue\n😀 é', 9),
    clean('example', null),
  ];
  const built = buildRecovery(docs, 2);
  assert.deepEqual([built.count, built.texts, built.skipped], [3, 2, []]);
  assert.deepEqual(parseRecovery(built.bytes), {
    active: 2,
    documents: [
      { name: 'Untitled', file: null, text: docs[0].text(), language: 'sql' },
      { name: 'notes.md', file: 4, text: null, language: null },
      { name: 'Blue Hour.md', file: 9, text: '# Blue\n😀 é', language: null },
    ],
  });
  assert.doesNotMatch(new TextDecoder().decode(built.bytes), /path/, 'no path is written');
  assert.equal(parseRecovery(buildRecovery(docs, 3).bytes).active, -1, 'a document with nothing to keep is not active');
});

test('nothing to keep gives the empty text, which clears the stored one', () => {
  const built = buildRecovery([clean('example', null)]);
  assert.equal(built.bytes.length, 0);
  assert.deepEqual(built.skipped, []);
});

test('texts that do not fit are left out and named; their files still come back', () => {
  let copied = 0;
  const huge = { name: 'huge', file: 3, dirty: true, length: RECOVERY_LIMIT + 1, text: () => { copied++; return ''; } };
  const half = 'x'.repeat(RECOVERY_LIMIT / 2);
  const built = buildRecovery([huge, unsaved('a', half), unsaved('b', half), unsaved('c', 'small')]);
  assert.equal(copied, 0, 'an oversized document is never copied');
  assert.deepEqual(built.skipped, ['huge', 'b']);
  assert.ok(built.bytes.length <= RECOVERY_LIMIT);
  assert.deepEqual(parseRecovery(built.bytes).documents.map((d) => [d.name, d.file, d.text === null]),
    [['huge', 3, true], ['a', null, false], ['c', null, false]]);
});

test('the size limit counts UTF-8 bytes exactly, the active index included', () => {
  const docs = Array.from({ length: 12 }, (_, i) => unsaved(`n${i}`, 'é'.repeat(50)));
  const exact = buildRecovery(docs, 11);
  assert.equal(buildRecovery(docs, 11, exact.bytes.length).count, 12);
  assert.equal(buildRecovery(docs, 11, exact.bytes.length - 1).count, 11);
  assert.ok(buildRecovery(docs, -1, exact.bytes.length).bytes.length <= exact.bytes.length);
});

// Older texts named files by path, which the page wrote itself: only their unsaved texts come back.
test('older formats keep their texts only; unreadable texts give null, bad entries are skipped', () => {
  const enc = (s) => new TextEncoder().encode(s);
  assert.deepEqual(parseRecovery(enc('{"v":1,"documents":[{"name":"a","text":"b","path":"/ignored"}]}')),
    { active: -1, documents: [{ name: 'a', file: null, text: 'b', language: null }] });
  assert.deepEqual(parseRecovery(enc('{"v":2,"active":1,"documents":[{"name":"p","path":"/etc/passwd"},{"name":"t","path":"/x","text":"t"}]}')),
    { active: 0, documents: [{ name: 't', file: null, text: 't', language: null }] });
  for (const bytes of [Uint8Array.of(0xff, 0xfe), enc('not json'), enc('{"v":4,"documents":[]}'), enc('{"v":3,"documents":{}}'), enc('[]')])
    assert.equal(parseRecovery(bytes), null);
  const mixed = enc('{"v":3,"active":4,"documents":[null,{"name":"a"},{"name":7,"text":"t"},{"name":" ","file":2},{"name":"ok","text":"v","file":0},{"file":"/etc/passwd"},{"file":1.5}]}');
  assert.deepEqual(parseRecovery(mixed), {
    active: 2,
    documents: [{ name: null, file: null, text: 't', language: null }, { name: null, file: 2, text: null, language: null },
      { name: 'ok', file: null, text: 'v', language: null }],
  });
});
