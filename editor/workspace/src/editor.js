// The CodeMirror side: one view whose state is swapped per document, with
// the settings applied through compartments. The view is built with the
// first document shown, so the page never lays out an empty one first.

import { history, indentWithTab, redo, undo } from '@codemirror/commands';
import { bracketMatching, foldGutter, indentOnInput, indentUnit, syntaxHighlighting } from '@codemirror/language';
import { gotoLine, highlightSelectionMatches, openSearchPanel, search } from '@codemirror/search';
import { Compartment, EditorSelection, EditorState, Prec } from '@codemirror/state';
import {
  crosshairCursor, dropCursor, EditorView, highlightActiveLine, highlightActiveLineGutter,
  highlightSpecialChars, keymap, lineNumbers, rectangularSelection,
} from '@codemirror/view';
import { classHighlighter } from '@lezer/highlight';

import { drawSelectionBlinking } from './caret.js';
import { EDITOR_KEYMAP, KEYS, MARKDOWN_COMMANDS, PAGE_KEYS } from './commands.js';
import { runEdit } from './editing.js';
import { FindPanel } from './findpanel.js';
import { highlightWords } from './highlights.js';
import { Reader } from './reader.js';
import { lineBreakExtension, separatorOf, splitLines } from './textformat.js';
import { spelling } from './spelling.js';
import { loadSyntax, syntaxFor, syntaxReady } from './syntax.js';

// Grammars are decoded when the page is idle, after the first paint.
const later = (fn) => (typeof requestIdleCallback === 'function' ? requestIdleCallback(fn, { timeout: 200 }) : setTimeout(fn, 0));

// The texts of CodeMirror's own go-to-line dialog; the find panel is the page's.
const PHRASES = { close: 'cancel', 'Go to line': 'go_to', go: 'go' };

export class EditorPane {
  // onState(docId, state) sees every new state; onCommand(name) runs a page command from a key.
  constructor({ parent, labels, onState, onCommand }) {
    this.onState = onState;
    this.docId = null;
    this.doc = null;
    this.settings = null;
    this.wanted = new Set();
    this.version = 0;
    this.parts = {
      language: new Compartment(), numbers: new Compartment(), wrap: new Compartment(), tab: new Compartment(),
      dark: new Compartment(), highlights: new Compartment(),
      spelling: new Compartment(),
    };
    this.highlighted = { key: '[]', extension: [] };
    const phrases = {};
    for (const [phrase, key] of Object.entries(PHRASES)) if (labels[key]) phrases[phrase] = labels[key];
    // Markdown formatting keys give way to the editor's own outside Markdown.
    const commandKeys = Object.entries({ ...KEYS, ...PAGE_KEYS }).map(([key, name]) => ({
      key,
      run: () => {
        if (MARKDOWN_COMMANDS.includes(name) && this.doc?.language !== 'markdown') return false;
        onCommand(name);
        return true;
      },
      preventDefault: true,
    }));
    // With a screen reader on, a plain text field follows the text for it.
    this.reader = globalThis.vyrAssistive === true ? new Reader({ parent, labels, view: () => this.view }) : null;
    this.base = [
      ...(this.reader ? [this.reader.extension] : []),
      Prec.highest(keymap.of(commandKeys)),
      EditorState.phrases.of(phrases),
      highlightActiveLineGutter(), highlightSpecialChars(), history(), drawSelectionBlinking(), dropCursor(),
      EditorState.allowMultipleSelections.of(true), indentOnInput(), syntaxHighlighting(classHighlighter),
      bracketMatching(), rectangularSelection(), crosshairCursor(), highlightActiveLine(), highlightSelectionMatches(),
      search({ top: true, createPanel: (view) => new FindPanel(view, labels) }),
      // Pasted text takes the document's own line breaks.
      EditorView.clipboardInputFilter.of((text, state) => text.replace(/\r\n?|\n/g, state.lineBreak)),
      keymap.of([...EDITOR_KEYMAP, indentWithTab]),
      EditorView.contentAttributes.of({ autocorrect: 'off', autocapitalize: 'off' }),
      // The text box's own name: screen readers announce it on focus.
      ...(labels.editor ? [EditorView.contentAttributes.of({ 'aria-label': labels.editor })] : []),
    ];
    this.parent = parent;
    this.view = null;
    // Where each document was scrolled when it was last shown: the view is one
    // for all of them, so its scroll position would otherwise carry over.
    this.scrolls = new WeakMap();
  }

  createView(state) {
    this.view = new EditorView({
      parent: this.parent,
      state,
      dispatchTransactions: (trs, view) => {
        view.update(trs);
        if (this.docId !== null) this.onState(this.docId, view.state);
      },
    });
  }

  raw(language) {
    const s = this.settings ?? { numbers: true, wrap: false, tabSize: 4, highlights: [] };
    return {
      highlights: this.highlightsFor(s.highlights),
      dark: EditorView.darkTheme.of(this.dark === true),
      language: syntaxFor(language),
      numbers: s.numbers ? lineNumbers() : [],
      wrap: s.wrap ? EditorView.lineWrapping : [],
      tab: [EditorState.tabSize.of(s.tabSize), indentUnit.of(' '.repeat(s.tabSize))],
      spelling: spelling(s.spelling === true, language),
    };
  }

  // One extension per list of words, kept while the list stays the same.
  highlightsFor(words) {
    const key = JSON.stringify(words ?? []);
    if (key !== this.highlighted.key) this.highlighted = { key, extension: highlightWords(words) };
    return this.highlighted.extension;
  }

  configured(language) {
    const raw = this.raw(language);
    const { language: lang, numbers, wrap, tab, dark, highlights } = this.parts;
    // Line numbers sit left of the fold markers.
    return [lang.of(raw.language), numbers.of(raw.numbers), foldGutter(), wrap.of(raw.wrap), tab.of(raw.tab), dark.of(raw.dark),
      highlights.of(raw.highlights), this.parts.spelling.of(raw.spelling)];
  }

  // Which language a document's state was configured with; null while its grammar loads.
  configuredFor(doc) {
    doc.configVersion = this.version;
    if (syntaxReady(doc.language)) {
      doc.shownLanguage = doc.language;
    } else {
      doc.shownLanguage = null;
      this.want(doc.language);
    }
  }

  // Loads a language and gives it to the shown document when that one waits for it.
  want(key) {
    if (this.wanted.has(key)) return;
    this.wanted.add(key);
    later(() => loadSyntax(key).then(() => {
      const doc = this.doc;
      if (doc && this.docId === doc.id && doc.shownLanguage !== doc.language && syntaxReady(doc.language)) this.reconfigure(doc);
    }, () => { this.wanted.delete(key); }));
  }

  // A file keeps its own line breaks.
  makeState(text, doc) {
    this.configuredFor(doc);
    return EditorState.create({
      doc: splitLines(text, separatorOf(doc.format)),
      extensions: [this.base, lineBreakExtension(doc.format), this.configured(doc.language)],
    });
  }

  // Shows a document; its state keeps its own history and selection, and the
  // pane its scroll position.
  show(doc) {
    const fresh = doc.configVersion === this.version && doc.shownLanguage === (syntaxReady(doc.language) ? doc.language : null);
    if (!this.view) {
      this.createView(doc.state);
      this.docId = doc.id;
      this.doc = doc;
    } else if (this.docId !== doc.id || this.view.state !== doc.state) {
      if (this.doc) this.scrolls.set(this.doc, this.view.scrollSnapshot());
      this.docId = null;
      this.view.setState(doc.state);
      this.docId = doc.id;
      this.doc = doc;
      // A document shown for the first time starts at its cursor, not where the last one was.
      const scroll = this.scrolls.get(doc) ?? EditorView.scrollIntoView(doc.state.selection.main.head, { y: 'nearest' });
      this.view.dispatch({ effects: scroll });
    }
    if (!fresh) this.reconfigure(doc);
  }

  reconfigure(doc) {
    const raw = this.raw(doc.language);
    this.configuredFor(doc);
    this.view.dispatch({ effects: Object.keys(this.parts).map((k) => this.parts[k].reconfigure(raw[k])) });
  }

  applySettings(settings, doc, dark) {
    this.settings = settings;
    this.dark = dark;
    this.version++;
    if (doc && this.docId === doc.id) this.reconfigure(doc);
  }

  // Until a document is shown there is no view, and nothing to act on.
  focus() { this.view?.focus(); }
  undo() { if (this.view) { undo(this.view); this.view.focus(); } }
  redo() { if (this.view) { redo(this.view); this.view.focus(); } }
  find() { if (this.view) openSearchPanel(this.view); }
  goTo() { if (this.view) gotoLine(this.view); }

  // One of the page's editing commands on the shown document.
  edit(name) {
    if (!this.view) return false;
    const done = runEdit(name, this.view, this.doc?.language);
    this.view.focus();
    return done;
  }

  // A transaction on the shown document (a conversion, a revert).
  apply(spec) {
    if (!this.view) throw new Error('no document shown');
    this.view.dispatch(spec);
  }

  // Puts the cursor at `pos` with its line in the middle of the view.
  reveal(pos) {
    if (!this.view) return;
    const at = Math.min(pos, this.view.state.doc.length);
    this.view.dispatch({ selection: EditorSelection.cursor(at), effects: EditorView.scrollIntoView(at, { y: 'center' }) });
    this.view.focus();
  }

  state() { return this.view?.state ?? null; }

  // The text a key press would target: only the shown editor's.
  holds(target) { return this.view !== null && (this.view.contentDOM.contains(target) || this.reader?.holds(target) === true); }

  replaceText(text) {
    if (!this.view) throw new Error('no document shown');
    this.view.dispatch({ changes: { from: 0, to: this.view.state.doc.length, insert: text }, userEvent: 'input.type' });
  }

  cursor() {
    if (!this.view) return { line: 1, column: 1, cursors: 1, selected: 0 };
    const { state } = this.view;
    const head = state.selection.main.head;
    const line = state.doc.lineAt(head);
    const selected = state.selection.ranges.reduce((n, r) => n + (r.to - r.from), 0);
    return { line: line.number, column: head - line.from + 1, cursors: state.selection.ranges.length, selected };
  }
}
