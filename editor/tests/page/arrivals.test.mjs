import { test } from 'node:test';
import assert from 'node:assert/strict';
import { PROGRESS_DELAY, STALL_TIMEOUT } from '../../workspace/src/arrivals.js';
import { CHUNK, openFromHost, settle, started } from './fakes.mjs';

// The host's side of a long open: "opening", then the stream chunk by chunk,
// with `between(sent)` after each chunk, then "open".
async function slowOpen(channel, { id, name, text, between = async () => {} }) {
  const bytes = new TextEncoder().encode(text);
  await channel.call('opening', { id, name, size: bytes.length });
  const stream = 900 + id;
  for (let offset = 0; offset < bytes.length; offset += CHUNK) {
    const slice = bytes.subarray(offset, Math.min(offset + CHUNK, bytes.length));
    await channel.onbytes(`open${id}`, slice, { stream, offset, end: false });
    await between(offset + slice.length);
  }
  await channel.onbytes(`open${id}`, new Uint8Array(0), { stream, offset: bytes.length, end: true });
  return channel.call('open', { id, name, recent: [`/logs/${name}`] });
}

test('a slow open shows its tab with the bytes received, then the document in its place', async () => {
  const { channel, screen, timers, ws } = await started();
  const text = 'a line of the log\n'.repeat(5000);  // four chunks
  const before = ws.active().name;
  let shownAt = null;
  await slowOpen(channel, {
    id: 4, name: 'big.log', text,
    between: async (sent) => {
      if (shownAt !== null) return;
      // The moment passes while the first chunk is in.
      await timers.run(PROGRESS_DELAY);
      shownAt = sent;
      assert.deepEqual(screen.arriving, [{ id: 4, name: 'big.log', size: text.length }]);
      assert.equal(ws.active().name, before, 'the text area keeps its document meanwhile');
    },
  });
  assert.equal(shownAt, CHUNK);
  assert.deepEqual(screen.bars, [[4, 2 * CHUNK], [4, 3 * CHUNK], [4, text.length]]);
  assert.deepEqual(screen.arriving, [], 'the tab gives way to the document');
  assert.equal(ws.active().name, 'big.log');
  assert.equal(ws.active().state.doc.toString(), text);
  const waiting = [...timers.pending.values()].filter((t) => t.ms === PROGRESS_DELAY || t.ms === STALL_TIMEOUT);
  assert.deepEqual(waiting, [], 'nothing of the tab is left waiting');
});

test('an open done within the moment never shows its tab', async () => {
  const { channel, screen, timers, ws } = await started();
  await slowOpen(channel, { id: 1, name: 'quick.log', text: 'x'.repeat(3 * CHUNK) });
  await timers.run(PROGRESS_DELAY);
  assert.deepEqual(screen.arriving, []);
  assert.deepEqual(screen.bars, []);
  assert.equal(ws.active().name, 'quick.log');
  // Files the host does not announce open as before.
  await openFromHost(channel, 2, 'small.txt', 'small');
  assert.equal(ws.active().name, 'small.txt');
});

test('the tab goes when its stream fails, stops coming or the connection changes', async () => {
  const cases = [
    ['a chunk out of order', async ({ channel }) => {
      await assert.rejects(async () => channel.onbytes('open1', new Uint8Array(8), { stream: 7, offset: 99, end: false }), /Invalid/);
    }],
    // The first period saw the chunk; the next one sees nothing.
    ['no bytes for the stall time', async ({ timers }) => { await timers.run(STALL_TIMEOUT); await timers.run(STALL_TIMEOUT); }],
    ['a new connection', async ({ c, channel }) => { c.attach(channel); await settle(); }],
  ];
  for (const [what, end] of cases) {
    const page = await started();
    const { channel, screen, timers } = page;
    await channel.call('opening', { id: 1, name: 'big.log', size: 10 * CHUNK });
    await channel.onbytes('open1', new Uint8Array(CHUNK), { stream: 7, offset: 0, end: false });
    await timers.run(PROGRESS_DELAY);
    assert.equal(screen.arriving.length, 1, what);
    await end(page);
    assert.deepEqual(screen.arriving, [], what);
  }
});

test('a stream that keeps coming keeps its tab past the stall time', async () => {
  const { channel, screen, timers } = await started();
  await channel.call('opening', { id: 1, name: 'big.log', size: 10 * CHUNK });
  await timers.run(PROGRESS_DELAY);
  for (let i = 0; i < 3; i++) {
    await channel.onbytes('open1', new Uint8Array(CHUNK), { stream: 7, offset: i * CHUNK, end: false });
    await timers.run(STALL_TIMEOUT);
    assert.equal(screen.arriving.length, 1, `after chunk ${i + 1}`);
  }
  await timers.run(STALL_TIMEOUT);
  assert.deepEqual(screen.arriving, []);
});

test('an announcement without a usable id, name or size is refused', async () => {
  const { channel, timers } = await started();
  for (const value of [null, { id: 0, name: 'a', size: 1 }, { id: 1, name: 2, size: 1 }, { id: 1, name: 'a', size: -1 },
    { id: 1, name: 'a', size: 1.5 }, { id: 1, name: 'a' }]) {
    await assert.rejects(channel.call('opening', value), /Invalid/, JSON.stringify(value));
  }
  assert.equal(timers.pending.size, 0, 'nothing waits for a refused announcement');
});
