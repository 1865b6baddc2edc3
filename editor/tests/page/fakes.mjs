// A stand-in for window.vyrChannel and the screen, recording what the page does.
import { EditorState, history, redo, undo } from './cm.mjs';
import { Controller } from '../../workspace/src/controller.js';
import { runEdit } from '../../workspace/src/editing.js';
import { lineBreakExtension } from '../../workspace/src/textformat.js';

export const CHUNK = 24576;

// Like the page's editor: a file's own line separator, and undo history.
export function makeState(text, doc) {
  return EditorState.create({ doc: text, extensions: [history(), lineBreakExtension(doc?.format)] });
}

// `answer(method, value)` decides each reply: a value, a Promise, or a throw.
export class FakeChannel {
  constructor(answer = () => null) {
    this.answer = answer;
    this.calls = [];      // [method, value, options]
    this.streams = [];    // {method, bytes, chunks}
    this.onrequest = null;
    this.onbytes = null;
  }

  async request(method, value, options) {
    this.calls.push([method, structuredClone(value), options]);
    return this.answer(method, value);
  }

  async sendStream(method, source, options) {
    const chunks = [];
    for await (const item of source) {
      if (!(item instanceof Uint8Array)) throw new TypeError('Uint8Array');
      if (item.length > CHUNK) throw new Error(`chunk of ${item.length} bytes`);
      chunks.push(Uint8Array.from(item));
    }
    const size = chunks.reduce((n, c) => n + c.length, 0);
    const bytes = new Uint8Array(size);
    let at = 0;
    for (const c of chunks) { bytes.set(c, at); at += c.length; }
    this.streams.push({ method, bytes, chunks, options });
    const reply = this.answer(`$bytes:${method}`, bytes);
    if (reply instanceof Error) throw reply;
  }

  sendBytes(method, bytes, options) { return this.sendStream(method, [bytes], options); }

  methods() { return this.calls.map((c) => c[0]); }
  last(method) { return this.calls.filter((c) => c[0] === method).at(-1); }
  text(i = -1) { return new TextDecoder('utf-8', { ignoreBOM: true }).decode(this.streams.at(i).bytes); }

  // The host side of a stream: chunks of at most CHUNK bytes, then the end chunk.
  async push(name, text) {
    const bytes = new TextEncoder().encode(text);
    const stream = (this.serial = (this.serial ?? 100) + 1);
    let offset = 0;
    for (; offset < bytes.length; offset += CHUNK) {
      const slice = bytes.subarray(offset, Math.min(offset + CHUNK, bytes.length));
      await this.onbytes(name, slice, { stream, offset, end: false });
    }
    return this.onbytes(name, new Uint8Array(0), { stream, offset: bytes.length, end: true });
  }

  // A host call into the page, as the page script delivers it.
  call(method, value) { return Promise.resolve().then(() => this.onrequest(method, value, new AbortController().signal)); }
}

export class FakeScreen {
  constructor() {
    this.notices = [];
    this.asked = [];
    this.answers = [];
    this.applied = [];
    this.controller = null;
    this.settingsOpen = false;
    this.arriving = [];   // the shown arrivals, as the last call left them
    this.bars = [];       // [id, received] of each progress step
  }
  notice(text, kind) { this.notices.push([text, kind]); }
  arrivals(list) { this.arriving = list.map((a) => ({ id: a.id, name: a.name, size: a.size })); }
  arrivalProgress(arrival) { this.bars.push([arrival.id, arrival.received]); }
  ask(message, choices, detail) {
    this.asked.push({ message, choices, detail });
    return Promise.resolve(this.answers.shift() ?? 'cancel');
  }
  // The name typed is the next answer that is not a choice key; null cancels.
  askName(message, label, value, confirm) {
    this.asked.push({ message, label, value, confirm });
    const typed = this.names?.shift();
    return Promise.resolve(typed === undefined ? value : typed);
  }
  download(name, parts) { (this.downloads ??= []).push({ name, text: parts.join('') }); }
  applySettings(settings, theme) { this.applied.push({ settings, theme }); }
  focus() {}
  // Opened files are drawn at once, or when `drawArrivals` runs if `holdArrivals` is set.
  arrived(drawn) {
    if (this.holdArrivals) this.drawArrivals = drawn;
    else drawn();
  }
  undo() { this.history(undo); }
  redo() { this.history(redo); }
  history(cmd) {
    const doc = this.controller.workspace.active();
    cmd({ state: doc.state, dispatch: (tr) => this.controller.edited(doc.id, tr.state) });
  }
  find() { this.found = (this.found ?? 0) + 1; }
  goTo() {}
  toggleSettings() { this.settingsOpen = !this.settingsOpen; }
  // A transaction on the active document, as the editor view would dispatch it.
  apply(spec) {
    const doc = this.controller.workspace.active();
    this.controller.edited(doc.id, doc.state.update(spec).state);
  }
  edit(name) {
    const doc = this.controller.workspace.active();
    this.edits = [...(this.edits ?? []), name];
    return runEdit(name, { state: doc.state, dispatch: (tr) => this.controller.edited(doc.id, tr.state) }, doc.language);
  }
  toggleDrawer() { return false; }
  showOutline() { this.outlines = (this.outlines ?? 0) + 1; }
  palette() { this.palettes = (this.palettes ?? 0) + 1; }
  setFocusMode(on) { this.focusMode = on; }
  // Typing: one undoable input transaction on the active document.
  replaceText(text) {
    const doc = this.controller.workspace.active();
    const tr = doc.state.update({ changes: { from: 0, to: doc.state.doc.length, insert: text }, userEvent: 'input.type' });
    this.controller.edited(doc.id, tr.state);
  }
}

export class FakeTimers {
  constructor() { this.pending = new Map(); this.serial = 0; }
  setTimeout(fn, ms) { const id = ++this.serial; this.pending.set(id, { fn, ms }); return id; }
  clearTimeout(id) { this.pending.delete(id); }
  // Runs the timers that were set with this delay, as if that much time had passed for them.
  async run(ms) {
    const due = [...this.pending].filter(([, t]) => t.ms === ms);
    for (const [id] of due) this.pending.delete(id);
    for (const [, t] of due) await t.fn();
    await settle();
  }
  async runAll() {
    const list = [...this.pending.values()];
    this.pending.clear();
    for (const t of list) await t.fn();
    await settle();
  }
}

export async function settle() {
  for (let i = 0; i < 20; i++) await new Promise((r) => setImmediate(r));
}

export const LABELS = {
  app_title: 'Vyr Editor', untitled: 'Untitled', confirm_close: 'Save changes before closing?',
  open_error: 'Couldn’t open this file. Choose UTF-8 text up to 32 MiB.', save_error: 'Couldn’t save. Your changes are still open.',
  save_limit: 'The document exceeds the 32 MiB save limit.', conflict: 'The file has changed on disk. Use Save as to keep both versions.',
  restore_error: 'Some edits are too large for automatic recovery. Save your work.', recovered: 'Recovered unsaved documents', saved: 'Saved',
  copy_name: 'copy', confirm_revert: 'Discard edits and return to the saved version?',
  not_found: 'not found', not_utf8: 'not UTF-8 text', permission_denied: 'permission denied',
};

export const EXAMPLES = [
  { name: 'Blue Hour.md', text: '# Blue Hour\n' },
  { name: 'tide.rs', text: 'fn main() {}\n' },
  { name: 'shots.json', text: '{"shots": []}\n' },
];

// A page started the way the host starts it, with `answer` deciding the host's replies.
export async function started({ settings = {}, answer, now } = {}) {
  const channel = new FakeChannel(answer);
  const screen = new FakeScreen();
  const timers = new FakeTimers();
  const c = new Controller({ channel, ui: screen, labels: LABELS, examples: EXAMPLES, makeState, timers, now });
  screen.controller = c;
  c.attach(channel);
  await channel.call('start', settings);
  await settle();
  return { c, channel, screen, timers, ws: c.workspace };
}

// `file` is the key the host keeps the file under.
export async function openFromHost(channel, id, name, text, recent = [`/docs/${name}`], file = id) {
  await channel.push(`open${id}`, text);
  return channel.call('open', { id, name, recent, file });
}

