// What the page says when a file did not open or save, a downloaded copy
// included: the catalog's text, then the file's name and, when the host knows
// it, the reason.

export const REASONS = Object.freeze(['not_found', 'is_folder', 'not_utf8', 'contains_nul', 'too_large', 'permission_denied',
  'read_only_disk', 'disk_full', 'unreadable', 'not_a_folder']);

// `key` is the catalog text ("open_error", "save_error"); `reason` one of REASONS or null.
export function problemText(labels, key, name, reason) {
  const head = labels[key] ?? key;
  if (typeof name !== 'string' || name === '') return head;
  const why = REASONS.includes(reason) ? labels[reason] ?? reason : null;
  return why ? `${head} ${name}: ${why}` : `${head} ${name}`;
}

// The reasons the host named for paths, until the request that asked for the
// path ends: its own failure then says nothing more.
export class ProblemLog {
  constructor() { this.paths = new Set(); }
  note(path) { if (typeof path === 'string') this.paths.add(path); }
  // True when a reason was named for the path (and forgets it).
  take(path) { return typeof path === 'string' && this.paths.delete(path); }
}

// What the notice box shows: one line per notice. While errors are shown, every
// new notice is added below them, so that each failure of a batch stays
// readable; otherwise a notice replaces the one before.
export class NoticeLines {
  constructor() { this.lines = []; }
  // The lines to show, oldest first, each { text, kind }.
  add(text, kind) {
    if (this.lines.some((line) => line.kind === 'error')) this.lines.push({ text, kind });
    else this.lines = [{ text, kind }];
    return this.lines;
  }
  get kind() { return this.lines.some((line) => line.kind === 'error') ? 'error' : this.lines[0]?.kind ?? null; }
  clear() { this.lines = []; }
}
