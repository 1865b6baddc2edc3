import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Controller, suggestedName } from '../../workspace/src/controller.js';
import { EXAMPLES, FakeChannel, FakeScreen, FakeTimers, LABELS, makeState, openFromHost, settle, started } from './fakes.mjs';

test('first start opens the examples and stores settings; later starts do not', async () => {
  const first = await started({ settings: null });
  assert.deepEqual(first.ws.docs.map((d) => [d.name, d.language, d.dirty]),
    [['Blue Hour.md', 'markdown', false], ['tide.rs', 'rust', false], ['shots.json', 'json', false]]);
  assert.equal(first.ws.active().name, 'Blue Hour.md');
  assert.ok(first.channel.last('settings'), 'settings stored so the next start is not a first start');
  assert.deepEqual(first.channel.last('title')[1], 'Blue Hour.md — Vyr Editor');

  const later = await started({ settings: { appearance: 'forest', fontSize: 99 } });
  assert.deepEqual(later.ws.docs.map((d) => [d.name, d.placeholder]), [['Untitled', true]]);
  assert.equal(later.channel.last('settings'), undefined);
  assert.equal(later.c.settings.appearance, 'forest');
  assert.equal(later.c.settings.fontSize, 14, 'a bad stored value falls back');
  assert.equal(later.screen.applied.at(-1).theme, 'forest');
});

test('the first start builds an editor only for the example it shows', async () => {
  const built = [];
  const channel = new FakeChannel();
  const c = new Controller({ channel, ui: new FakeScreen(), labels: LABELS, examples: EXAMPLES, timers: new FakeTimers(),
    makeState: (text, doc) => { built.push(doc.name); return makeState(text, doc); } });
  c.attach(channel);
  await channel.call('start', null);
  await settle();
  assert.deepEqual(built, ['Blue Hour.md']);
  c.select(c.workspace.docs[2].id);
  assert.equal(c.workspace.active().state.doc.toString(), EXAMPLES[2].text);
  assert.deepEqual(built, ['Blue Hour.md', 'shots.json']);
});

test('host theme calls switch the "system" palette only', async () => {
  const { channel, screen, c } = await started();
  await channel.call('theme', true);
  assert.equal(screen.applied.at(-1).theme, 'midnight');
  await channel.call('theme', false);
  assert.equal(screen.applied.at(-1).theme, 'daylight');
  c.setSetting('appearance', 'sepia');
  await channel.call('theme', true);
  assert.equal(screen.applied.at(-1).theme, 'sepia');
  assert.deepEqual(channel.last('settings')[1].appearance, 'sepia');
});

test('recovery restores unsaved documents in place of the empty tab', async () => {
  const { channel, ws, screen } = await started();
  const payload = JSON.stringify({ documents: [{ name: 'draft.md', text: '# kept\r\nline' }, { name: null, text: 'loose' }], v: 1 });
  await channel.push('recovery', payload);
  assert.deepEqual(ws.docs.map((d) => [d.name, d.state.sliceDoc(), d.format.lineBreak, d.dirty]),
    [['draft.md', '# kept\r\nline', 'crlf', true], ['Untitled', 'loose', 'lf', true]]);
  assert.deepEqual(screen.notices.at(-1), [LABELS.recovered, 'info']);
});

test('a file from the host opens from its stream, once', async () => {
  const { channel, ws } = await started();
  const text = 'fn main() {}\n'.repeat(5000);
  await openFromHost(channel, 1, 'main.rs', text, ['/src/main.rs', '/old.txt']);
  assert.deepEqual(ws.docs.map((d) => [d.name, d.hostId, d.path, d.language]), [['main.rs', 1, '/src/main.rs', 'rust']]);
  assert.equal(ws.active().state.doc.toString(), text);
  assert.deepEqual(ws.recent, ['/src/main.rs', '/old.txt']);
  await assert.rejects(channel.call('open', { id: 2, name: 'x', recent: [] }), /Invalid/, 'no stream, no document');
  await assert.rejects(channel.call('open', { id: 'one', name: 'x' }), /Invalid/);
  await assert.rejects(channel.call('nonsense', null), /UnknownMethod/);
});

test('files opened together are drawn once, and the window title then names the last', async () => {
  const { channel, screen, ws } = await started();
  screen.holdArrivals = true;
  const titles = () => channel.calls.filter((call) => call[0] === 'title').length;
  const before = titles();
  for (const [id, name] of [[1, 'a.txt'], [2, 'b.txt'], [3, 'c.txt']]) await openFromHost(channel, id, name, `${name}\n`);
  await settle();
  assert.equal(ws.active().name, 'c.txt');
  assert.equal(titles(), before, 'no title a file');
  screen.drawArrivals();
  await settle();
  assert.equal(titles(), before + 1);
  assert.equal(channel.last('title')[1], 'c.txt — Vyr Editor');
  // The next change of title is sent as before.
  ws.activate(ws.docs[0].id);
  assert.equal(channel.last('title')[1], 'a.txt — Vyr Editor');
});

test('"activate" brings a document forward; an unknown id is refused and forgotten', async () => {
  const { channel, ws } = await started();
  await openFromHost(channel, 1, 'a.txt', 'a');
  await openFromHost(channel, 2, 'b.txt', 'b');
  await channel.call('activate', 1);
  assert.equal(ws.active().name, 'a.txt');
  await assert.rejects(channel.call('activate', 9), /Invalid/);
  assert.deepEqual(channel.last('forget')[1], 9);
});

test('open failures from the host and from the open request are shown', async () => {
  const { channel, screen, c } = await started({ answer: (m) => { if (m === 'open') throw new Error('Open'); return null; } });
  await channel.call('error', 'open_error');
  assert.deepEqual(screen.notices.at(-1), [LABELS.open_error, 'error']);
  screen.notices.length = 0;
  await c.command('open');
  await settle();
  assert.deepEqual(channel.last('open')[1], null);
  assert.deepEqual(screen.notices, [[LABELS.open_error, 'error']]);
});

test('save: a known file uploads its text and saves by id', async () => {
  const { channel, ws, c, screen } = await started({
    answer: (m, v) => (m === 'save' ? { id: v.id, recent: ['/docs/notes.md'] } : null),
  });
  await openFromHost(channel, 1, 'notes.md', 'old');
  screen.replaceText('new ✓ text');
  assert.equal(ws.active().dirty, true);
  assert.equal(await c.save(ws.active()), true);
  const i = channel.calls.findIndex((x) => x[0] === 'save');
  assert.deepEqual(channel.calls[i][1], { id: 1 });
  assert.equal(channel.streams.at(-1).method, 'save');
  assert.equal(channel.text(), 'new ✓ text');
  assert.equal(ws.active().dirty, false);
  assert.equal(channel.last('title')[1], 'notes.md — Vyr Editor');
});

test('save writes back the file\'s byte order mark and line breaks', async () => {
  const { channel, ws, c } = await started({ answer: (m, v) => (m === 'save' ? { id: v.id, recent: [] } : null) });
  await openFromHost(channel, 1, 'w.txt', '\ufeffone\r\ntwo\r\n');
  const doc = ws.active();
  assert.equal(doc.state.doc.lines, 3);
  assert.equal(ws.snapshot()[0].text, 'one\r\ntwo\r\n');
  c.edit('one\r\ntwo\r\nthree');
  assert.equal(await c.save(doc), true);
  assert.equal(channel.text(), '\ufeffone\r\ntwo\r\nthree');
});

test('save: new documents and save as go through the dialog with a safe name', async () => {
  let nextId = 5;
  const { channel, ws, c } = await started({
    answer: (m, v) => (m === 'save' ? { id: nextId++, name: v.name === 'Untitled.txt' ? 'kept.py' : v.name, recent: ['/x/kept.py'] } : null),
  });
  const doc = ws.active();
  c.edit('print(1)');
  assert.equal(await c.save(doc), true);
  assert.deepEqual(channel.last('save')[1], { name: 'Untitled.txt' });
  assert.deepEqual([doc.hostId, doc.name, doc.path, doc.language, doc.dirty], [5, 'kept.py', '/x/kept.py', 'python', false]);
  assert.equal(await c.save(doc, true), true);
  assert.deepEqual(channel.last('save')[1], { id: 5, copy: true, name: 'kept.py' });
  assert.equal(doc.hostId, 6);
});

test('suggested names never carry what the host refuses', () => {
  const cases = [['notes.md', 'notes.md'], ['Untitled', 'Untitled.txt'], ['a/b\\c.rs', 'c.rs'], ['..', 'untitled.txt'],
    ['.', 'untitled.txt'], ['', 'untitled.txt'], ['nul\u0000.txt', 'nul.txt'], ['dir/', 'dir.txt']];
  for (const [name, want] of cases) assert.equal(suggestedName(name), want, name);
});

test('save failures keep the document unsaved and say why', async () => {
  const cases = [
    ['Conflict', `${LABELS.conflict} a.txt`], ['Save', `${LABELS.save_error} a.txt`], ['Timeout', `${LABELS.save_error} a.txt`],
  ];
  for (const [error, notice] of cases) {
    const { channel, ws, c, screen } = await started({ answer: (m) => { if (m === 'save') throw new Error(error); return null; } });
    await openFromHost(channel, 1, 'a.txt', 'a');
    c.edit('b');
    assert.equal(await c.save(ws.active()), false);
    assert.equal(ws.active().dirty, true);
    assert.deepEqual(screen.notices.at(-1), [notice, 'error'], error);
  }
  const cancelled = await started({ answer: () => null });
  cancelled.c.edit('x');
  assert.equal(await cancelled.c.save(cancelled.ws.active()), false);
  assert.equal(cancelled.ws.active().dirty, true);
  assert.equal(cancelled.screen.notices.length, 0, 'a cancelled dialog is not an error');
});

test('saves run one after the other, each with its own upload', async () => {
  const order = [];
  let release;
  const gate = new Promise((r) => { release = r; });
  const { channel, ws, c } = await started({
    answer: async (m, v) => {
      if (m.startsWith('$bytes')) order.push(`upload ${new TextDecoder().decode(v)}`);
      if (m === 'save') { order.push(`save ${v.id}`); if (v.id === 1) await gate; return { id: v.id, recent: [] }; }
      return null;
    },
  });
  await openFromHost(channel, 1, 'a.txt', 'a');
  await openFromHost(channel, 2, 'b.txt', 'b');
  const [a, b] = ws.docs;
  const first = c.save(a);
  const second = c.save(b);
  await settle();
  assert.deepEqual(order, ['upload a', 'save 1']);
  release();
  assert.deepEqual(await Promise.all([first, second]), [true, true]);
  assert.deepEqual(order, ['upload a', 'save 1', 'upload b', 'save 2']);
});

test('a text over the save limit is refused before any upload', async () => {
  const { channel, ws, c, screen } = await started();
  const doc = ws.active();
  doc.state = makeState('x'.repeat(33554433));
  assert.equal(await c.save(doc), false);
  assert.equal(channel.streams.length, 0);
  assert.deepEqual(screen.notices.at(-1), [LABELS.save_limit, 'error']);
});

test('closing asks about unsaved changes and tells the host to forget the file', async () => {
  const { channel, ws, c, screen } = await started({ answer: (m, v) => (m === 'save' ? { id: v.id, recent: [] } : null) });
  await openFromHost(channel, 1, 'a.txt', 'a');
  c.edit('changed');
  screen.answers.push('cancel');
  assert.equal(await c.close(ws.active().id), false);
  assert.equal(ws.docs.length, 1);
  assert.equal(screen.asked.at(-1).message, LABELS.confirm_close);
  screen.answers.push('discard');
  assert.equal(await c.close(ws.active().id), true);
  assert.deepEqual(channel.last('forget')[1], 1);
  assert.deepEqual(ws.docs.map((d) => [d.name, d.placeholder]), [['Untitled', true]], 'an empty tab stays');
});

test('reopen brings back a closed tab with its text and history', async () => {
  const { ws, c, screen } = await started();
  c.edit('draft');
  screen.answers.push('discard');
  await c.close(ws.active().id);
  assert.equal(await c.reopen(), true);
  const doc = ws.docs.find((d) => d.name === 'Untitled');
  assert.equal(doc.state.doc.toString(), 'draft');
  assert.equal(doc.dirty, true);
  screen.undo();
  assert.equal(ws.active().state.doc.toString(), '', 'undo history came back too');
  assert.equal(await c.reopen(), false, 'nothing more to reopen');
});

test('reopening a closed file reads it again through the recent list', async () => {
  const { channel, ws, c } = await started({ answer: () => null });
  await openFromHost(channel, 1, 'a.txt', 'a', ['/d/a.txt']);
  await c.close(ws.active().id);
  assert.equal(await c.reopen(), true);
  assert.deepEqual(channel.last('recent')[1], 0);
});

test('quit answers true only when nothing unsaved would be lost', async () => {
  const cases = [
    { what: 'clean', dirty: false, choice: null, want: true },
    { what: 'cancel', dirty: true, choice: 'cancel', want: false },
    { what: 'discard', dirty: true, choice: 'discard', want: true },
    { what: 'save ok', dirty: true, choice: 'save', save: { id: 1, recent: [] }, want: true },
    { what: 'save fails', dirty: true, choice: 'save', save: new Error('Save'), want: false },
    { what: 'save cancelled', dirty: true, choice: 'save', save: null, want: false },
  ];
  for (const k of cases) {
    const { channel, c, screen } = await started({
      answer: (m) => { if (m === 'save') { if (k.save instanceof Error) throw k.save; return k.save; } return null; },
    });
    await openFromHost(channel, 1, 'a.txt', 'a');
    if (k.dirty) c.edit('changed');
    if (k.choice) screen.answers.push(k.choice);
    assert.equal(await channel.call('quit', null), k.want, k.what);
    assert.equal(screen.asked.length, k.dirty ? 1 : 0, k.what);
  }
});

test('two quit calls share one question', async () => {
  const { channel, c, screen } = await started();
  c.edit('x');
  screen.answers.push('discard');
  const [a, b] = await Promise.all([channel.call('quit', null), channel.call('quit', null)]);
  assert.deepEqual([a, b, screen.asked.length], [true, true, 1]);
});

test('unsaved text is uploaded as recovery after edits and cleared after a discard', async () => {
  const { channel, c, timers, screen } = await started();
  c.edit('first');
  c.edit('second');
  assert.equal(timers.pending.size, 1, 'edits share one pending upload');
  await timers.runAll();
  const rec = channel.streams.filter((s) => s.method === 'recovery');
  assert.equal(rec.length, 1);
  assert.deepEqual(JSON.parse(channel.text()), { active: 0, documents: [{ name: 'Untitled', text: 'second' }], v: 3 });
  screen.answers.push('discard');
  assert.equal(await channel.call('quit', null), true);
  assert.equal(channel.streams.at(-1).method, 'recovery');
  assert.equal(channel.streams.at(-1).bytes.length, 0, 'the stored text is cleared');
});

test('nothing is uploaded for recovery while nothing was ever stored', async () => {
  const { channel, c, timers } = await started();
  await c.uploadRecovery(false);
  assert.equal(await channel.call('quit', null), true);
  assert.equal(channel.streams.length, 0);
  c.edit('x');
  c.edit('');
  await timers.runAll();
  assert.equal(channel.streams.length, 0);
});

test('too much unsaved text for recovery is named once', async () => {
  const { c, timers, screen, ws } = await started();
  ws.active().state = makeState('');
  c.edit('y'.repeat(300000));
  await timers.runAll();
  c.edit('z'.repeat(300000));
  await timers.runAll();
  assert.deepEqual(screen.notices.filter((n) => n[0].startsWith(LABELS.restore_error)),
    [[`${LABELS.restore_error} Untitled`, 'error']]);
});

test('a key press and the host menu call of one shortcut run the command once', async () => {
  let t = 1000;
  const { channel, c, screen } = await started({ now: () => t });
  c.command('find', 'key');
  await channel.call('command', 'find');
  assert.equal(screen.found, 1);
  t += 1000;
  await channel.call('command', 'find');
  c.command('find', 'host');
  assert.equal(screen.found, 3, 'two host calls are two presses');
  await assert.rejects(channel.call('command', 'explode'), /Invalid/);
});

test('commands reach their actions', async () => {
  const { channel, ws, c, screen } = await started();
  await channel.call('command', 'new_doc');
  assert.equal(ws.docs.length, 2);
  await channel.call('command', 'settings');
  assert.equal(screen.settingsOpen, true);
  const before = c.settings.sidebar;
  await channel.call('command', 'sidebar');
  assert.equal(c.settings.sidebar, !before);
  assert.equal(channel.last('settings')[1].sidebar, !before);
});

test('automation edits are undoable and mark the document unsaved', async () => {
  const { c, ws, screen } = await started({ settings: null });
  c.edit('replaced');
  assert.deepEqual(ws.snapshot()[0], { id: ws.activeId, name: 'Blue Hour.md', text: 'replaced', dirty: true, path: null });
  screen.undo();
  assert.equal(ws.active().state.doc.toString(), EXAMPLES[0].text);
  assert.equal(ws.active().dirty, false);
});

// The host's side of opening a file it knows, by the key it keeps it under
// ("restore") or by its place in the recent list: a file already open is only
// brought forward; any other is read anew (from `files`, which a test may
// change as the disk would), streamed, and announced with "open". A file that
// is gone is named with its reason, and the request answers "Open".
function fakeHost(files, kept = {}) {
  const host = { channel: null, files, kept, recent: [], open: new Map(), next: 0, read: [] };
  const keyOf = (path) => {
    const found = Object.entries(host.kept).find(([, p]) => p === path);
    if (found) return Number(found[0]);
    const key = Math.max(0, ...Object.keys(host.kept).map(Number)) + 1;
    host.kept[key] = path;
    return key;
  };
  host.openPath = async (path) => {
    if (host.open.has(path)) { await host.channel.call('activate', host.open.get(path)); return null; }
    const name = path.slice(path.lastIndexOf('/') + 1);
    if (!(path in host.files)) {
      await host.channel.call('error', { key: 'open_error', name, path, reason: 'not_found' });
      throw new Error('Open');
    }
    const id = ++host.next;
    host.open.set(path, id);
    host.read.push(path);
    host.recent = [path, ...host.recent.filter((p) => p !== path)];
    await host.channel.push(`open${id}`, host.files[path]);
    await host.channel.call('open', { id, name, recent: host.recent, file: keyOf(path) });
    return null;
  };
  host.answer = async (m, v) => {
    if (m === 'save') return { id: v.id, recent: host.recent };
    if (m === 'forget') { for (const [p, id] of host.open) if (id === v) host.open.delete(p); return null; }
    if (m === 'restore') { if (!(v in host.kept)) throw new Error('Open'); return host.openPath(host.kept[v]); }
    if (m === 'recent') { if (!(v < host.recent.length)) throw new Error('Open'); return host.openPath(host.recent[v]); }
    return null;
  };
  return host;
}

// A page started against `host`.
async function startedWith(host) {
  const page = await started({ answer: (m, v) => host.answer(m, v) });
  host.channel = page.channel;
  return page;
}

test('a new channel in the same page opens its files through the host again, by key', async () => {
  const { channel, c, ws } = await started();
  await openFromHost(channel, 1, 'a.txt', 'a', ['/docs/a.txt'], 7);
  c.edit('b');
  const host = fakeHost({ '/docs/a.txt': 'a' }, { 7: '/docs/a.txt' });
  const next = new FakeChannel(host.answer);
  host.channel = next;
  c.attach(next);
  await next.call('start', {});
  await settle();
  assert.deepEqual(ws.docs.map((d) => [d.name, d.hostId, d.state.sliceDoc(), d.dirty]), [['a.txt', 1, 'b', true]],
    'no examples or extra tab, the unsaved text kept over the file');
  assert.deepEqual(next.calls.filter((x) => ['open', 'restore'].includes(x[0])).map((x) => x.slice(0, 2)), [['restore', 7]],
    'the page names the file by the host\'s key, never by a path');
  await next.push('recovery', JSON.stringify({ active: 0, documents: [{ name: 'old', text: 'old' }], v: 3 }));
  assert.deepEqual(ws.docs.map((d) => d.name), ['a.txt'], 'the stored recovery is older than what the page holds');
  await c.save(ws.docs[0]);
  assert.deepEqual(next.last('save')[1], { id: 1 }, 'saved to its file, not through the dialog');
});

// After a crash: every document of a file comes back through the host by its
// key, an unsaved one with its text laid over the file, in their order, each
// with the language picked for it.
test('recovery opens each file again by its key and lays unsaved text over it', async () => {
  const host = fakeHost({ '/d/clean.md': '# clean\n', '/d/edited.txt': 'on disk' },
    { 1: '/d/clean.md', 2: '/d/edited.txt', 3: '/d/gone.txt', 4: '/d/kept.txt' });
  const { channel, ws, screen, c } = await startedWith(host);
  const payload = JSON.stringify({ active: 1, v: 3, documents: [
    { name: 'clean.md', file: 1 },
    { name: 'edited.txt', file: 2, text: 'mine\r\nsecond', language: 'python' },
    { name: 'gone.txt', file: 3 },
    { name: 'kept.txt', file: 4, text: 'still mine' },
    { name: 'Untitled', text: 'loose', language: 'sql' },
    { name: 'twice.md', file: 1 },
    { name: 'Untitled 2', text: 'odd', language: 'no such language' },
    { name: 'sneaky', path: '/etc/passwd', file: 'x' },
  ] });
  await channel.push('recovery', payload);
  await settle();
  assert.deepEqual(channel.calls.filter((x) => ['open', 'restore', 'recent'].includes(x[0])).map((x) => x.slice(0, 2)),
    [['restore', 1], ['restore', 2], ['restore', 3], ['restore', 4]], 'one after the other, in tab order, once per file');
  assert.deepEqual(ws.docs.map((d) => [d.name, d.hostId, d.path, d.state.sliceDoc(), d.dirty, d.language]), [
    ['clean.md', 1, '/d/clean.md', '# clean\n', false, 'markdown'],
    ['edited.txt', 2, '/d/edited.txt', 'mine\r\nsecond', true, 'python'],
    ['kept.txt', null, null, 'still mine', true, 'plain'],
    ['Untitled', null, null, 'loose', true, 'sql'],
    ['Untitled 2', null, null, 'odd', true, 'plain'],
  ], 'a file that is gone leaves its tab only when nothing unsaved was in it');
  assert.equal(ws.active().name, 'edited.txt');
  assert.deepEqual(screen.notices.filter((n) => n[1] === 'error'), [
    [`${LABELS.open_error} gone.txt: ${LABELS.not_found}`, 'error'],
    [`${LABELS.open_error} kept.txt: ${LABELS.not_found}`, 'error'],
  ], 'each said once, with the reason the host gave');
  const edited = ws.active();
  c.edit('on disk');
  assert.equal(edited.dirty, false, 'the file\'s own text counts as saved');
  c.edit('mine again');
  await c.save(edited);
  assert.deepEqual(channel.last('save')[1], { id: 2 }, 'saved to its file by the host\'s new id');
  // The next recovery text names the files by key and keeps the picked languages.
  await c.uploadRecovery(false);
  assert.deepEqual(JSON.parse(channel.text()).documents.map((d) => [d.name, d.file, d.language, d.path]), [
    ['clean.md', 1, undefined, undefined], ['edited.txt', 2, 'python', undefined], ['kept.txt', undefined, undefined, undefined],
    ['Untitled', undefined, 'sql', undefined], ['Untitled 2', undefined, undefined, undefined],
  ]);
});

// The same file from the command line and from the recovery, whichever the
// host takes first: one tab, with the file's text.
test('a file handed over while its recovered tab waits opens once, in that tab', async () => {
  for (const first of ['command line', 'restore']) {
    const host = fakeHost({ '/d/query.sql': 'SELECT 1;\n' }, { 5: '/d/query.sql' });
    const restore = host.answer;
    let release;
    const held = new Promise((r) => { release = r; });
    host.answer = async (m, v) => {
      if (m === 'restore' && first === 'command line') await held;
      return restore(m, v);
    };
    const { channel, ws, c } = await startedWith(host);
    await channel.push('recovery', JSON.stringify({ active: 0, v: 3, documents: [{ name: 'query.sql', file: 5 }, { name: 'b', text: 'b' }] }));
    if (first === 'command line') {
      await host.openPath('/d/query.sql');
      release();
    } else {
      await settle();
      await host.openPath('/d/query.sql');
    }
    await settle();
    assert.deepEqual(ws.docs.map((d) => [d.name, d.hostId, d.state.sliceDoc(), d.dirty]),
      [['query.sql', 1, 'SELECT 1;\n', false], ['b', null, 'b', true]], first);
    assert.deepEqual(host.read, ['/d/query.sql'], `${first}: read once`);
    c.edit('typed');
    assert.equal(await c.save(ws.docs[0]), true);
    assert.deepEqual(channel.last('save')[1], { id: 1 }, `${first}: saved to its file, no dialog`);
  }
});

// A big recovered file: its progress shows in place of the empty tab, at once,
// and the document takes the tab's place and stays the active one.
test('a recovered file that takes a while shows its progress where its tab was', async () => {
  let arrived;
  const restored = new Promise((r) => { arrived = r; });
  const { channel, ws, screen } = await started({ answer: (m) => (m === 'restore' ? restored : null) });
  await channel.push('recovery', JSON.stringify({ active: 1, v: 3, documents: [
    { name: 'a', text: 'a' }, { name: 'big.log', file: 9 }, { name: 'c', text: 'c' }] }));
  assert.deepEqual(channel.last('restore').slice(0, 2), ['restore', 9]);
  assert.equal(ws.active().name, 'big.log');
  await channel.call('opening', { id: 1, name: 'big.log', size: 4, file: 9 });
  assert.deepEqual(screen.arriving, [{ id: 1, name: 'big.log', size: 4 }], 'shown without the usual delay');
  assert.deepEqual(ws.docs.map((d) => d.name), ['a', 'c'], 'no empty tab beside the progress');
  await openFromHost(channel, 1, 'big.log', 'line', ['/d/big.log'], 9);
  arrived(null);
  await settle();
  assert.deepEqual(screen.arriving, []);
  assert.deepEqual(ws.docs.map((d) => [d.name, d.state.sliceDoc(), d.hostId]), [['a', 'a', null], ['big.log', 'line', 1], ['c', 'c', null]]);
  assert.equal(ws.active().name, 'big.log');
});

// Changed on disk: Revert and Reopen read the file anew through the host.
test('revert and reopen show the file as it is on disk now', async () => {
  const host = fakeHost({ '/d/a.txt': 'one\n' });
  const { channel, ws, screen, c } = await startedWith(host);
  await c.command('open');
  await host.openPath('/d/a.txt');
  const doc = ws.active();
  c.edit('mine\n');
  host.files['/d/a.txt'] = 'theirs\r\n';
  screen.answers.push('restore');
  assert.equal(await c.revert(doc), true);
  assert.deepEqual(channel.calls.filter((x) => ['forget', 'recent'].includes(x[0])).map((x) => x.slice(0, 2)),
    [['forget', 1], ['recent', 0]], 'forgotten first, so that the host reads the file again');
  assert.deepEqual([ws.docs.length, doc.state.sliceDoc(), doc.dirty, doc.hostId, doc.format.lineBreak], [1, 'theirs\r\n', false, 2, 'crlf']);
  screen.undo();
  assert.deepEqual([doc.state.doc.toString(), doc.dirty], ['mine\n', true], 'an undo brings the edits back');

  // Closed clean, changed on disk, reopened: the disk's text, even with the recent list cleared.
  screen.redo();
  await c.close(doc.id);
  host.files['/d/a.txt'] = 'third\n';
  ws.setRecent([]);
  assert.equal(await c.reopen(), true);
  assert.deepEqual(channel.last('restore').slice(0, 2), ['restore', 1]);
  assert.deepEqual(ws.docs.map((d) => [d.state.sliceDoc(), d.dirty, d.hostId]), [['third\n', false, 3]]);

  // Closed with unsaved text: it comes back over the file read anew, and saves there.
  c.edit('unsaved\n');
  screen.answers.push('discard');
  await c.close(ws.active().id);
  host.files['/d/a.txt'] = 'fourth\n';
  assert.equal(await c.reopen(), true);
  const back = ws.active();
  assert.deepEqual([back.state.sliceDoc(), back.dirty, back.hostId, back.saved.toString()], ['unsaved\n', true, 4, 'fourth\n']);
  assert.equal(await c.save(back), true);
  assert.deepEqual(channel.last('save')[1], { id: 4 });
});

test('a revert whose file is gone keeps the edits and leaves the document to Save as', async () => {
  const host = fakeHost({ '/d/a.txt': 'one\n' });
  const { screen, ws, c } = await startedWith(host);
  await host.openPath('/d/a.txt');
  const doc = ws.active();
  c.edit('mine\n');
  delete host.files['/d/a.txt'];
  screen.answers.push('restore');
  assert.equal(await c.revert(doc), false);
  assert.deepEqual([doc.state.sliceDoc(), doc.dirty, doc.hostId, doc.file], ['mine\n', true, null, null]);
  assert.deepEqual(screen.notices.at(-1), [`${LABELS.open_error} a.txt: ${LABELS.not_found}`, 'error']);
});

test('a recovery text the page cannot read is refused, and nothing is restored', async () => {
  const { channel, ws } = await started();
  for (const text of ['{"v":1,', '{"v":7,"documents":[]}', '[]']) {
    await assert.rejects(channel.push('recovery', text), /Unreadable/, text);
  }
  assert.deepEqual(ws.docs.map((d) => d.placeholder), [true]);
});

test('the host names the file and the reason; the request that asked says nothing more', async () => {
  const host = fakeHost({});
  const { channel, screen, c, ws } = await started({ answer: async (m, v) => {
    if (m === 'recent') { await channel.call('error', { key: 'open_error', name: 'x.bin', path: '/d/x.bin', reason: 'not_utf8' }); throw new Error('Open'); }
    return host.answer(m, v);
  } });
  host.channel = channel;
  ws.setRecent(['/d/x.bin', '/d/y.txt']);
  screen.notices.length = 0;
  assert.equal(await c.openRecent(0), false);
  assert.deepEqual(screen.notices, [[`${LABELS.open_error} x.bin: ${LABELS.not_utf8}`, 'error']]);
  await channel.call('error', { key: 'save_error', name: 'ro.txt', path: '/d/ro.txt', reason: 'permission_denied' });
  assert.deepEqual(screen.notices.at(-1), [`${LABELS.save_error} ro.txt: ${LABELS.permission_denied}`, 'error']);
  await channel.call('error', { key: 'open_error', name: 'z', path: '/z', reason: 'no such reason' });
  assert.deepEqual(screen.notices.at(-1), [`${LABELS.open_error} z`, 'error'], 'a reason the page does not know is left out');
});
