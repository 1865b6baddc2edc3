// Runs the page end of the channel against a fake host under Node.
'use strict';
const fs = require('fs');
const assert = require('assert');

const source = fs.readFileSync(process.argv[2], 'utf8');

function makeWindow(options = {}) {
  const win = new EventTarget();
  win.AbortController = AbortController;
  win.atob = atob;
  win.btoa = btoa;
  win.CustomEvent = CustomEvent;
  win.wakes = 0;
  if (options.message !== false) {
    win.messages = [];
    win.vyrMessage = (name, payload) => { win.wakes++; win.messages.push([name, payload]); return Promise.resolve(null); };
  }
  return win;
}

function install(win, epoch, menu = []) {
  const fn = new Function('window', 'return ' + source)(win);
  return fn(epoch, menu, '__vyrChannelSignal');
}

const tick = () => new Promise((r) => setImmediate(r));

// The host side: exchanges until the page has nothing more, collecting packets.
function pull(win, epoch, text = null) {
  return win.vyrChannel.exchange(epoch, text === null ? null : JSON.stringify(text));
}

const tests = [];
function test(name, fn) { tests.push([name, fn]); }

test('a page without a wake answers false and installs nothing', async () => {
  const win = makeWindow({ message: false });
  assert.strictEqual(install(win, 1), false);
  assert.strictEqual(win.vyrChannel, undefined);
});

test('install answers true, fires vyrchannelready and uses the wake hook first', async () => {
  const win = makeWindow();
  let detail = null;
  win.addEventListener('vyrchannelready', (e) => { detail = e.detail; });
  win.__vyrChannelWake = () => { win.hookWakes = (win.hookWakes || 0) + 1; };
  assert.strictEqual(install(win, 4), true);
  assert.strictEqual(detail, win.vyrChannel);
  assert.strictEqual(win.vyrChannel.generation, 4);
  assert.strictEqual(win.vyrChannel.closed, false);
  for (const m of ['request', 'sendBytes', 'sendStream', 'close', 'exchange']) assert.strictEqual(typeof win.vyrChannel[m], 'function');
  assert.strictEqual(win.vyrChannel.onrequest, null);
  win.vyrChannel.request('a', 1).catch(() => {});
  await tick();
  assert.strictEqual(win.hookWakes, 1);
  assert.strictEqual(win.wakes, 0);
});

test('a page call travels as one packet, wakes once and resolves with the reply value', async () => {
  const win = makeWindow();
  install(win, 1);
  const a = win.vyrChannel.request('echo', { x: 1 });
  const b = win.vyrChannel.request('other', null);
  await tick();
  assert.strictEqual(win.wakes, 1);
  assert.deepStrictEqual(win.messages[0], ['__vyrChannelSignal', '']);
  const first = pull(win, 1);
  assert.deepStrictEqual(first, { kind: 'call', id: 1, method: 'echo', value: { x: 1 } });
  await tick();
  assert.strictEqual(win.wakes, 2, 'more packets queued: wakes again');
  const second = pull(win, 1, { id: 1, kind: 'reply', value: 'ok' });
  assert.strictEqual(second.id, 2);
  assert.strictEqual(await a, 'ok');
  assert.deepStrictEqual(pull(win, 1, { id: 2, kind: 'reply', error: 'Nope' }), {});
  await assert.rejects(b, { message: 'Nope' });
});

test('limits: the 17th pending call and a packet over 65,536 bytes are refused', async () => {
  const win = makeWindow();
  install(win, 1);
  const calls = [];
  for (let i = 0; i < 16; i++) calls.push(win.vyrChannel.request('m', i, { timeout: 100000 }));
  await assert.rejects(win.vyrChannel.request('m', 17), { message: 'Busy' });
  calls.forEach((c) => c.catch(() => {}));
  win.vyrChannel.close();
  const win2 = makeWindow();
  install(win2, 1);
  const overhead = JSON.stringify({ kind: 'call', id: 1, method: 'm', value: '' }).length;
  const exact = win2.vyrChannel.request('m', 'é'.repeat(0) + 'x'.repeat(65536 - overhead));
  await assert.rejects(win2.vyrChannel.request('m', 'x'.repeat(65536 - overhead + 1)), { message: 'TooLarge' });
  assert.strictEqual(JSON.stringify(pull(win2, 1)).length, 65536);
  exact.catch(() => {});
});

test('a call timed out before any exchange leaves the queue and sends no cancel', async () => {
  const win = makeWindow();
  install(win, 1);
  await assert.rejects(win.vyrChannel.request('slow', null, { timeout: 5 }), { message: 'Timeout' });
  assert.deepStrictEqual(pull(win, 1), {});
});

test('a call aborted after an exchange took it sends exactly one cancel', async () => {
  const win = makeWindow();
  install(win, 1);
  const ctl = new AbortController();
  const p = win.vyrChannel.request('slow', null, { signal: ctl.signal });
  assert.strictEqual(pull(win, 1).kind, 'call');
  ctl.abort();
  await assert.rejects(p, { message: 'Cancelled' });
  assert.deepStrictEqual(pull(win, 1), { kind: 'cancel', id: 1 });
  assert.deepStrictEqual(pull(win, 1), {});
  const done = new AbortController();
  done.abort();
  await assert.rejects(win.vyrChannel.request('x', null, { signal: done.signal }), { message: 'Cancelled' });
});

test('a stale epoch answers null and keeps the wake flag', async () => {
  const win = makeWindow();
  install(win, 3);
  win.vyrChannel.request('a', 1).catch(() => {});
  await tick();
  assert.strictEqual(win.wakes, 1);
  assert.strictEqual(pull(win, 2), null);
  win.vyrChannel.request('b', 2).catch(() => {});
  await tick();
  assert.strictEqual(win.wakes, 1, 'still signalled: no second wake');
});

test('host calls reach onrequest; undefined answers carry no value; errors carry their message', async () => {
  const win = makeWindow();
  install(win, 1);
  assert.deepStrictEqual(pull(win, 1, { id: 7, kind: 'call', method: 'none', value: 1 }), {});
  await tick();
  assert.deepStrictEqual(pull(win, 1), { kind: 'reply', id: 7, value: null, error: 'Unhandled' });
  const seen = [];
  win.vyrChannel.onrequest = (method, value, signal) => {
    seen.push([method, value, signal instanceof AbortSignal]);
    if (method === 'undef') return undefined;
    if (method === 'throw') throw new Error('bad');
    if (method === 'throwText') return Promise.reject('plain');
    return Promise.resolve({ got: value });
  };
  pull(win, 1, { id: 8, kind: 'call', method: 'echo', value: 2 });
  await tick();
  assert.deepStrictEqual(pull(win, 1), { kind: 'reply', id: 8, value: { got: 2 } });
  pull(win, 1, { id: 9, kind: 'call', method: 'undef' });
  await tick();
  assert.deepStrictEqual(pull(win, 1), { kind: 'reply', id: 9 });
  pull(win, 1, { id: 10, kind: 'call', method: 'throw' });
  await tick();
  assert.deepStrictEqual(pull(win, 1), { kind: 'reply', id: 10, value: null, error: 'bad' });
  pull(win, 1, { id: 11, kind: 'call', method: 'throwText' });
  await tick();
  assert.deepStrictEqual(pull(win, 1), { kind: 'reply', id: 11, value: null, error: 'plain' });
  assert.deepStrictEqual(seen[0], ['echo', 2, true]);
});

test('the 17th running host call is answered Busy and the channel stays up', async () => {
  const win = makeWindow();
  install(win, 1);
  win.vyrChannel.onrequest = () => new Promise(() => {});
  for (let i = 1; i <= 16; i++) pull(win, 1, { id: i, kind: 'call', method: 'hang', value: null });
  await tick();
  assert.deepStrictEqual(pull(win, 1, { id: 17, kind: 'call', method: 'hang', value: null }),
                         { kind: 'reply', id: 17, error: 'Busy' });
  assert.strictEqual(win.vyrChannel.closed, false);
});

test('a host call cancelled while running sends nothing when it finishes', async () => {
  const win = makeWindow();
  install(win, 1);
  let finish, aborted = false;
  win.vyrChannel.onrequest = (m, v, signal) => {
    signal.addEventListener('abort', () => { aborted = true; });
    return new Promise((r) => { finish = r; });
  };
  pull(win, 1, { id: 1, kind: 'call', method: 'x', value: null });
  await tick();
  pull(win, 1, { id: 1, kind: 'cancel' });
  assert.strictEqual(aborted, true);
  finish(5);
  await tick();
  assert.deepStrictEqual(pull(win, 1), {});
});

test('streams: 50,000 bytes go in chunks at 0, 24576, 49152 and end at 50000; empty sends only the end', async () => {
  const win = makeWindow();
  install(win, 1);
  const bytes = new Uint8Array(50000).map((_, i) => i & 255);
  const done = win.vyrChannel.sendBytes('save', bytes);
  const offsets = [];
  let received = [];
  let packet = null;
  for (let guard = 0; guard < 10; guard++) {
    if (packet) assert.deepStrictEqual(pull(win, 1, { id: packet.id, kind: 'reply', value: null }), {});
    await tick();
    packet = pull(win, 1);
    if (!packet || !packet.kind) break;
    const block = packet.value;
    assert.strictEqual(packet.method, '$bytes');
    offsets.push([block.offset, block.end]);
    received.push(...atob(block.data).split('').map((c) => c.charCodeAt(0)));
    assert.strictEqual(block.method, 'save');
    assert.strictEqual(block.stream, 1);
  }
  await done;
  assert.deepStrictEqual(offsets, [[0, false], [24576, false], [49152, false], [50000, true]]);
  assert.deepStrictEqual(Uint8Array.from(received), bytes);
  const empty = win.vyrChannel.sendBytes('e', new Uint8Array(0));
  await tick();
  const end = pull(win, 1);
  assert.deepStrictEqual(end.value, { method: 'e', stream: 6, offset: 0, end: true, data: '' });
  pull(win, 1, { id: end.id, kind: 'reply', value: null });
  await empty;
  await assert.rejects(win.vyrChannel.sendStream('bad', ['text']), TypeError);
});

test('host streams reach onbytes decoded', async () => {
  const win = makeWindow();
  install(win, 1);
  const got = [];
  win.vyrChannel.onbytes = (method, bytes, info) => { got.push([method, Array.from(bytes), info]); };
  pull(win, 1, { id: 1, kind: 'call', method: '$bytes', value: { data: btoa('\x01\x02\xff'), end: false, method: 'open', offset: 0, stream: 5 } });
  await tick();
  assert.deepStrictEqual(got, [['open', [1, 2, 255], { stream: 5, offset: 0, end: false }]]);
  assert.deepStrictEqual(pull(win, 1), { kind: 'reply', id: 1 });
});

test('a second install closes the first, whose pending calls reject Disconnected', async () => {
  const win = makeWindow();
  install(win, 1);
  const old = win.vyrChannel;
  const p = old.request('a', 1);
  install(win, 2);
  await assert.rejects(p, { message: 'Disconnected' });
  assert.strictEqual(old.closed, true);
  assert.strictEqual(old.exchange(1, null), null);
  assert.strictEqual(win.vyrChannel.generation, 2);
  await assert.rejects(old.request('b', 1), { message: 'Disconnected' });
});

test('pagehide closes the channel', async () => {
  const win = makeWindow();
  install(win, 1);
  win.dispatchEvent(new Event('pagehide'));
  assert.strictEqual(win.vyrChannel.closed, true);
  assert.strictEqual(win.vyrChannel.exchange(1, null), null);
});

(async () => {
  let failed = 0;
  for (const [name, fn] of tests) {
    try {
      await fn();
      console.log('ok   ' + name);
    } catch (e) {
      failed++;
      console.log('FAIL ' + name + '\n' + (e && e.stack));
    }
  }
  process.exit(failed ? 1 : 0);
})();
