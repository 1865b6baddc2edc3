// The page's own commands, driven as the palette and keys drive them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openFromHost, settle, started } from './fakes.mjs';

const LF = { bom: false, lineBreak: 'lf' };

// A page with two files from the host and one new document.
async function withFiles(answer) {
  const page = await started({ answer });
  await openFromHost(page.channel, 1, 'a.txt', 'alpha\n', ['/d/a.txt']);
  await openFromHost(page.channel, 2, 'b.md', '# Bee\n', ['/d/b.md', '/d/a.txt']);
  page.c.command('new_doc', 'palette');
  return page;
}

const saveAnswer = (method, value) => (method === 'save' ? { id: value.id ?? 9, name: value.name, recent: [] } : null);

test('save all saves every unsaved document in tab order and goes on past a refusal', async () => {
  const page = await withFiles((method, value) => {
    if (method === 'save' && value.id === 1) throw new Error('Conflict');
    return saveAnswer(method, value);
  });
  const { c, channel, ws, screen } = page;
  for (const d of ws.docs) { ws.activate(d.id); screen.replaceText(`${d.name} changed`); }
  c.command('save_all', 'key');
  await settle();
  assert.deepEqual(channel.calls.filter((x) => x[0] === 'save').map((x) => x[1]),
    [{ id: 1 }, { id: 2 }, { name: 'Untitled.txt' }]);
  assert.deepEqual(ws.docs.map((d) => [d.name, d.dirty]), [['a.txt', true], ['b.md', false], ['Untitled.txt', false]]);
  assert.ok(screen.notices.some(([text]) => text === `${page.c.label('conflict')} a.txt`));
});

test('close all asks once for every unsaved document, then closes every tab', async () => {
  for (const [answer, closed, saves] of [['cancel', false, 0], ['discard', true, 0], ['save', true, 1]]) {
    const { c, channel, ws, screen } = await withFiles(saveAnswer);
    ws.activate(ws.docs[1].id);
    screen.replaceText('# Changed\n');
    screen.answers.push(answer);
    assert.equal(await c.closeAll(), closed, answer);
    assert.equal(screen.asked.length, 1, answer);
    assert.equal(screen.asked[0].detail, 'b.md');
    assert.equal(channel.calls.filter((x) => x[0] === 'save').length, saves, answer);
    if (closed) {
      assert.deepEqual(ws.docs.map((d) => [d.name, d.placeholder]), [['Untitled', true]], answer);
      assert.deepEqual(channel.calls.filter((x) => x[0] === 'forget').map((x) => x[1]).sort(), [1, 2], answer);
      if (answer === 'discard') {
        await c.reopen();
        await c.reopen();
        assert.deepEqual([ws.active().name, ws.active().state.sliceDoc()], ['b.md', '# Changed\n'], 'discarded text can be reopened');
      }
    } else {
      assert.equal(ws.docs.length, 3);
    }
  }
});

test('duplicate makes an unsaved copy named with the copy label, numbered when taken', async () => {
  const { c, ws, screen } = await withFiles(saveAnswer);
  const original = ws.byHostId(1);
  ws.activate(original.id);
  screen.replaceText('alpha edited\n');
  c.command('duplicate_doc', 'palette');
  assert.equal(ws.active().name, 'a copy.txt');
  ws.activate(original.id);
  c.command('duplicate_doc', 'palette');
  assert.deepEqual(ws.docs.map((d) => d.name), ['a.txt', 'a copy 2.txt', 'a copy.txt', 'b.md', 'Untitled']);
  const copy = ws.docs.find((d) => d.name === 'a copy.txt');
  assert.deepEqual([copy.hostId, copy.path, copy.dirty, copy.state.sliceDoc()], [null, null, true, 'alpha edited\n']);
  // The copy saves through the dialog under its own name.
  ws.activate(copy.id);
  c.command('save', 'key');
  await settle();
  assert.deepEqual(c.channel.last('save')[1], { name: 'a copy.txt' });
});

test('revert asks, then goes back to the saved text and line breaks; undo brings the edits back', async () => {
  // The host reads the file again when asked for it by its place in the recent list.
  let page = null;
  page = await withFiles(async (method, value) => {
    if (method !== 'recent') return saveAnswer(method, value);
    await openFromHost(page.channel, 3, 'a.txt', 'alpha\n', ['/d/a.txt', '/d/b.md'], 1);
    return null;
  });
  const { c, ws, screen } = page;
  const doc = ws.byHostId(1);
  ws.activate(doc.id);
  screen.replaceText('mine\n');
  c.setLineBreak('crlf');
  assert.equal(doc.dirty, true);
  assert.ok(c.paletteEntries().some((e) => e.name === 'revert'));
  screen.answers.push('cancel');
  assert.equal(await c.revert(doc), false);
  assert.equal(doc.state.sliceDoc(), 'mine\r\n');
  screen.answers.push('restore');
  assert.equal(await c.revert(doc), true);
  assert.equal(screen.asked.at(-1).message, c.label('confirm_revert'));
  assert.deepEqual(screen.asked.at(-1).choices, ['restore', 'cancel']);
  assert.deepEqual([doc.state.sliceDoc(), doc.format, doc.dirty], ['alpha\n', LF, false]);
  assert.ok(!c.paletteEntries().some((e) => e.name === 'revert'), 'nothing to revert');
  screen.undo();
  assert.equal(doc.state.doc.toString(), 'mine\n');
  // A document never saved has no version to return to.
  ws.activate(ws.docs.at(-1).id);
  screen.replaceText('new text');
  assert.equal(await c.revert(ws.active()), false);
});

test('line breaks and the byte order mark change what the next save writes', async () => {
  const { c, channel, ws } = await withFiles(saveAnswer);
  const doc = ws.byHostId(1);
  ws.activate(doc.id);
  assert.equal(c.setLineBreak('crlf'), true);
  assert.deepEqual([doc.format.lineBreak, doc.dirty], ['crlf', true]);
  assert.equal(c.setEncoding(true), true);
  await c.save(doc);
  assert.equal(channel.text(), '\ufeffalpha\r\n');
  assert.equal(doc.dirty, false, 'saved as shown');
  // Back to what the file holds now: unsaved again, and back to saved when undone.
  c.setEncoding(false);
  assert.equal(doc.dirty, true);
  c.setEncoding(true);
  assert.equal(doc.dirty, false);
  assert.equal(c.setLineBreak('crlf'), false, 'already so');
  assert.equal(c.setLineBreak('mixed'), false, 'not a target');
});

test('a mixed file says so until it is converted', async () => {
  const { c, channel, ws } = await withFiles(saveAnswer);
  await openFromHost(channel, 3, 'm.txt', 'a\r\nb\nc\rd', ['/d/m.txt']);
  const doc = ws.byHostId(3);
  assert.equal(doc.format.lineBreak, 'mixed');
  c.setLineBreak('lf');
  await c.save(doc);
  assert.equal(channel.text(), 'a\nb\nc\nd');
});

test('a language picked for a document stays with it when it is saved under another name', async () => {
  const { c, ws } = await withFiles((method, value) => (method === 'save' ? { id: 7, name: 'notes.txt', recent: ['/d/notes.txt'] } : null));
  const doc = ws.active();
  assert.equal(c.setLanguage('sql'), true);
  assert.equal(doc.language, 'sql');
  assert.equal(c.setLanguage('cobol'), false);
  await c.save(doc);
  assert.deepEqual([doc.name, doc.language], ['notes.txt', 'sql']);
  // Without a choice, the new name decides.
  const md = ws.byHostId(2);
  ws.activate(md.id);
  assert.equal(md.language, 'markdown');
});

test('the palette offers what applies now, labelled from the catalog', async () => {
  const { c, ws } = await withFiles(saveAnswer);
  const names = () => c.paletteEntries().map((e) => e.name);
  ws.activate(ws.byHostId(1).id);
  assert.ok(!names().includes('bold'), 'no Markdown formatting in plain text');
  assert.ok(!names().includes('palette'));
  ws.activate(ws.byHostId(2).id);
  assert.ok(['bold', 'italic', 'link', 'heading', 'code', 'save_all', 'close_all', 'duplicate_doc', 'outline', 'focus',
    'toggle_comment', 'add_cursor', 'single_cursor', 'duplicate_line', 'indent', 'outdent', 'clear_recent']
    .every((n) => names().includes(n)));
  const labels = { ...c.labels, focus: 'Focus mode', exit_focus: 'Exit focus mode' };
  c.labels = labels;
  assert.equal(c.paletteEntries().find((e) => e.name === 'focus').label, 'Focus mode');
  c.command('focus', 'palette');
  assert.equal(c.paletteEntries().find((e) => e.name === 'focus').label, 'Exit focus mode');
  assert.equal(c.ui.focusMode, true);
  c.command('focus', 'key');
  assert.equal(c.ui.focusMode, false);
});

test('editing commands reach the text; the host may send only its own twelve', async () => {
  const { c, ws, screen } = await withFiles(saveAnswer);
  ws.activate(ws.byHostId(2).id);
  c.command('heading', 'palette');
  c.command('duplicate_line', 'key');
  assert.equal(ws.active().state.sliceDoc(), '## Bee\n## Bee\n');
  assert.deepEqual(screen.edits, ['heading', 'duplicate_line']);
  c.command('outline', 'key');
  c.command('palette', 'key');
  assert.deepEqual([screen.outlines, screen.palettes], [1, 1]);
  assert.throws(() => c.command('save_all', 'host'), /Invalid/);
  assert.throws(() => c.command('nonsense', 'key'), /Invalid/);
});

test('an example opens again from the sidebar, or comes forward when open', async () => {
  const { c, ws } = await started({ settings: null });
  const first = ws.docs[0];
  c.close(first.id);
  await settle();
  c.openExample(0);
  assert.equal(ws.active().name, 'Blue Hour.md');
  assert.equal(ws.active().dirty, false);
  const count = ws.docs.length;
  c.openExample(1);
  assert.equal(ws.docs.length, count, 'tide.rs was still open');
  assert.equal(ws.active().name, 'tide.rs');
});

test('same-named documents carry their folder in the title and the closing question', async () => {
  const { c, channel, ws, screen } = await started();
  await openFromHost(channel, 1, 'hello.txt', 'one', ['/home/me/a/hello.txt']);
  await openFromHost(channel, 2, 'hello.txt', 'two', ['/home/me/b/hello.txt', '/home/me/a/hello.txt']);
  await settle();
  assert.equal(channel.last('title')[1], 'hello.txt (b) — Vyr Editor');
  screen.replaceText('changed');
  c.close(ws.active().id);
  await settle();
  assert.equal(screen.asked.at(-1).detail, 'hello.txt (b)');
});
