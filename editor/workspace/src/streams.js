// Incoming byte streams from the host ("open<id>", "recovery"), collected by
// stream until their end chunk. The chunks are decoded as UTF-8 and cut into
// lines in the time between them (a character or line cut between chunks is
// carried over), so the end chunk finds the text nearly ready.

// A stream's text as lines split at line feeds, and whether it holds any carriage return.
export class StreamText {
  constructor(lines, carriageReturn) {
    this.lines = lines;
    this.carriageReturn = carriageReturn;
  }
  toString() { return this.lines.join('\n'); }
}

const soon = (fn) => setTimeout(fn, 0);

export class StreamCollector {
  // `defer(fn)` runs fn after the current task: the chunk's acknowledgement goes out first.
  constructor({ defer = soon } = {}) {
    this.defer = defer;
    this.open = new Map();   // stream number -> entry (see start)
    this.done = new Map();   // name -> StreamText of the last completed stream
  }

  // Throws on a chunk out of order; the channel answers the throw as the chunk's error.
  // Bytes that are not UTF-8 fail the stream at its end chunk, as a whole.
  accept(name, bytes, { stream, offset, end }) {
    if (typeof name !== 'string' || !(bytes instanceof Uint8Array)) throw new Error('Invalid');
    let entry = this.open.get(stream);
    if (offset === 0) {
      entry = {
        name, size: 0, pending: [], scheduled: false, failed: false,
        decoder: new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }),
        lines: [], tail: '', carriageReturn: false,
      };
      this.open.set(stream, entry);
    }
    if (!entry || entry.name !== name || entry.size !== offset) {
      this.open.delete(stream);
      throw new Error('Invalid');
    }
    if (bytes.length > 0) {
      entry.size += bytes.length;
      entry.pending.push(bytes);
    }
    if (!end) {
      if (!entry.scheduled && entry.pending.length > 0) {
        entry.scheduled = true;
        this.defer(() => { entry.scheduled = false; drain(entry); });
      }
      return null;
    }
    this.open.delete(stream);
    drain(entry);
    if (!entry.failed) {
      try { cut(entry, entry.decoder.decode()); } catch { entry.failed = true; }
    }
    if (entry.failed) throw new Error('Invalid');
    entry.lines.push(entry.tail);
    const text = new StreamText(entry.lines, entry.carriageReturn);
    this.done.set(name, text);
    return text;
  }

  // The text of a completed stream, handed over once.
  take(name) {
    if (!this.done.has(name)) return null;
    const text = this.done.get(name);
    this.done.delete(name);
    return text;
  }

  clear() {
    this.open.clear();
    this.done.clear();
  }
}

function drain(entry) {
  for (const bytes of entry.pending) {
    if (entry.failed) break;
    try {
      cut(entry, entry.decoder.decode(bytes, { stream: true }));
    } catch {
      entry.failed = true;
    }
  }
  entry.pending.length = 0;
  if (entry.failed) entry.lines = [];
}

function cut(entry, text) {
  if (text.length === 0) return;
  if (!entry.carriageReturn && text.indexOf('\r') >= 0) entry.carriageReturn = true;
  let at = text.indexOf('\n');
  if (at < 0) { entry.tail += text; return; }
  entry.lines.push(entry.tail + text.slice(0, at));
  let start = at + 1;
  while ((at = text.indexOf('\n', start)) >= 0) {
    entry.lines.push(text.slice(start, at));
    start = at + 1;
  }
  entry.tail = text.slice(start);
}

// UTF-8 chunks of a CodeMirror Text (or any iterable of strings) for an
// upload, without building the whole text as one string first.
export function* utf8Chunks(pieces, size = 24576) {
  const encoder = new TextEncoder();
  let buffer = new Uint8Array(size);
  let used = 0;
  let carry = '';
  for (let piece of pieces) {
    piece = carry + piece;
    carry = '';
    const last = piece.charCodeAt(piece.length - 1);
    if (last >= 0xd800 && last <= 0xdbff) { carry = piece.slice(-1); piece = piece.slice(0, -1); }
    // Encoded a window at a time, no longer than the room left (a code unit
    // takes a byte at least): the engine copies the whole string it is given,
    // so handing it the rest of a long line each time cost the square of it.
    // A pair cut at the window's end is never written as U+FFFD: its three
    // bytes cannot fit after the window's other units.
    let at = 0;
    while (at < piece.length) {
      const end = Math.min(piece.length, at + size - used);
      const { read, written } = encoder.encodeInto(piece.slice(at, end), buffer.subarray(used));
      used += written;
      at += read;
      if (used === size || (at < piece.length && read === 0)) {
        if (used > 0) yield buffer.subarray(0, used);
        buffer = new Uint8Array(size);
        used = 0;
      }
    }
  }
  if (carry) {
    const { written } = encoder.encodeInto(carry, buffer.subarray(used));
    used += written;
    if (written === 0) {
      if (used > 0) yield buffer.subarray(0, used);
      buffer = new Uint8Array(size);
      used = encoder.encodeInto(carry, buffer).written;
    }
  }
  if (used > 0) yield buffer.subarray(0, used);
}

export function utf8Length(pieces) {
  let n = 0;
  for (const s of pieces) {
    for (let i = 0; i < s.length; i++) {
      const c = s.charCodeAt(i);
      if (c < 0x80) n += 1;
      else if (c < 0x800) n += 2;
      else if (c >= 0xd800 && c <= 0xdbff && i + 1 < s.length && (s.charCodeAt(i + 1) & 0xfc00) === 0xdc00) { n += 4; i++; }
      else n += 3;
    }
  }
  return n;
}
