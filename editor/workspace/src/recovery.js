// Crash recovery: what the page would need to come back as it was, written as
// one JSON text that the host keeps until the next start (or the next page
// after a reload). A document of a file keeps the key under which the host
// keeps that file, never its path: the host reopens only files the person
// chose. An unsaved one keeps its text too, laid over the file, and a language
// picked by hand comes back with it. The host takes at most RECOVERY_LIMIT
// bytes: texts that do not fit are left out and named.

export const RECOVERY_LIMIT = 262144;
const VERSION = 3;

const encoder = new TextEncoder();

const fileKey = (file) => (Number.isInteger(file) && file > 0 ? file : null);

// docs: [{name, file, dirty, length, text(), language}] in tab order; `active`
// is the index of the active one, or -1. text() is called only for unsaved
// documents that may fit, so a huge document is never copied for this. A
// document without a file and without changes has nothing to keep.
export function buildRecovery(docs, active = -1, limit = RECOVERY_LIMIT) {
  const tail = `],"v":${VERSION}}`;
  // The active index is written last: room for its widest form ("-1" or an index).
  let used = '{"active":,"documents":['.length + Math.max(2, String(docs.length).length) + tail.length;
  const parts = [];
  const skipped = [];
  let texts = 0;
  let activeAt = -1;
  const add = (entry) => {
    const part = JSON.stringify(entry);
    const size = encoder.encode(part).length + (parts.length ? 1 : 0);
    if (used + size > limit) return false;
    used += size;
    parts.push(part);
    return true;
  };
  docs.forEach((doc, i) => {
    const file = fileKey(doc.file);
    if (!doc.dirty && file === null) return;
    const base = { name: String(doc.name) };
    if (file !== null) base.file = file;
    if (typeof doc.language === 'string') base.language = doc.language;
    const at = parts.length;
    let kept = false;
    if (doc.dirty && doc.length <= limit) {
      kept = add({ ...base, text: doc.text() });
      if (kept) texts++;
    }
    if (doc.dirty && !kept) skipped.push(String(doc.name));
    // A text that does not fit still brings its file back.
    if (!kept && file !== null) kept = add(base);
    if (kept && i === active) activeAt = at;
  });
  if (parts.length === 0) return { bytes: new Uint8Array(0), count: 0, texts: 0, skipped };
  const text = `{"active":${activeAt},"documents":[${parts.join(',')}${tail}`;
  return { bytes: encoder.encode(text), count: parts.length, texts, skipped };
}

// The stored text comes back through the host: null when it cannot be read at
// all (the host then keeps it aside), else the sound entries and the index of
// the active one among them (-1 for none). A file-only entry has text null.
// Older texts named files by path: their unsaved texts come back, unattached.
export function parseRecovery(bytes) {
  let value;
  try {
    value = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(bytes));
  } catch {
    return null;
  }
  if (!value || typeof value !== 'object' || ![1, 2, VERSION].includes(value.v) || !Array.isArray(value.documents))
    return null;
  const documents = [];
  let active = -1;
  value.documents.forEach((entry, i) => {
    if (!entry || typeof entry !== 'object') return;
    const text = typeof entry.text === 'string' ? entry.text : null;
    const file = value.v === VERSION ? fileKey(entry.file) : null;
    if (text === null && file === null) return;
    if (i === value.active) active = documents.length;
    const name = typeof entry.name === 'string' && entry.name.trim() !== '' ? entry.name : null;
    const language = typeof entry.language === 'string' ? entry.language : null;
    documents.push({ name, file, text, language });
  });
  return { documents, active };
}
