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
  assert.deepEqual(JSON.parse(channel.text()), { active: 0, documents: [{ name: 'Untitled', path: null, text: 'second' }], v: 2 });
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

// The host's side of "open" with a path: the file's text streamed, then the
// "open" call, or the reason it did not open and "Open".
function hostOpening(files, ids = { next: 0 }) {
  const host = { channel: null, files };
  host.answer = async (m, v) => {
    if (m === 'save') return { id: v.id, recent: [] };
    if (m !== 'open' || typeof v !== 'string') return null;
    const name = v.slice(v.lastIndexOf('/') + 1);
    if (!(v in host.files)) {
      await host.channel.call('error', { key: 'open_error', name, path: v, reason: 'not_found' });
      throw new Error('Open');
    }
    const id = ++ids.next;
    await host.channel.push(`open${id}`, host.files[v]);
    await host.channel.call('open', { id, name, recent: [v] });
    return null;
  };
  return host;
}

test('a new channel in the same page opens its files through the host again', async () => {
  const { channel, c, ws } = await started();
  await openFromHost(channel, 1, 'a.txt', 'a', ['/docs/a.txt']);
  c.edit('b');
  const host = hostOpening({ '/docs/a.txt': 'a' });
  const next = new FakeChannel(host.answer);
  host.channel = next;
  c.attach(next);
  await next.call('start', {});
  await settle();
  assert.deepEqual(ws.docs.map((d) => [d.name, d.hostId, d.state.sliceDoc(), d.dirty]), [['a.txt', 1, 'b', true]],
    'no examples or extra tab, the unsaved text kept over the file');
  assert.deepEqual(next.calls.filter((x) => x[0] === 'open').map((x) => x[1]), ['/docs/a.txt']);
  await next.push('recovery', JSON.stringify({ active: 0, documents: [{ name: 'old', path: null, text: 'old' }], v: 2 }));
  assert.deepEqual(ws.docs.map((d) => d.name), ['a.txt'], 'the stored recovery is older than what the page holds');
  await c.save(ws.docs[0]);
  assert.deepEqual(next.last('save')[1], { id: 1 }, 'saved to its file, not through the dialog');
});

// After a reload or a crash: every document of a file comes back through the
// host, an unsaved one with its text laid over the file, in their order.
test('recovery opens each file again and lays unsaved text over it', async () => {
  const host = hostOpening({ '/d/clean.md': '# clean\n', '/d/edited.txt': 'on disk' });
  const { channel, ws, screen, c } = await started({ answer: host.answer });
  host.channel = channel;
  const payload = JSON.stringify({ active: 1, v: 2, documents: [
    { name: 'clean.md', path: '/d/clean.md' },
    { name: 'edited.txt', path: '/d/edited.txt', text: 'mine\r\nsecond' },
    { name: 'gone.txt', path: '/d/gone.txt' },
    { name: 'kept.txt', path: '/d/kept.txt', text: 'still mine' },
    { name: 'Untitled', path: null, text: 'loose' },
  ] });
  await channel.push('recovery', payload);
  await settle();
  assert.deepEqual(channel.calls.filter((x) => x[0] === 'open').map((x) => x[1]),
    ['/d/clean.md', '/d/edited.txt', '/d/gone.txt', '/d/kept.txt'], 'one after the other, in tab order');
  assert.deepEqual(ws.docs.map((d) => [d.name, d.hostId, d.path, d.state.sliceDoc(), d.dirty]), [
    ['clean.md', 1, '/d/clean.md', '# clean\n', false],
    ['edited.txt', 2, '/d/edited.txt', 'mine\r\nsecond', true],
    ['kept.txt', null, '/d/kept.txt', 'still mine', true],
    ['Untitled', null, null, 'loose', true],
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
});

test('a recovery text the page cannot read is refused, and nothing is restored', async () => {
  const { channel, ws } = await started();
  for (const text of ['{"v":1,', '{"v":7,"documents":[]}', '[]']) {
    await assert.rejects(channel.push('recovery', text), /Unreadable/, text);
  }
  assert.deepEqual(ws.docs.map((d) => d.placeholder), [true]);
});

test('the host names the file and the reason; the request that asked says nothing more', async () => {
  const host = hostOpening({});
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
