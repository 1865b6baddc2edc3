import { test } from 'node:test';
import assert from 'node:assert/strict';
import { CLOSED_LIMIT, RECENT_LIMIT, Workspace } from '../../workspace/src/documents.js';
import { undo } from './cm.mjs';
import { makeState } from './fakes.mjs';

function workspace() {
  return new Workspace({ makeState, untitled: 'Untitled' });
}

function type(ws, doc, text) {
  ws.update(doc.id, doc.state.update({ changes: { from: doc.state.doc.length, insert: text }, userEvent: 'input.type' }).state);
}

test('new tabs open after the active one with free untitled names', () => {
  const ws = workspace();
  const a = ws.create({});
  const b = ws.create({});
  ws.activate(a.id);
  const c = ws.create({ name: 'notes.md' });
  const d = ws.create({});
  assert.deepEqual(ws.docs.map((x) => x.name), ['Untitled', 'notes.md', 'Untitled 3', 'Untitled 2']);
  assert.equal(ws.activeId, d.id);
  assert.equal(c.language, 'markdown');
  assert.equal(b.language, 'plain');
});

test('dirty follows the text, and undo back to the saved text is clean again', () => {
  const ws = workspace();
  const doc = ws.create({ name: 'a.rs', text: 'fn a() {}' });
  const seen = [];
  ws.onChange((what) => seen.push(what));
  assert.equal(doc.dirty, false);
  type(ws, doc, '\n// more');
  assert.equal(doc.dirty, true);
  ws.update(doc.id, doc.state.update({ selection: { anchor: 0 } }).state);
  assert.equal(doc.dirty, true, 'moving the cursor changes nothing');
  undo({ state: doc.state, dispatch: (tr) => ws.update(doc.id, tr.state) });
  assert.equal(doc.state.doc.toString(), 'fn a() {}');
  assert.equal(doc.dirty, false);
  assert.deepEqual(seen, ['dirty', 'dirty']);
});

test('a lazy document builds its state once, when first read, and behaves as any other', () => {
  const built = [];
  const ws = new Workspace({ makeState: (text, doc) => { built.push(doc.name); return makeState(text, doc); } });
  const shown = ws.create({ name: 'a.md', text: 'a' });
  const later = ws.create({ name: 'b.rs', text: 'fn b() {}', lazy: true });
  ws.activate(shown.id);
  assert.deepEqual(built, ['a.md']);
  assert.equal(later.dirty, false);
  assert.deepEqual(ws.docs.map((d) => d.name), ['a.md', 'b.rs'], 'listed like the others');
  assert.equal(later.saved.toString(), 'fn b() {}');
  assert.deepEqual(built, ['a.md', 'b.rs']);
  assert.equal(later.state.doc, later.saved, 'state and saved text come from one build');
  type(ws, later, ' // more');
  assert.equal(later.dirty, true);
  undo({ state: later.state, dispatch: (tr) => ws.update(later.id, tr.state) });
  assert.equal(later.dirty, false);
  assert.deepEqual(built, ['a.md', 'b.rs'], 'built once');

  // A state set before any read replaces the built one; the saved text is still the document's.
  const replaced = ws.create({ name: 'c.txt', text: 'c', lazy: true });
  ws.update(replaced.id, makeState('changed'));
  assert.equal(replaced.state.doc.toString(), 'changed');
  assert.equal(replaced.saved.toString(), 'c');
  assert.equal(replaced.dirty, true);
});

test('a save marks the uploaded text, not later typing', () => {
  const ws = workspace();
  const doc = ws.create({ text: 'one' });
  type(ws, doc, ' two');
  const uploaded = doc.state.doc;
  type(ws, doc, ' three');
  ws.markSaved(doc.id, uploaded, { hostId: 4, name: 'n.py', path: '/tmp/n.py' });
  assert.equal(doc.dirty, true);
  assert.deepEqual([doc.hostId, doc.name, doc.path, doc.language], [4, 'n.py', '/tmp/n.py', 'python']);
  ws.markSaved(doc.id, doc.state.doc);
  assert.equal(doc.dirty, false);
});

test('recovered text counts as unsaved even when unchanged', () => {
  const ws = workspace();
  const doc = ws.create({ text: 'kept', dirty: true });
  assert.equal(doc.dirty, true);
  assert.deepEqual(ws.dirtyDocs(), [doc]);
});

test('closing activates the neighbour and keeps the tab for reopening', () => {
  const ws = workspace();
  const [a, b, c] = ['a', 'b', 'c'].map((n) => ws.create({ name: n, text: n }));
  ws.activate(b.id);
  type(ws, b, '!');
  ws.close(b.id);
  assert.equal(ws.activeId, a.id);
  ws.close(a.id);
  assert.equal(ws.activeId, c.id, 'the first tab hands over to its right');
  const last = ws.takeClosed();
  assert.equal(last.name, 'a');
  const kept = ws.takeClosed();
  assert.equal(kept.name, 'b');
  assert.equal(kept.dirty, true);
  assert.equal(kept.state.doc.toString(), 'b!');
  assert.equal(ws.takeClosed(), null);
  assert.equal(ws.close(999), null);
});

test('the closed stack is bounded and skips empty placeholders', () => {
  const ws = workspace();
  ws.close(ws.create({ placeholder: true }).id);
  assert.equal(ws.closed.length, 0);
  for (let i = 0; i < CLOSED_LIMIT + 5; i++) ws.close(ws.create({ name: `f${i}`, text: 'x' }).id);
  assert.equal(ws.closed.length, CLOSED_LIMIT);
  assert.equal(ws.takeClosed().name, `f${CLOSED_LIMIT + 4}`);
});

test('the placeholder gives way only while untouched', () => {
  const ws = workspace();
  const p = ws.create({ placeholder: true });
  assert.equal(ws.takePlaceholder(), p);
  assert.equal(ws.docs.length, 0);
  const q = ws.create({ placeholder: true });
  type(ws, q, 'typed');
  assert.equal(ws.takePlaceholder(), null);
});

test('recent list keeps unique path texts, newest first, at most ten', () => {
  const ws = workspace();
  const paths = Array.from({ length: 12 }, (_, i) => `/p/${i}.txt`);
  ws.setRecent(['/a', '/A', '/a', 7, null, ...paths]);
  assert.equal(ws.recent.length, RECENT_LIMIT);
  assert.deepEqual(ws.recent.slice(0, 3), ['/a', '/A', '/p/0.txt']);
  ws.setRecent('not a list');
  assert.equal(ws.recent.length, RECENT_LIMIT);
});

test('snapshot lists documents in tab order with their text', () => {
  const ws = workspace();
  const a = ws.create({ name: 'a.md', text: '# A' });
  ws.create({ name: 'b.md', text: 'B' });
  type(ws, a, '!');
  assert.deepEqual(ws.snapshot(), [
    { id: a.id, name: 'a.md', text: '# A!', dirty: true, path: null },
    { id: a.id + 1, name: 'b.md', text: 'B', dirty: false, path: null },
  ]);
});
