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
  if (options.encoder !== false) win.TextEncoder = TextEncoder;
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
  await assert.rejects(win.vyrChannel.sendStream('bad', ['text']), { name: 'TypeError', message: 'Uint8Array' });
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

test('stream data decodes as atob decodes it, and is refused as atob refuses it', async () => {
  for (const encoder of [true, false]) {
    const win = makeWindow({ encoder });
    install(win, 1);
    const got = [];
    win.vyrChannel.onbytes = (method, bytes) => { got.push(bytes); };
    const random = new Uint8Array(24576);
    for (let i = 0; i < random.length; i++) random[i] = (i * 7919 + (i >> 5)) & 255;
    const latin1 = (bytes) => Array.from(bytes, (b) => String.fromCharCode(b)).join('');
    const cases = ['', btoa('\x00'), btoa('\x01\x02'), btoa('\x01\x02\xff'), btoa('\xfb\xff\xbf\x00'), btoa(latin1(random)),
      'AQI', 'AQ I=', 'AR==', 'AQJ=', 'A*==', 'A===', '=AAA', 'AA=A', 'AAAA\u00e9AAA', '\u0100AAA'];
    // Long texts with one bad character at each place of a lane pair, and near their end.
    const long = btoa(latin1(random.subarray(0, 24574)));
    for (const at of [0, 1, 2, 3, 4097, long.length - 6, long.length - 1]) {
      for (const bad of ['*', '\u00e9', '=', ' ']) cases.push(long.slice(0, at) + bad + long.slice(at + 1));
    }
    let id = 0;
    for (const data of cases) {
      got.length = 0;
      let expected;
      try { expected = { bytes: Array.from(atob(data), (c) => c.charCodeAt(0)) }; } catch (e) { expected = { error: e.message }; }
      pull(win, 1, { id: ++id, kind: 'call', method: '$bytes', value: { data, end: false, method: 'open', offset: 0, stream: 5 } });
      await tick();
      const reply = pull(win, 1);
      if (expected.bytes) {
        assert.deepStrictEqual(reply, { kind: 'reply', id }, data);
        assert.ok(got[0] instanceof Uint8Array, data);
        assert.deepStrictEqual(Array.from(got[0]), expected.bytes, data);
      } else {
        assert.deepStrictEqual(reply, { kind: 'reply', id, value: null, error: expected.error }, data);
      }
    }
  }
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


// ---- the page's context menu, over a small stand-in DOM ----
class FakeElement extends EventTarget {
  constructor(doc, tag) {
    super();
    this.ownerDocument = doc; this.tagName = tag; this.children = []; this.parentNode = null;
    this.attributes = {}; this.style = {}; this.textContent = ''; this.offsetWidth = 100; this.offsetHeight = 50;
  }
  setAttribute(n, v) { this.attributes[n] = String(v); }
  getAttribute(n) { return n in this.attributes ? this.attributes[n] : null; }
  hasAttribute(n) { return n in this.attributes; }
  appendChild(c) { c.parentNode = this; this.children.push(c); return c; }
  removeChild(c) { this.children = this.children.filter((x) => x !== c); c.parentNode = null; return c; }
  contains(o) { for (let n = o; n; n = n.parentNode) if (n === this) return true; return false; }
  closest(sel) {
    const name = sel.replace(/^\[|\]$/g, '');
    for (let n = this; n && n.getAttribute; n = n.parentNode) if (n.hasAttribute(name)) return n;
    return null;
  }
  get isConnected() { for (let n = this; n; n = n.parentNode) if (n === this.ownerDocument.body) return true; return false; }
  focus() { this.ownerDocument.activeElement = this; }
  getBoundingClientRect() { return { left: 5, bottom: 7 }; }
  dispatchEvent(e) {
    // Bubble to the parents and the document, as the real tree does, keeping the first target.
    Object.defineProperty(e, 'target', { value: this, configurable: true });
    const path = [];
    for (let n = this; n; n = n.parentNode) path.push(n);
    if (e.bubbles) path.push(this.ownerDocument);
    for (const n of path) {
      if (e.vyrStopped) break;
      const copy = e;
      EventTarget.prototype.dispatchEvent.call(n, copy);
    }
    return !e.defaultPrevented;
  }
}
function makeDom(win, selectionText = '') {
  const doc = new EventTarget();
  doc.createElement = (tag) => new FakeElement(doc, tag);
  doc.body = new FakeElement(doc, 'body');
  doc.activeElement = doc.body;
  win.document = doc;
  win.innerWidth = 120; win.innerHeight = 80;
  win.getSelection = () => selectionText;
  return doc;
}
function contextMenuEvent(x, y) {
  const e = new Event('contextmenu', { bubbles: true, cancelable: true });
  e.clientX = x; e.clientY = y;
  return e;
}
const MENU = [{ id: 'copy', label: 'Copy', target: null }, { id: 'open', label: 'Open', target: 'link' }];

test('with no menu entries no listeners are installed and the browser menu stays', async () => {
  const win = makeWindow();
  const doc = makeDom(win);
  install(win, 1, []);
  const e = contextMenuEvent(1, 1);
  doc.body.dispatchEvent(e);
  assert.strictEqual(e.defaultPrevented, false);
  assert.strictEqual(doc.body.children.length, 0);
});

test('the menu offers the target key commands and sends the choice with its context', async () => {
  const win = makeWindow();
  const doc = makeDom(win, 'picked');
  install(win, 1, MENU);
  const link = doc.createElement('a');
  link.setAttribute('data-vyr-menu', 'link');
  const inner = doc.createElement('span');
  doc.body.appendChild(link); link.appendChild(inner);
  const e = contextMenuEvent(110, 70);
  inner.dispatchEvent(e);
  assert.strictEqual(e.defaultPrevented, true);
  const popup = doc.body.children.find((c) => c.getAttribute('role') === 'menu');
  assert.ok(popup, 'popup shown');
  assert.match(popup.getAttribute('style'), /z-index:2147483647/);
  assert.deepStrictEqual(popup.children.map((b) => [b.getAttribute('role'), b.textContent, b.tabIndex]),
                         [['menuitem', 'Copy', -1], ['menuitem', 'Open', -1]]);
  assert.strictEqual(popup.style.left, '20px', 'moved left to stay inside the viewport');
  assert.strictEqual(popup.style.top, '30px');
  assert.strictEqual(doc.activeElement, popup.children[0]);
  popup.children[1].dispatchEvent(new Event('click'));
  assert.ok(!doc.body.children.includes(popup), 'closed after the choice');
  const call = pull(win, 1);
  assert.strictEqual(call.method, '$menu');
  assert.deepStrictEqual(call.value, { target: 'link', x: 110, y: 70, selection: 'picked', truncated: false, id: 'open' });
});

test('a target without its own commands gets only the general ones; none at all opens nothing', async () => {
  const win = makeWindow();
  const doc = makeDom(win);
  install(win, 1, [{ id: 'open', label: 'Open', target: 'link' }]);
  const e = contextMenuEvent(1, 1);
  doc.body.dispatchEvent(e);
  assert.strictEqual(e.defaultPrevented, false);
  assert.strictEqual(doc.body.children.length, 0);
});

test('selections are cut to 4,096 units without splitting a surrogate pair', async () => {
  const cases = [
    ['x'.repeat(5000), 4096, true],
    ['x'.repeat(4095) + '\u{1F600}' + 'y', 4095, true],
    ['x'.repeat(4096), 4096, false],
  ];
  for (const [text, length, truncated] of cases) {
    const win = makeWindow();
    const doc = makeDom(win, text);
    install(win, 1, MENU);
    doc.body.dispatchEvent(contextMenuEvent(0, 0));
    const popup = doc.body.children[0];
    popup.children[0].dispatchEvent(new Event('click'));
    const call = pull(win, 1);
    assert.strictEqual(call.value.selection.length, length);
    assert.strictEqual(call.value.truncated, truncated);
  }
});

test('keys move through the menu and Escape closes it, giving the focus back', async () => {
  const win = makeWindow();
  const doc = makeDom(win);
  install(win, 1, MENU.concat([{ id: 'third', label: 'Third', target: null }]));
  const field = doc.createElement('input');
  doc.body.appendChild(field);
  field.focus();
  const key = (k, shift = false) => { const e = new Event('keydown', { bubbles: true, cancelable: true }); e.key = k; e.shiftKey = shift; return e; };
  const open = key('F10', true);
  field.dispatchEvent(open);
  assert.strictEqual(open.defaultPrevented, true);
  const popup = doc.body.children.find((c) => c.getAttribute('role') === 'menu');
  assert.strictEqual(popup.children.length, 2, 'Open is for links only');
  popup.dispatchEvent(key('ArrowUp'));
  assert.strictEqual(doc.activeElement, popup.children[1], 'wraps to the last');
  popup.dispatchEvent(key('Home'));
  assert.strictEqual(doc.activeElement, popup.children[0]);
  popup.dispatchEvent(key('Escape'));
  assert.ok(!doc.body.children.includes(popup));
  assert.strictEqual(doc.activeElement, field);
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
