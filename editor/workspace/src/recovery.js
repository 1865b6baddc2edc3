// Crash recovery: the unsaved documents, written as one JSON text that the
// host keeps until the next start. The host takes at most RECOVERY_LIMIT
// bytes, so documents that do not fit are left out and reported.

export const RECOVERY_LIMIT = 262144;
const VERSION = 1;

const encoder = new TextEncoder();

// docs: [{name, length, text()}] in tab order; text() is called only for
// documents that may fit, so a huge document is never copied for this.
export function buildRecovery(docs, limit = RECOVERY_LIMIT) {
  const head = `{"documents":[`;
  const tail = `],"v":${VERSION}}`;
  let used = head.length + tail.length;
  const parts = [];
  let skipped = 0;
  for (const doc of docs) {
    if (doc.length > limit) { skipped++; continue; }
    const part = JSON.stringify({ name: String(doc.name), text: doc.text() });
    const size = encoder.encode(part).length + (parts.length ? 1 : 0);
    if (used + size > limit) { skipped++; continue; }
    used += size;
    parts.push(part);
  }
  if (parts.length === 0) return { bytes: new Uint8Array(0), count: 0, skipped };
  const bytes = encoder.encode(head + parts.join(',') + tail);
  return { bytes, count: parts.length, skipped };
}

// The stored text comes back through the host; anything malformed restores nothing.
export function parseRecovery(bytes) {
  let value;
  try {
    value = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(bytes));
  } catch {
    return [];
  }
  if (!value || value.v !== VERSION || !Array.isArray(value.documents)) return [];
  const out = [];
  for (const entry of value.documents) {
    if (!entry || typeof entry.text !== 'string') continue;
    const name = typeof entry.name === 'string' && entry.name.trim() !== '' ? entry.name : null;
    out.push({ name, text: entry.text });
  }
  return out;
}
