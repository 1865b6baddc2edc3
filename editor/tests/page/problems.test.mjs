import { test } from 'node:test';
import assert from 'node:assert/strict';
import { NoticeLines, problemText } from '../../workspace/src/problems.js';
import { LABELS } from './fakes.mjs';

test('while errors show, each new notice is added below them; otherwise a notice replaces the last', () => {
  const cases = [
    ['a batch of failures stays whole', [['a: not found', 'error'], ['b: not UTF-8 text', 'error'], ['c: a folder', 'error']],
      ['a: not found', 'b: not UTF-8 text', 'c: a folder'], 'error'],
    ['information replaces information', [['Saved', 'info'], ['Saved', 'info']], ['Saved'], 'info'],
    ['an error replaces information', [['Saved', 'info'], ['a: not found', 'error']], ['a: not found'], 'error'],
    ['information joins the errors and the box stays an error', [['a: not found', 'error'], ['Saved', 'info']],
      ['a: not found', 'Saved'], 'error'],
  ];
  for (const [name, notices, shown, kind] of cases) {
    const lines = new NoticeLines();
    for (const [text, k] of notices) lines.add(text, k);
    assert.deepEqual(lines.lines.map((l) => l.text), shown, name);
    assert.equal(lines.kind, kind, name);
  }
  const lines = new NoticeLines();
  lines.add('a: not found', 'error');
  lines.clear();
  assert.deepEqual(lines.add('Saved', 'info').map((l) => l.text), ['Saved'], 'once the box is gone, a notice starts afresh');
});

test('the new reasons are named, with the file, in the page\'s words', () => {
  const labels = { ...LABELS, contains_nul: 'contains NUL bytes', disk_full: 'the disk is full', read_only_disk: 'the disk is read-only' };
  assert.equal(problemText(labels, 'open_error', 'x.bin', 'contains_nul'), `${LABELS.open_error} x.bin: contains NUL bytes`);
  assert.equal(problemText(labels, 'save_error', 'n.md', 'disk_full'), `${LABELS.save_error} n.md: the disk is full`);
  assert.equal(problemText(labels, 'save_error', 'n.md', 'read_only_disk'), `${LABELS.save_error} n.md: the disk is read-only`);
});
