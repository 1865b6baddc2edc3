// The workspace's behaviour, between the host channel and the screen. The
// screen is reached only through `ui`, so all of this runs without a DOM.

import { Arrivals } from './arrivals.js';
import { ALL_COMMANDS, COMMANDS, CommandGate, MARKDOWN_COMMANDS } from './commands.js';
import { Workspace } from './documents.js';
import { isEdit } from './editing.js';
import { baseName, PROSE_LANGUAGES, SOURCE_LANGUAGES } from './languages.js';
import { documentHints, withHint } from './names.js';
import { ProblemLog, problemText } from './problems.js';
import { buildRecovery, parseRecovery } from './recovery.js';
import { changeSetting, DEFAULT_SETTINGS, settingsText, themeOf, validateSettings } from './settings.js';
import { StreamCollector, utf8Chunks, utf8Length } from './streams.js';
import { convertLineBreaks, LINE_BREAKS, lineBreakEffect, readFormat, readStreamFormat, textPieces } from './textformat.js';

export const SAVE_LIMIT = 33554432;
// Requests that wait for a file dialog: the person takes their time.
export const DIALOG_TIMEOUT = 600000;
export const TRANSFER_TIMEOUT = 60000;
export const RECOVERY_DELAY = 1500;

// Runs after the reply to the call being handled is queued: the channel
// queues it in the microtask after the handler returns.
const afterReply = (fn) => queueMicrotask(() => queueMicrotask(fn));

// The key under which the host keeps a file, or null.
const fileKey = (file) => (Number.isInteger(file) && file > 0 ? file : null);

// The name the save dialog suggests; the host refuses separators, NUL, "." and "..".
export function suggestedName(name) {
  let n = baseName(name).replace(/[\u0000/\\]/g, '').trim();
  if (n === '' || n === '.' || n === '..') n = 'untitled';
  if (!n.includes('.')) n += '.txt';
  return n;
}

export class Controller {
  constructor({ channel, ui, labels, examples = [], makeState, timers = globalThis, now }) {
    this.channel = channel;
    this.ui = ui;
    this.labels = labels;
    this.examples = examples;
    this.timers = timers;
    this.gate = new CommandGate(now);
    this.streams = new StreamCollector();
    // Files on their way in, with a tab of their own when they take a while.
    this.arrivals = new Arrivals({
      timers, onShown: (list) => this.ui.arrivals(list), onProgress: (arrival) => this.ui.arrivalProgress(arrival),
    });
    this.workspace = new Workspace({ makeState, untitled: labels.untitled ?? 'Untitled' });
    this.settings = { ...DEFAULT_SETTINGS };
    this.systemDark = false;
    this.started = false;
    this.title = null;
    // Set while opened files wait to be drawn: the window title follows them once.
    this.titleHeld = false;
    this.saving = Promise.resolve();
    this.quitting = null;
    this.focusMode = false;
    this.recovery = { timer: null, running: null, again: false, stored: false, skipped: '' };
    // Reasons the host named for paths (and how many it named), and the
    // documents waiting for the host to read their file again, by its key.
    this.problems = new ProblemLog();
    this.hostErrors = 0;
    this.awaiting = new Map();
    this.workspace.onChange(() => this.syncTitle());
  }

  label(key) { return this.labels[key] ?? key; }

  // Binds to a (possibly new) channel; a second start in the same page keeps the documents.
  attach(channel) {
    this.channel = channel;
    channel.onrequest = (method, value) => this.onRequest(method, value);
    channel.onbytes = (name, bytes, info) => this.onBytes(name, bytes, info);
    if (this.started) {
      // The host forgot this page's documents when the connection changed:
      // each file is opened through it again, under what the page holds.
      this.workspace.dropHostIds();
      this.streams.clear();
      this.arrivals.clear();
      this.title = null;
      this.recovery.stored = true;
      this.reattached = true;
      this.reopenFiles(this.workspace.docs.filter((d) => d.file !== null));
    }
  }

  onRequest(method, value) {
    switch (method) {
      case 'start': return this.start(value);
      case 'command': return this.command(value, 'host');
      case 'theme': return this.theme(value);
      case 'quit': return this.quit();
      case 'opening': return this.opening(value);
      case 'open': return this.opened(value);
      case 'activate': return this.activateHost(value);
      case 'download': return this.downloaded(value);
      case 'error': this.hostError(value); return null;
      default: throw new Error('UnknownMethod');
    }
  }

  onBytes(name, bytes, info) {
    const arriving = /^open([1-9][0-9]*)$/.exec(name);
    const id = arriving ? Number(arriving[1]) : null;
    let streamed;
    try {
      streamed = this.streams.accept(name, bytes, info);
    } catch (e) {
      if (id !== null) this.arrivals.drop(id);
      throw e;
    }
    if (id !== null && bytes.length > 0) this.arrivals.progress(id, info.offset + bytes.length);
    if (streamed !== null && name === 'recovery') {
      this.streams.take('recovery');
      const text = streamed.toString();
      // Whatever the host kept must be replaced or cleared later.
      if (text !== '') this.recovery.stored = true;
      // A page that kept its documents through a new connection has newer ones.
      if (!this.reattached) this.restore(text);
    }
    return null;
  }

  // Every new editor state of a document, from typing, undo or automation.
  edited(id, state) {
    const doc = this.workspace.get(id);
    if (!doc) return;
    const changed = doc.state.doc !== state.doc;
    this.workspace.update(id, state);
    if (changed) this.scheduleRecovery();
  }

  select(id) {
    if (this.workspace.activate(id)) this.scheduleRecovery();
    this.ui.focus();
  }

  // The host's "error" call: a catalog key, or which file failed and why.
  hostError(value) {
    this.hostErrors++;
    if (value !== null && typeof value === 'object') {
      this.problems.note(value.path);
      const key = typeof value.key === 'string' ? value.key : 'open_error';
      this.ui.notice(problemText(this.labels, key, value.name, value.reason), 'error');
      return;
    }
    this.ui.notice(this.label(typeof value === 'string' ? value : 'open_error'), 'error');
  }

  // A request of the page's own failed: say so with the file's name, unless the host already said why.
  failed(key, name, path) {
    if (this.problems.take(path)) return;
    this.ui.notice(problemText(this.labels, key, name, null), 'error');
  }

  // ---- start, theme, settings ----

  start(value) {
    const first = value === null || value === undefined;
    this.settings = validateSettings(value);
    this.ui.applySettings(this.settings, themeOf(this.settings, this.systemDark));
    if (this.workspace.docs.length === 0) {
      if (first) {
        // Only the first example is shown: the others build their editors when first opened.
        for (const ex of this.examples) {
          if (ex && typeof ex.name === 'string' && typeof ex.text === 'string')
            this.workspace.create({ name: ex.name, text: ex.text, lazy: this.workspace.docs.length > 0 });
        }
        if (this.workspace.docs.length) this.workspace.activate(this.workspace.docs[0].id);
      }
      if (this.workspace.docs.length === 0) this.workspace.create({ placeholder: true });
    }
    this.started = true;
    // The host takes one packet per exchange: the reply goes out first, then
    // these requests. Storing the settings also marks that the first start is over.
    afterReply(() => {
      if (first) this.storeSettings();
      this.syncTitle();
    });
    this.ui.focus();
    return null;
  }

  theme(dark) {
    this.systemDark = dark === true;
    this.ui.applySettings(this.settings, themeOf(this.settings, this.systemDark));
    return null;
  }

  setSetting(key, value) {
    this.settings = changeSetting(this.settings, key, value);
    this.ui.applySettings(this.settings, themeOf(this.settings, this.systemDark));
    this.storeSettings();
  }

  resetSettings() {
    this.settings = { ...DEFAULT_SETTINGS };
    this.ui.applySettings(this.settings, themeOf(this.settings, this.systemDark));
    this.storeSettings();
  }

  storeSettings() {
    const text = settingsText(this.settings);
    if (text === null) return Promise.resolve(false);
    return this.channel.request('settings', JSON.parse(text)).then(() => true, () => false);
  }

  // The name a document is shown by: its folder is added where names collide.
  shownName(doc) {
    return withHint(doc.name, documentHints(this.workspace.docs).get(doc.id));
  }

  syncTitle() {
    const doc = this.workspace.active();
    const app = this.label('app_title');
    const title = doc ? `${doc.dirty ? '• ' : ''}${this.shownName(doc)} — ${app}` : app;
    if (title === this.title || !this.started || this.titleHeld) return;
    this.title = title;
    this.channel.request('title', title).catch(() => {});
  }

  // ---- commands ----

  // source: "host" (the menu; only its twelve commands), "key", or "palette"
  // (a deliberate choice, never an echo of a key press).
  command(name, source = 'host') {
    if (!(source === 'host' ? COMMANDS : ALL_COMMANDS).includes(name)) throw new Error('Invalid');
    if (source !== 'palette' && !this.gate.admit(name, source)) return null;
    const doc = this.workspace.active();
    switch (name) {
      case 'new_doc': this.workspace.create({}); this.ui.focus(); break;
      case 'open': this.openDialog(); break;
      case 'save': if (doc) this.save(doc); break;
      case 'save_as': if (doc) this.save(doc, true); break;
      case 'save_all': this.saveAll(); break;
      case 'close': if (doc) this.close(doc.id); break;
      case 'close_all': this.closeAll(); break;
      case 'reopen': this.reopen(); break;
      case 'duplicate_doc': if (doc) this.duplicate(doc); break;
      case 'download': if (doc) this.download(doc); break;
      case 'revert': if (doc) this.revert(doc); break;
      case 'clear_recent': this.clearRecent(); break;
      case 'undo': this.ui.undo(); break;
      case 'redo': this.ui.redo(); break;
      case 'find': this.ui.find(); break;
      case 'go_to': this.ui.goTo(); break;
      // A window too narrow for the sidebar shows it over the text instead.
      case 'sidebar': if (!this.ui.toggleDrawer()) this.setSetting('sidebar', !this.settings.sidebar); break;
      case 'settings': this.ui.toggleSettings(); break;
      case 'outline': this.ui.showOutline(); break;
      case 'focus': this.setFocusMode(!this.focusMode); break;
      case 'palette': this.ui.palette(); break;
      default: if (isEdit(name)) this.ui.edit(name); break;
    }
    return null;
  }

  // The commands the palette offers now, with their labels: the Markdown
  // ones in Markdown documents, revert only where there is a saved version.
  paletteEntries() {
    const doc = this.workspace.active();
    const markdown = doc?.language === 'markdown';
    const entries = [];
    for (const name of ALL_COMMANDS) {
      if (name === 'palette') continue;
      if (MARKDOWN_COMMANDS.includes(name) && !markdown) continue;
      if (name === 'revert' && !(doc?.dirty && doc.saved !== null)) continue;
      if (name === 'clear_recent' && this.workspace.recent.length === 0) continue;
      const key = name === 'focus' && this.focusMode ? 'exit_focus' : name;
      entries.push({ name, label: this.label(key) });
    }
    return entries;
  }

  setFocusMode(on) {
    this.focusMode = on === true;
    this.ui.setFocusMode(this.focusMode);
    this.ui.focus();
  }

  // ---- documents ----

  duplicate(doc) {
    this.workspace.duplicate(doc.id, this.label('copy_name'));
    this.scheduleRecovery();
    this.ui.focus();
  }

  // Back to the saved text, after asking; an undo brings the edits back. A
  // document of a file takes the file's text as it is on disk now, read
  // through the host anew (it may have changed there).
  async revert(doc) {
    if (!doc.dirty || doc.saved === null) return false;
    const choice = await this.ui.ask(this.label('confirm_revert'), ['restore', 'cancel'], this.shownName(doc));
    if (choice !== 'restore' || !this.workspace.get(doc.id) || doc.saved === null) return false;
    if (doc.file !== null) {
      if (doc.hostId !== null) {
        // The host reads a file it still counts as open only once: it forgets it first.
        const hostId = doc.hostId;
        doc.hostId = null;
        await this.channel.request('forget', hostId).catch(() => {});
      }
      return this.reread(doc, 'revert');
    }
    this.workspace.activate(doc.id);
    this.ui.apply({
      changes: { from: 0, to: doc.state.doc.length, insert: doc.saved },
      effects: lineBreakEffect(doc.savedFormat),
      userEvent: 'revert',
    });
    this.workspace.setFormat(doc.id, doc.savedFormat);
    this.scheduleRecovery();
    this.ui.focus();
    return true;
  }

  // Converts the active document's line breaks; "mixed" is not a target.
  setLineBreak(lineBreak) {
    const doc = this.workspace.active();
    if (!doc || !LINE_BREAKS.includes(lineBreak) || doc.format.lineBreak === lineBreak) return false;
    this.ui.apply(convertLineBreaks(doc.state, lineBreak));
    this.workspace.setFormat(doc.id, { ...doc.format, lineBreak });
    this.scheduleRecovery();
    return true;
  }

  // UTF-8 with or without a byte order mark, from the next save on.
  setEncoding(bom) {
    const doc = this.workspace.active();
    if (!doc || doc.format.bom === bom) return false;
    this.workspace.setFormat(doc.id, { ...doc.format, bom: bom === true });
    this.scheduleRecovery();
    return true;
  }

  setLanguage(language) {
    const doc = this.workspace.active();
    if (!doc || !(PROSE_LANGUAGES.includes(language) || SOURCE_LANGUAGES.includes(language))) return false;
    this.workspace.setLanguage(doc.id, language);
    return true;
  }

  // An example shown at the first start, again: the open one, or a fresh copy.
  openExample(index) {
    const ex = this.examples[index];
    if (!ex || typeof ex.name !== 'string' || typeof ex.text !== 'string') return;
    const open = this.workspace.docs.find((d) => d.name === ex.name && d.path === null);
    if (open) this.workspace.activate(open.id);
    else { this.workspace.takePlaceholder(); this.workspace.create({ name: ex.name, text: ex.text }); }
    this.ui.focus();
  }

  // Every unsaved document in tab order; a refused or cancelled one does not stop the others.
  async saveAll() {
    let saved = 0;
    for (const doc of this.workspace.dirtyDocs()) {
      if (!this.workspace.get(doc.id)) continue;
      this.workspace.activate(doc.id);
      if (await this.save(doc)) saved++;
    }
    return saved;
  }

  // One question for all unsaved documents, as at quitting; then every tab closes.
  async closeAll() {
    const dirty = this.workspace.dirtyDocs();
    if (dirty.length > 0) {
      const names = dirty.map((d) => this.shownName(d)).join(', ');
      const choice = await this.ui.ask(this.label('confirm_close'), ['save', 'discard', 'cancel'], names);
      if (choice === 'save') {
        for (const doc of dirty) {
          this.workspace.activate(doc.id);
          if (!(await this.save(doc))) return false;
        }
      } else if (choice !== 'discard') {
        return false;
      }
    }
    for (const doc of [...this.workspace.docs]) {
      this.workspace.close(doc.id);
      if (doc.hostId !== null) this.channel.request('forget', doc.hostId).catch(() => {});
    }
    this.workspace.create({ placeholder: true });
    this.scheduleRecovery();
    this.ui.focus();
    return true;
  }

  // ---- opening ----

  async openDialog() {
    try {
      await this.channel.request('open', null, { timeout: DIALOG_TIMEOUT });
    } catch (e) {
      if (e.message !== 'Cancelled') this.ui.notice(this.label('open_error'), 'error');
    }
  }

  async openRecent(index) {
    const path = this.workspace.recent[index];
    try {
      await this.channel.request('recent', index, { timeout: TRANSFER_TIMEOUT });
      return true;
    } catch {
      this.failed('open_error', typeof path === 'string' ? baseName(path) : '', path);
      return false;
    }
  }

  async clearRecent() {
    try { await this.channel.request('clear', null); this.workspace.setRecent([]); } catch { /* the list stays */ }
  }

  // The host streams "open<id>" of a long file next: its tab shows if that takes a while.
  opening(value) {
    const id = value?.id;
    const size = value?.size;
    if (!Number.isInteger(id) || id < 1 || typeof value.name !== 'string' || !Number.isInteger(size) || size < 0) {
      throw new Error('Invalid');
    }
    const waiting = this.awaiting.get(fileKey(value.file));
    const doc = waiting?.mode === 'load' ? this.workspace.get(waiting.doc.id) : null;
    if (doc && doc.loading && !doc.dirty) {
      // A recovered tab still empty: its progress shows in its place until the text is in.
      waiting.at = this.workspace.docs.indexOf(doc);
      waiting.wasActive = this.workspace.activeId === doc.id;
      this.workspace.discard(doc.id);
      if (this.workspace.docs.length === 0) this.workspace.create({ placeholder: true });
      this.arrivals.expect(id, value.name, size, 0);
      return null;
    }
    this.arrivals.expect(id, value.name, size);
    return null;
  }

  // The host streamed "open<id>" just before this call.
  opened(value) {
    const id = value?.id;
    if (Number.isInteger(id)) this.arrivals.drop(id);
    if (!Number.isInteger(id) || id < 1 || typeof value.name !== 'string') throw new Error('Invalid');
    const streamed = this.streams.take(`open${id}`);
    if (streamed === null) throw new Error('Invalid');
    this.workspace.setRecent(value.recent);
    const known = this.workspace.byHostId(id);
    if (known) { this.workspace.activate(known.id); return null; }
    const path = Array.isArray(value.recent) && typeof value.recent[0] === 'string' ? value.recent[0] : null;
    const file = fileKey(value.file);
    const read = readStreamFormat(streamed);
    const waiting = this.awaiting.get(file);
    if (waiting) {
      this.awaiting.delete(file);
      this.attachFile(waiting, { hostId: id, name: value.name, path, file }, read);
      return null;
    }
    this.titleHeld = true;
    this.workspace.takePlaceholder();
    this.workspace.create({ name: value.name, text: read.text, format: read.format, hostId: id, path, file });
    this.scheduleRecovery();
    // Shown and focused with the files that arrive with it, and the title then.
    this.ui.arrived(() => {
      this.titleHeld = false;
      this.syncTitle();
    });
    return null;
  }

  activateHost(id) {
    const doc = this.workspace.byHostId(id);
    if (!doc) {
      // The host still counts it as open; let it read the file afresh next time.
      if (Number.isInteger(id)) this.channel.request('forget', id).catch(() => {});
      throw new Error('Invalid');
    }
    this.workspace.activate(doc.id);
    this.ui.focus();
    return null;
  }

  // ---- saving ----

  // Saves run one at a time: the host keeps one pending "save" upload.
  save(doc, copy = false) {
    const run = this.saving.then(() => this.saveNow(doc, copy));
    this.saving = run.catch(() => false);
    return run;
  }

  async saveNow(doc, copy) {
    if (!this.workspace.get(doc.id)) return false;
    const text = doc.state.doc;
    const state = doc.state;
    const format = doc.format;
    if (text.length > SAVE_LIMIT || utf8Length(textPieces(state, format)) > SAVE_LIMIT) {
      this.ui.notice(this.label('save_limit'), 'error');
      return false;
    }
    const direct = doc.hostId !== null && !copy;
    const value = direct ? { id: doc.hostId }
      : doc.hostId !== null ? { id: doc.hostId, copy: true, name: suggestedName(doc.name) }
      : { name: suggestedName(doc.name) };
    let reply;
    try {
      await this.channel.sendStream('save', utf8Chunks(textPieces(state, format)), { timeout: TRANSFER_TIMEOUT });
      reply = await this.channel.request('save', value, { timeout: direct ? TRANSFER_TIMEOUT : DIALOG_TIMEOUT });
    } catch (e) {
      if (e.message === 'Conflict') this.ui.notice(problemText(this.labels, 'conflict', this.shownName(doc), null), 'error');
      else this.failed('save_error', this.shownName(doc), direct ? doc.path : null);
      return false;
    }
    if (reply === null || typeof reply !== 'object' || !Number.isInteger(reply.id)) return false;
    const path = Array.isArray(reply.recent) && typeof reply.recent[0] === 'string' ? reply.recent[0] : undefined;
    this.workspace.markSaved(doc.id, text, {
      format,
      hostId: reply.id,
      file: fileKey(reply.file) ?? undefined,
      name: typeof reply.name === 'string' && reply.name !== '' ? reply.name : undefined,
      path,
    });
    this.workspace.setRecent(reply.recent);
    this.ui.notice(this.label('saved'), 'info');
    this.scheduleRecovery();
    return true;
  }

  // ---- downloads ----

  // A copy of the document as the bytes a save would write, under a name the
  // person confirms; the host says where it went.
  async download(doc) {
    const name = await this.ui.askName(this.label('download'), this.label('file_name'), suggestedName(doc.name), 'download');
    const now = this.workspace.get(doc.id);
    if (name === null || !now) return false;
    this.ui.download(name.trim() || suggestedName(now.name), [...textPieces(now.state, now.format)]);
    return true;
  }

  // The host's word on a copy: under way in its folder, or not saved and why
  // (the reasons are the folder's).
  downloaded(value) {
    if (!value || typeof value.ok !== 'boolean' || typeof value.name !== 'string' || typeof value.folder !== 'string')
      throw new Error('Invalid');
    const folder = value.folder.replace(/\/+$/, '');
    const where = value.folder === '' ? value.name : `${folder}/${value.name}`;
    if (value.ok) this.ui.notice(`${this.label('download_started')}: ${where}`, 'info');
    else this.ui.notice(problemText(this.labels, 'download_error', value.folder === '' ? value.name : folder,
      value.reason ?? null), 'error');
    return null;
  }

  // ---- closing ----

  // Asks first when there are unsaved changes; false when the tab stays.
  async close(id) {
    const doc = this.workspace.get(id);
    if (!doc) return false;
    if (doc.dirty) {
      const choice = await this.ui.ask(this.label('confirm_close'), ['save', 'discard', 'cancel'], this.shownName(doc));
      if (choice === 'save') {
        if (!(await this.save(doc))) return false;
      } else if (choice !== 'discard') {
        return false;
      }
    }
    if (!this.workspace.get(id)) return false;
    this.workspace.close(id);
    if (doc.hostId !== null) this.channel.request('forget', doc.hostId).catch(() => {});
    if (this.workspace.docs.length === 0) this.workspace.create({ placeholder: true });
    this.scheduleRecovery();
    this.ui.focus();
    return true;
  }

  // A closed tab again. A file closed without changes is read anew from disk;
  // unsaved text comes back as it was, laid over its file read anew.
  async reopen() {
    const entry = this.workspace.takeClosed();
    if (!entry) return false;
    if (!entry.dirty && entry.file !== null && (await this.requestFile(entry))) return true;
    this.workspace.takePlaceholder();
    const unsaved = entry.dirty || (entry.file === null && entry.state.doc.length > 0);
    const doc = this.workspace.create({ name: entry.name, state: entry.state, dirty: unsaved, path: entry.path,
      file: unsaved ? entry.file : null, format: entry.format, language: entry.language });
    this.scheduleRecovery();
    if (doc.file !== null) await this.reread(doc, 'overlay');
    return true;
  }

  // Asks the host for a file it knows: by its place in the recent list, else by the key it keeps it under.
  async requestFile({ path, file }) {
    const index = path === null ? -1 : this.workspace.recent.indexOf(path);
    try {
      if (index >= 0) await this.channel.request('recent', index, { timeout: TRANSFER_TIMEOUT });
      else await this.channel.request('restore', file, { timeout: TRANSFER_TIMEOUT });
      return true;
    } catch {
      return false;
    }
  }

  // The document's file read anew through the host; `mode` says what its text
  // becomes (see attachFile). False, and the document unattached, when the file did not come.
  async reread(doc, mode) {
    const waiter = { doc, mode };
    const errors = this.hostErrors;
    this.awaiting.set(doc.file, waiter);
    const ok = (await this.requestFile(doc)) && this.awaiting.get(doc.file) !== waiter;
    if (this.awaiting.get(doc.file) === waiter) this.awaiting.delete(doc.file);
    if (ok) return true;
    if (this.hostErrors === errors) this.failed('open_error', doc.name, doc.path);
    const left = this.workspace.get(doc.id);
    // A file that was only to be shown again goes; unsaved text stays, unattached.
    if (left && left.loading && !left.dirty) this.workspace.discard(doc.id);
    else if (left) left.file = null;
    return false;
  }

  // ---- quitting ----

  // True only when nothing unsaved would be lost.
  quit() {
    if (!this.quitting) {
      this.quitting = this.decideQuit().finally(() => { this.quitting = null; });
    }
    return this.quitting;
  }

  async decideQuit() {
    const dirty = this.workspace.dirtyDocs();
    if (dirty.length === 0) {
      await this.uploadRecovery(true);
      return true;
    }
    const names = dirty.map((d) => this.shownName(d)).join(', ');
    const choice = await this.ui.ask(this.label('confirm_close'), ['save', 'discard', 'cancel'], names);
    if (choice === 'discard') {
      await this.uploadRecovery(true);
      return true;
    }
    if (choice !== 'save') return false;
    for (const doc of dirty) {
      this.workspace.activate(doc.id);
      if (!(await this.save(doc))) return false;
    }
    if (this.workspace.dirtyDocs().length > 0) return false;
    await this.uploadRecovery(true);
    return true;
  }

  // ---- crash recovery ----

  // The recovery text the host kept: unsaved texts come back as they were, and
  // every document of a file is opened through the host again, by the key the
  // host keeps the file under (its text laid over the file's). A text the page
  // cannot read is refused: the host keeps it aside.
  restore(text) {
    const parsed = parseRecovery(new TextEncoder().encode(text));
    if (parsed === null) throw new Error('Unreadable');
    if (parsed.documents.length === 0) return;
    this.workspace.takePlaceholder();
    const files = new Set();
    const made = parsed.documents.map((d) => {
      // One tab per file: a second one keeps only its unsaved text.
      const file = d.file !== null && !files.has(d.file) ? d.file : null;
      if (d.text === null && file === null) return null;
      if (file !== null) files.add(file);
      const language = PROSE_LANGUAGES.includes(d.language) || SOURCE_LANGUAGES.includes(d.language) ? d.language : null;
      if (d.text === null) {
        const doc = this.workspace.create({ name: d.name ?? undefined, file, language });
        doc.loading = true;
        return doc;
      }
      const read = readFormat(d.text);
      return this.workspace.create({ name: d.name ?? undefined, text: read.text, format: read.format, dirty: true, file, language });
    });
    const active = made[parsed.active] ?? made.filter((d) => d !== null).at(-1);
    if (active) this.workspace.activate(active.id);
    if (parsed.documents.some((d) => d.text !== null)) this.ui.notice(this.label('recovered'), 'info');
    this.reopenFiles(made.filter((d) => d !== null && d.file !== null));
  }

  // Opens each document's file through the host again, one after the other.
  async reopenFiles(docs) {
    for (const doc of docs) {
      if (!this.workspace.get(doc.id) || doc.hostId !== null || doc.file === null) continue;
      // A document without changes shows its file as it is now.
      await this.reread(doc, doc.dirty ? 'overlay' : 'load');
    }
    if (this.workspace.docs.length === 0) this.workspace.create({ placeholder: true });
    this.scheduleRecovery();
  }

  // The host read a document's file again; the document saves there from now
  // on. "load": an empty recovered tab takes the file's text (in its place,
  // when its progress stood in for it); "overlay": unsaved text stays over the
  // file; "revert": the text becomes the file's, as an edit that undo takes back.
  attachFile({ doc, mode, at, wasActive }, { hostId, name, path, file }, read) {
    const here = this.workspace.get(doc.id);
    if (mode === 'load' && !here) {
      const before = this.workspace.activeId;
      this.workspace.takePlaceholder();
      this.workspace.create({ name, text: read.text, format: read.format, hostId, path, file, language: doc.chosenLanguage, at });
      if (!wasActive && this.workspace.get(before)) this.workspace.activate(before);
      this.scheduleRecovery();
      return;
    }
    if (!here) {
      // Closed while its file came: the host need not keep it.
      this.channel.request('forget', hostId).catch(() => {});
      return;
    }
    const fileState = this.workspace.makeState(read.text, { ...doc, format: read.format });
    if (mode === 'load' && !doc.dirty) {
      this.workspace.replace(doc.id, { state: fileState, format: read.format, hostId, path });
    } else if (mode === 'revert') {
      this.workspace.activate(doc.id);
      this.ui.apply({
        changes: { from: 0, to: doc.state.doc.length, insert: fileState.doc },
        effects: lineBreakEffect(read.format),
        userEvent: 'revert',
      });
      this.workspace.setFormat(doc.id, read.format);
      this.workspace.markSaved(doc.id, doc.state.doc, { hostId, path, format: read.format });
      this.ui.focus();
    } else {
      this.workspace.markSaved(doc.id, fileState.doc, { hostId, path });
    }
    doc.file = file;
    doc.loading = false;
    this.scheduleRecovery();
  }

  // Called after every edit; cheap, the upload itself is debounced.
  scheduleRecovery() {
    if (this.recovery.timer !== null || !this.started) return;
    this.recovery.timer = this.timers.setTimeout(() => {
      this.recovery.timer = null;
      this.uploadRecovery(false);
    }, RECOVERY_DELAY);
  }

  // Uploads the unsaved documents; `clear` stores nothing (after a save-all or discard).
  async uploadRecovery(clear) {
    if (this.recovery.timer !== null && clear) {
      this.timers.clearTimeout(this.recovery.timer);
      this.recovery.timer = null;
    }
    if (this.recovery.running) {
      this.recovery.again = true;
      await this.recovery.running;
      if (!clear) return;
    }
    const docs = clear ? [] : this.workspace.docs;
    const built = buildRecovery(docs.map((d) => ({
      name: d.name, file: d.file, dirty: d.dirty, language: d.chosenLanguage,
      length: d.dirty ? d.state.doc.length : 0, text: () => [...textPieces(d.state, d.format)].join(''),
    })), docs.findIndex((d) => d.id === this.workspace.activeId));
    // Said once for each new set of documents left out, by name.
    const skipped = built.skipped.join(', ');
    if (skipped !== '' && skipped !== this.recovery.skipped) this.ui.notice(`${this.label('restore_error')} ${skipped}`, 'error');
    this.recovery.skipped = skipped;
    if (built.count === 0 && !this.recovery.stored) return;
    this.recovery.running = this.channel.sendBytes('recovery', built.bytes, { timeout: TRANSFER_TIMEOUT })
      .then(() => { this.recovery.stored = built.count > 0; }, () => {})
      .finally(() => { this.recovery.running = null; });
    await this.recovery.running;
    if (this.recovery.again) {
      this.recovery.again = false;
      if (!clear) this.scheduleRecovery();
    }
  }

  // ---- automation ----

  // Replaces the active document's text as typing would.
  edit(text) {
    const doc = this.workspace.active();
    if (!doc) throw new Error('no active document');
    this.ui.replaceText(String(text));
  }
}
