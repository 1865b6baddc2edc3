// The page against the framework's real channel page script, with a small
// host that pumps packets the way the web view piece does.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { PROGRESS_DELAY } from '../../workspace/src/arrivals.js';
import { Controller } from '../../workspace/src/controller.js';
import { EXAMPLES, FakeScreen, FakeTimers, LABELS, makeState, settle } from './fakes.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const script = path.join(here, '../../../libs/vyr-piece-webview/resources/channel.js');
const EPOCH = 3;
const CHUNK = 24576;

class Host {
  constructor(handler) {
    this.handler = handler;
    this.outbox = [];
    this.pending = new Map();
    this.serial = 0;
    this.uploads = [];
    this.scheduled = false;
    this.window = Object.assign(new EventTarget(), {
      AbortController, atob, btoa, CustomEvent,
      __vyrChannelWake: () => this.wake(),
    });
    const install = new Function('window', `return (${readFileSync(script, 'utf8')})`)(this.window);
    assert.equal(install(EPOCH, [], '__vyrChannelSignal'), true);
    this.channel = this.window.vyrChannel;
  }

  wake() {
    if (this.scheduled) return;
    this.scheduled = true;
    setImmediate(() => { this.scheduled = false; this.pump(); });
  }

  pump() {
    for (;;) {
      const text = this.outbox.shift() ?? '';
      const packet = this.channel.exchange(EPOCH, text);
      if (packet === null) return;
      if (packet.kind) this.receive(packet);
      else if (this.outbox.length === 0) return;
    }
  }

  async receive(p) {
    if (p.kind === 'reply') {
      const done = this.pending.get(p.id);
      this.pending.delete(p.id);
      if (p.error != null) done.reject(new Error(p.error)); else done.resolve(p.value ?? null);
      return;
    }
    if (p.kind !== 'call') return;
    let reply;
    try {
      if (p.method === '$bytes') {
        this.uploads.push({ ...p.value, bytes: Buffer.from(p.value.data, 'base64') });
        reply = { kind: 'reply', id: p.id, value: null };
      } else {
        reply = { kind: 'reply', id: p.id, value: (await this.handler(p.method, p.value)) ?? null };
      }
    } catch (e) {
      reply = { kind: 'reply', id: p.id, value: null, error: e.message };
    }
    this.outbox.push(JSON.stringify(reply));
    this.wake();
  }

  call(method, value) {
    const id = ++this.serial;
    this.outbox.push(JSON.stringify({ kind: 'call', id, method, value }));
    this.wake();
    return new Promise((resolve, reject) => this.pending.set(id, { resolve, reject }));
  }

  async sendBytes(name, bytes) {
    const stream = ++this.serial;
    let offset = 0;
    for (; offset < bytes.length; offset += CHUNK) {
      const data = Buffer.from(bytes.subarray(offset, offset + CHUNK)).toString('base64');
      await this.call('$bytes', { method: name, stream, offset, end: false, data });
    }
    await this.call('$bytes', { method: name, stream, offset: bytes.length, end: true, data: '' });
  }

  uploaded(method) {
    const chunks = this.uploads.filter((u) => u.method === method);
    return { offsets: chunks.map((u) => u.offset), text: Buffer.concat(chunks.map((u) => u.bytes)).toString('utf8') };
  }
}

test('the page speaks the channel: start, open stream, save upload, quit', { skip: !existsSync(script) && 'no channel page script' }, async () => {
  const requests = [];
  const host = new Host((method, value) => {
    requests.push([method, value]);
    if (method === 'save') return { id: value.id, recent: ['/w/notes.md'] };
    return null;
  });
  const screen = new FakeScreen();
  const c = new Controller({ channel: host.channel, ui: screen, labels: LABELS, examples: EXAMPLES, makeState, timers: new FakeTimers() });
  screen.controller = c;
  c.attach(host.channel);

  assert.equal(await host.call('start', null), null);
  await settle();
  assert.deepEqual(requests.map((r) => r[0]).sort(), ['settings', 'title']);

  const text = 'é'.repeat(30000);
  await host.sendBytes('open1', Buffer.from(text));
  await host.call('open', { id: 1, name: 'notes.md', recent: ['/w/notes.md'] });
  const doc = c.workspace.byHostId(1);
  assert.equal(doc.state.doc.toString(), text);

  c.edit(`${text}!`);
  assert.equal(await c.save(doc), true);
  const saved = host.uploaded('save');
  assert.deepEqual(saved.offsets, [0, 24576, 49152, 60001]);
  assert.equal(saved.text, `${text}!`);
  assert.deepEqual(requests.at(-1), ['save', { id: 1 }]);
  assert.equal(doc.dirty, false);

  assert.equal(await host.call('quit', null), true);
  await assert.rejects(host.call('command', 'explode'), /Invalid/);
  await assert.rejects(host.call('frobnicate', 1), /UnknownMethod/);
});

test('a long open announced over the channel shows its tab while the chunks come in', { skip: !existsSync(script) && 'no channel page script' }, async () => {
  const host = new Host(() => null);
  const screen = new FakeScreen();
  const timers = new FakeTimers();
  const c = new Controller({ channel: host.channel, ui: screen, labels: LABELS, examples: EXAMPLES, makeState, timers });
  screen.controller = c;
  c.attach(host.channel);
  await host.call('start', null);
  await settle();

  const bytes = Buffer.from('ligne de journal\n'.repeat(6000));
  assert.equal(await host.call('opening', { id: 1, name: 'journal.log', size: bytes.length }), null);
  const stream = 77;
  for (let offset = 0; offset < bytes.length; offset += CHUNK) {
    const data = Buffer.from(bytes.subarray(offset, offset + CHUNK)).toString('base64');
    await host.call('$bytes', { method: 'open1', stream, offset, end: false, data });
    if (offset === 0) await timers.run(PROGRESS_DELAY);
  }
  assert.deepEqual(screen.arriving, [{ id: 1, name: 'journal.log', size: bytes.length }]);
  assert.equal(screen.bars.at(-1)[1], bytes.length);
  await host.call('$bytes', { method: 'open1', stream, offset: bytes.length, end: true, data: '' });
  await host.call('open', { id: 1, name: 'journal.log', recent: ['/var/journal.log'] });
  assert.deepEqual(screen.arriving, []);
  assert.equal(c.workspace.active().state.doc.toString(), bytes.toString());
});
