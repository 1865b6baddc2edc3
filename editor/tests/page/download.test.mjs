// A copy of a document as a download: asked for by name, made of the bytes a
// save writes, and the host's word on where it went.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { LABELS, openFromHost, settle, started } from './fakes.mjs';

const labels = {
  ...LABELS, download: 'Download', file_name: 'File name', download_started: 'Download started',
  not_a_folder: 'a file, not a folder', permission_denied: 'permission denied',
};

async function withFile(text) {
  const page = await started({ answer: (method, value) => (method === 'save' ? { id: value.id, recent: [] } : null) });
  page.c.labels = labels;
  await openFromHost(page.channel, 1, 'notes.txt', text, ['/d/notes.txt']);
  return page;
}

test('the palette downloads the document as the bytes a save writes, under the name confirmed', async () => {
  const { c, channel, screen, ws } = await withFile('\ufeffone\r\ntwo\r\n');
  screen.replaceText('one\r\ntwo\r\nthree');
  assert.ok(c.paletteEntries().some((e) => e.name === 'download' && e.label === 'Download'));
  c.command('download', 'palette');
  await settle();
  assert.deepEqual(screen.asked.at(-1), { message: 'Download', label: 'File name', value: 'notes.txt', confirm: 'download' });
  assert.equal(screen.downloads.length, 1);
  assert.equal(screen.downloads[0].name, 'notes.txt');
  assert.equal(ws.active().dirty, true, 'a copy is not a save');

  await c.save(ws.active());
  assert.deepEqual(new TextEncoder().encode(screen.downloads[0].text), channel.streams.at(-1).bytes);
  assert.equal(channel.text(), '\ufeffone\r\ntwo\r\nthree');
});

test('the name asked for decides the download', async () => {
  const cases = [
    { typed: ' report.md ', name: 'report.md' },
    { typed: '', name: 'notes.txt', why: 'an empty name keeps the document\'s' },
    { typed: null, name: null, why: 'cancelled' },
  ];
  for (const { typed, name, why } of cases) {
    const { c, screen } = await withFile('text');
    screen.names = [typed];
    c.command('download', 'palette');
    await settle();
    assert.deepEqual((screen.downloads ?? []).map((d) => d.name), name === null ? [] : [name], why);
  }
});

test('a document closed while its name is asked for is not downloaded', async () => {
  const { c, screen, ws } = await withFile('text');
  let answer;
  screen.askName = () => new Promise((resolve) => { answer = resolve; });
  c.command('download', 'palette');
  await c.close(ws.active().id);
  answer('notes.txt');
  await settle();
  assert.equal(screen.downloads, undefined);
});

test('the host says where a copy went, or why its folder did not take it', async () => {
  const { c, channel, screen } = await withFile('text');
  c.labels = { ...c.labels, download_error: 'Couldn’t save the download in' };
  const head = 'Couldn’t save the download in';
  const cases = [
    [{ ok: true, name: 'notes (1).txt', folder: '/home/me/Downloads/' }, ['Download started: /home/me/Downloads/notes (1).txt', 'info']],
    [{ ok: false, name: 'notes.txt', folder: '/home/me/Downloads/', reason: 'not_a_folder' },
      [`${head} /home/me/Downloads: a file, not a folder`, 'error']],
    [{ ok: false, name: 'notes.txt', folder: '/ro', reason: 'permission_denied' }, [`${head} /ro: permission denied`, 'error']],
    [{ ok: false, name: 'notes.txt', folder: '' }, [`${head} notes.txt`, 'error']],
  ];
  for (const [value, notice] of cases) {
    await channel.call('download', value);
    assert.deepEqual(screen.notices.at(-1), notice, JSON.stringify(value));
  }
  for (const bad of [null, 'notes.txt', { name: 'notes.txt', folder: '/d' }, { ok: true, name: 3, folder: '/d' }])
    await assert.rejects(channel.call('download', bad), /Invalid/, JSON.stringify(bad));
});
