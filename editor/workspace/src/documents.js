// The open documents in tab order, the active one, the closed-tab stack and
// the recent list the host last sent. Each document keeps its own editor
// state, so undo history and selection stay with it across tab switches.

import { baseName, languageFor } from './languages.js';
import { PLAIN_FORMAT, sameFormat } from './textformat.js';

export const CLOSED_LIMIT = 20;
export const RECENT_LIMIT = 10;

export class Workspace {
  // makeState(text, doc) builds an editor state for a document's text.
  constructor({ makeState, untitled = 'Untitled' }) {
    this.makeState = makeState;
    this.untitled = untitled;
    this.docs = [];
    this.activeId = null;
    this.closed = [];
    this.recent = [];
    this.serial = 0;
    this.listeners = new Set();
  }

  onChange(fn) { this.listeners.add(fn); return () => this.listeners.delete(fn); }
  changed(what) { for (const fn of this.listeners) fn(what); }

  get(id) { return this.docs.find((d) => d.id === id) ?? null; }
  byHostId(hostId) { return this.docs.find((d) => d.hostId === hostId) ?? null; }
  active() { return this.get(this.activeId); }
  dirtyDocs() { return this.docs.filter((d) => d.dirty); }

  // "Untitled", then "Untitled 2", "Untitled 3" … skipping names in use.
  untitledName() {
    const used = new Set(this.docs.map((d) => d.name));
    if (!used.has(this.untitled)) return this.untitled;
    for (let n = 2; ; n++) {
      const name = `${this.untitled} ${n}`;
      if (!used.has(name)) return name;
    }
  }

  // A new tab after the active one (or at the end); it becomes active. A lazy
  // document builds its editor state when something first reads it. A
  // language given here was chosen by the person and outlives renames. `file`
  // is the key under which the host keeps the document's file across
  // connections and runs; `at` places the tab at that index instead.
  create({ name, text = '', hostId = null, path = null, file = null, dirty = false, state = null, placeholder = false, format = PLAIN_FORMAT, lazy = false, language = null, at = null }) {
    const doc = {
      id: ++this.serial,
      hostId,
      path,
      file,
      name: name ?? this.untitledName(),
      language: 'plain',
      chosenLanguage: language,
      state: null,
      saved: null,
      dirty: false,
      placeholder,
      format,
      savedFormat: format,
    };
    doc.language = language ?? languageFor(doc.name);
    if (lazy && !state && !dirty) {
      deferState(doc, () => this.makeState(text, doc));
    } else {
      doc.state = state ?? this.makeState(text, doc);
      // A recovered or restored text has never been saved: compare it with nothing.
      doc.saved = dirty ? null : doc.state.doc;
    }
    doc.dirty = dirty;
    const after = this.docs.findIndex((d) => d.id === this.activeId);
    const place = Number.isInteger(at) ? Math.min(Math.max(at, 0), this.docs.length) : after < 0 ? this.docs.length : after + 1;
    this.docs.splice(place, 0, doc);
    this.activeId = doc.id;
    this.changed('docs');
    return doc;
  }

  activate(id) {
    if (!this.get(id) || this.activeId === id) return false;
    this.activeId = id;
    this.changed('active');
    return true;
  }

  // A fresh start's empty tab gives way to the first real document.
  takePlaceholder() {
    const doc = this.docs.find((d) => d.placeholder && !d.dirty && d.hostId === null && d.state.doc.length === 0);
    if (!doc) return null;
    this.docs.splice(this.docs.indexOf(doc), 1);
    if (this.activeId === doc.id) this.activeId = this.docs.at(-1)?.id ?? null;
    return doc;
  }

  // Called with each new editor state of a document.
  update(id, state) {
    const doc = this.get(id);
    if (!doc) return;
    const before = doc.state;
    doc.state = state;
    if (state.doc === before.doc) return;
    doc.placeholder = false;
    this.recheck(doc);
  }

  // Unsaved when the text or the way it is written differs from the file's.
  recheck(doc) {
    const dirty = doc.saved === null || !doc.state.doc.eq(doc.saved) || !sameFormat(doc.format, doc.savedFormat);
    if (dirty !== doc.dirty) {
      doc.dirty = dirty;
      this.changed('dirty');
    }
  }

  // The line breaks or byte order mark the document is written with from now on.
  setFormat(id, format) {
    const doc = this.get(id);
    if (!doc || sameFormat(doc.format, format)) return;
    doc.format = { bom: format.bom, lineBreak: format.lineBreak };
    doc.placeholder = false;
    this.recheck(doc);
    this.changed('format');
  }

  setLanguage(id, language) {
    const doc = this.get(id);
    if (!doc || doc.language === language) return;
    doc.language = language;
    doc.chosenLanguage = language;
    this.changed('language');
  }

  // A new unsaved document with the text of `id`, right after it, named
  // "<name> <copy>" before the extension, numbered when that name is taken.
  duplicate(id, copyLabel) {
    const doc = this.get(id);
    if (!doc) return null;
    const name = copyName(doc.name, copyLabel, new Set(this.docs.map((d) => d.name)));
    this.activeId = doc.id;
    return this.create({ name, text: doc.state.doc, dirty: true, format: doc.format, language: doc.chosenLanguage });
  }

  // After a save: `text` is the Text that was uploaded, which may be older
  // than the document if the person kept typing meanwhile.
  markSaved(id, text, { hostId, name, path, file, format } = {}) {
    const doc = this.get(id);
    if (!doc) return;
    doc.saved = text;
    if (format !== undefined) doc.savedFormat = format;
    if (hostId !== undefined) doc.hostId = hostId;
    if (path !== undefined) doc.path = path;
    if (file !== undefined) doc.file = file;
    if (name != null && name !== doc.name) {
      doc.name = name;
      doc.language = doc.chosenLanguage ?? languageFor(name);
    }
    doc.dirty = !doc.state.doc.eq(text) || !sameFormat(doc.format, doc.savedFormat);
    doc.placeholder = false;
    this.changed('docs');
  }

  // Removes a tab and keeps it for "reopen"; the tab to its left (else right) becomes active.
  close(id, { keep = true } = {}) {
    const at = this.docs.findIndex((d) => d.id === id);
    if (at < 0) return null;
    const [doc] = this.docs.splice(at, 1);
    if (keep && !(doc.placeholder && doc.state.doc.length === 0)) {
      this.closed.push({ name: doc.name, path: doc.path, file: doc.file, state: doc.state, dirty: doc.dirty, format: doc.format, language: doc.chosenLanguage });
      if (this.closed.length > CLOSED_LIMIT) this.closed.shift();
    }
    if (this.activeId === id) {
      const next = this.docs[Math.max(0, at - 1)] ?? null;
      this.activeId = next ? next.id : null;
    }
    this.changed('docs');
    return doc;
  }

  takeClosed() { return this.closed.pop() ?? null; }

  // Removes a tab that has nothing to reopen (a file that could not be shown again).
  discard(id) { this.close(id, { keep: false }); }

  // A document takes a new text as its saved one (its file, read again).
  replace(id, { state, format, hostId, path }) {
    const doc = this.get(id);
    if (!doc) return;
    doc.state = state;
    doc.saved = state.doc;
    doc.format = format;
    doc.savedFormat = format;
    doc.hostId = hostId;
    if (path !== undefined) doc.path = path;
    doc.dirty = false;
    this.changed('docs');
  }

  // The host's recent list: paths, newest first, unique.
  setRecent(list) {
    if (!Array.isArray(list)) return;
    const seen = new Set();
    this.recent = list.filter((p) => typeof p === 'string' && !seen.has(p) && seen.add(p)).slice(0, RECENT_LIMIT);
    this.changed('recent');
  }

  // The host forgets every document when the page connects anew.
  dropHostIds() {
    for (const d of this.docs) d.hostId = null;
    this.recent = [];
    this.changed('docs');
  }

  snapshot() {
    return this.docs.map((d) => ({ id: d.id, name: d.name, text: d.state.sliceDoc(), dirty: d.dirty, path: d.path }));
  }
}

// "notes.txt" -> "notes copy.txt", then "notes copy 2.txt"; a leading dot is part of the stem.
export function copyName(name, copyLabel, used) {
  const base = baseName(name) || name;
  const dot = base.lastIndexOf('.');
  const stem = dot > 0 ? base.slice(0, dot) : base;
  const ext = dot > 0 ? base.slice(dot) : '';
  for (let n = 1; ; n++) {
    const candidate = `${stem} ${copyLabel}${n > 1 ? ` ${n}` : ''}${ext}`;
    if (!used.has(candidate)) return candidate;
  }
}

// The document's state and saved text, built from `make` on first read; both stay
// plain properties once set.
function deferState(doc, make) {
  const settle = () => {
    const state = make();
    Object.defineProperty(doc, 'state', { value: state, writable: true, enumerable: true, configurable: true });
    Object.defineProperty(doc, 'saved', { value: state.doc, writable: true, enumerable: true, configurable: true });
  };
  for (const key of ['state', 'saved']) {
    Object.defineProperty(doc, key, {
      get() { settle(); return doc[key]; },
      set(value) { settle(); Object.defineProperty(doc, key, { value, writable: true, enumerable: true, configurable: true }); },
      enumerable: true,
      configurable: true,
    });
  }
}
