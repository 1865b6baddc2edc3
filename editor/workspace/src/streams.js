// Incoming byte streams from the host ("open<id>", "recovery"), collected by
// stream until their end chunk. Each chunk is decoded as UTF-8 as it arrives (a
// character cut between chunks is carried over); the end chunk joins the pieces.

export class StreamCollector {
  constructor() {
    this.open = new Map();   // stream number -> {name, decoder, parts, size, failed}
    this.done = new Map();   // name -> text of the last completed stream
  }

  // Throws on a chunk out of order; the channel answers the throw as the chunk's error.
  // Bytes that are not UTF-8 fail the stream at its end chunk, as a whole.
  accept(name, bytes, { stream, offset, end }) {
    if (typeof name !== 'string' || !(bytes instanceof Uint8Array)) throw new Error('Invalid');
    let entry = this.open.get(stream);
    if (offset === 0) {
      entry = { name, decoder: new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }), parts: [], size: 0, failed: false };
      this.open.set(stream, entry);
    }
    if (!entry || entry.name !== name || entry.size !== offset) {
      this.open.delete(stream);
      throw new Error('Invalid');
    }
    if (bytes.length > 0) {
      entry.size += bytes.length;
      if (!entry.failed) {
        try {
          entry.parts.push(entry.decoder.decode(bytes, { stream: true }));
        } catch {
          entry.failed = true;
          entry.parts = [];
        }
      }
    }
    if (!end) return null;
    this.open.delete(stream);
    let text;
    try {
      if (entry.failed) throw new Error('Invalid');
      entry.parts.push(entry.decoder.decode());
      text = entry.parts.length === 1 ? entry.parts[0] : entry.parts.join('');
    } catch {
      throw new Error('Invalid');
    }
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
    let rest = piece;
    while (rest.length > 0) {
      const { read, written } = encoder.encodeInto(rest, buffer.subarray(used));
      used += written;
      rest = rest.slice(read);
      if (used === size || (rest.length > 0 && read === 0)) {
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
