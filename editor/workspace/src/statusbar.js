// The status bar: where the cursor is, what is selected, the document's
// counts, and the pickers for its language, line breaks and encoding.

import { textCounts } from './counts.js';
import { el } from './dom.js';
import { PROSE_LANGUAGES, SOURCE_LANGUAGES } from './languages.js';
import { LINE_BREAKS } from './textformat.js';

// Counting a large document for the first time runs in slices between frames.
const SLICE_MS = 8;
const idle = (fn) => (typeof requestIdleCallback === 'function' ? requestIdleCallback(fn, { timeout: 500 }) : setTimeout(fn, 50));

// The status texts for a cursor report and the document's counts (null while counting).
export function statusTexts(labels, cursor, counts) {
  const L = labels;
  return {
    position: `${L.line} ${cursor.line}, ${L.column} ${cursor.column}`,
    selection: cursor.selected > 0 ? `${L.selection} ${cursor.selected}` : '',
    cursors: cursor.cursors > 1 ? `${L.cursors} ${cursor.cursors}` : '',
    words: counts ? `${L.words} ${counts.words}` : '',
    characters: counts ? `${L.characters} ${counts.characters}` : '',
  };
}

export class StatusBar {
  // actions: {setLanguage(key), setLineBreak(key), setEncoding(bom)}
  constructor({ labels, actions }) {
    const L = labels;
    this.labels = labels;
    this.text = null;
    this.pending = false;
    const span = (cls) => el('span', { class: cls });
    this.items = {
      position: span('vyr-status-position'), selection: span(''), cursors: span(''),
      words: span('vyr-status-count'), characters: span('vyr-status-count'),
    };
    const picker = (label, cls, onchange) => {
      const s = el('select', { class: `vyr-picker ${cls}`, title: label, 'aria-label': label, onchange: () => onchange(s.value) });
      return s;
    };
    this.language = picker(L.syntax, 'vyr-picker-language', (v) => actions.setLanguage(v));
    const option = (k) => el('option', { value: k, text: L[k] ?? k });
    const sources = el('optgroup', { label: L.source_files }, ...SOURCE_LANGUAGES.map(option));
    this.language.append(...PROSE_LANGUAGES.map(option), sources);
    // The source languages are listed by their shown names. The first
    // comparison by locale loads the engine's collation data, which costs more
    // than the rest of the bar: they are put in order once the page is idle,
    // or before the picker opens if it is used first.
    let ordered = false;
    const order = () => {
      if (ordered) return;
      ordered = true;
      sources.append(...[...sources.children].sort((a, b) => a.textContent.localeCompare(b.textContent)));
    };
    for (const type of ['pointerdown', 'focus', 'keydown']) this.language.addEventListener(type, order);
    idle(order);
    this.lineBreak = picker(L.line_ending, 'vyr-picker-breaks', (v) => actions.setLineBreak(v));
    // A file that mixes breaks says so; converting makes it one of the others.
    this.mixed = el('option', { value: 'mixed', text: L.mixed, disabled: true });
    this.lineBreak.append(...LINE_BREAKS.map((k) => el('option', { value: k, text: L[k] })), this.mixed);
    this.encoding = picker(L.encoding, 'vyr-picker-encoding', (v) => actions.setEncoding(v === 'bom'));
    this.encoding.append(el('option', { value: 'utf8', text: L.utf8 }), el('option', { value: 'bom', text: L.bom }));
    this.dom = el('footer', { class: 'vyr-status' },
      this.items.position, this.items.selection, this.items.cursors, this.items.words, this.items.characters,
      el('span', { class: 'vyr-grow' }), this.language, this.lineBreak, this.encoding);
  }

  render(cursor, doc) {
    const counts = doc ? this.counts(doc) : null;
    const texts = statusTexts(this.labels, cursor, counts);
    for (const [key, node] of Object.entries(this.items)) {
      node.textContent = texts[key];
      node.hidden = texts[key] === '';
    }
    for (const s of [this.language, this.lineBreak, this.encoding]) s.hidden = !doc;
    if (!doc) return;
    this.language.value = doc.language;
    this.mixed.hidden = doc.format.lineBreak !== 'mixed';
    this.lineBreak.value = doc.format.lineBreak;
    this.encoding.value = doc.format.bom ? 'bom' : 'utf8';
    // A picker is read by its name alone, so its choice goes in the name.
    for (const [s, label] of [[this.language, this.labels.syntax], [this.lineBreak, this.labels.line_ending], [this.encoding, this.labels.encoding]]) {
      const chosen = s.selectedOptions[0]?.textContent;
      s.setAttribute('aria-label', chosen ? `${label}: ${chosen}` : label);
    }
  }

  // The document's counts when they are at hand; else they are counted a slice
  // at a time and the bar is drawn again with them.
  counts(doc) {
    const text = doc.state.doc;
    const start = Date.now();
    const counts = textCounts(text, () => Date.now() - start > SLICE_MS);
    if (counts === null && !this.pending) {
      this.pending = true;
      idle(() => {
        this.pending = false;
        this.onCounted?.();
      });
    }
    return counts;
  }
}
