// A plain text field for screen readers, standing in for CodeMirror's text.
// The web engine's bridge reports no caret, no selection and a garbled text
// for an editable element that is not a form field; a text area it reports
// whole. So while assistive technology is on, the focus sits in a text area
// holding the lines around the caret, with the editor's selection; its keys
// run the editor's own key bindings, and what is typed into it goes into the
// document. The document stays the one source: the field only mirrors it.

import { EditorSelection } from '@codemirror/state';
import { EditorView, runScopeHandlers, ViewPlugin } from '@codemirror/view';

import { el } from './dom.js';

// Lines kept on each side of the selection, and the most text the field holds.
export const AROUND = 40;
export const MOST = 100000;

// The slice of the document the field shows: [from, to) in the document, its
// text with "\n" breaks, and the main selection's ends as offsets in that text.
export function mirrorOf(state, around = AROUND, most = MOST) {
  const { doc } = state;
  const { anchor, head } = state.selection.main;
  const first = Math.max(1, doc.lineAt(Math.min(anchor, head)).number - around);
  const last = Math.min(doc.lines, doc.lineAt(Math.max(anchor, head)).number + around);
  let from = doc.line(first).from;
  let to = doc.line(last).to;
  // A long selection or a long line: the part about the caret.
  if (to - from > most) {
    from = Math.max(from, Math.min(head - (most >> 1), to - most));
    to = Math.min(to, from + most);
  }
  const at = (pos) => Math.min(Math.max(pos, from), to) - from;
  return { from, to, text: doc.sliceString(from, to, '\n'), anchor: at(anchor), head: at(head) };
}

// The one replacement that turns `before` into `after`: [start, end) of
// `before` gives way to `inserted`.
export function changeBetween(before, after) {
  let start = 0;
  const shorter = Math.min(before.length, after.length);
  while (start < shorter && before.charCodeAt(start) === after.charCodeAt(start)) start++;
  let end = before.length;
  let endAfter = after.length;
  while (end > start && endAfter > start && before.charCodeAt(end - 1) === after.charCodeAt(endAfter - 1)) {
    end--;
    endAfter--;
  }
  return { start, end, inserted: after.slice(start, endAfter) };
}

export class Reader {
  // parent: where the field goes, beside the editor; view() gives the shown editor.
  constructor({ parent, labels, view }) {
    this.view = view;
    this.shown = null;
    // Escape, then Tab leaves the text; Tab alone indents.
    this.leaving = false;
    const hint = el('span', { id: 'vyr-reader-hint', hidden: true, text: labels.text_hint ?? '' });
    this.field = el('textarea', {
      class: 'vyr-reader', 'aria-label': labels.editor ?? '', 'aria-describedby': hint.id, title: labels.text_hint ?? '',
      spellcheck: 'false', autocomplete: 'off', autocorrect: 'off', autocapitalize: 'off', wrap: 'off',
      onkeydown: (e) => this.keydown(e), oninput: () => this.input(),
      onfocus: () => this.view()?.dom.classList.add('vyr-reading'),
      onblur: () => this.view()?.dom.classList.remove('vyr-reading'),
    });
    parent.append(this.field, hint);
    // The editor's own text is left out of the tree and takes no focus of its
    // own: a click in it lands here.
    const reader = this;
    this.extension = [EditorView.contentAttributes.of({ tabindex: '-1', 'aria-hidden': 'true' }), ViewPlugin.define((view) => {
      const onFocus = () => reader.field.focus({ preventScroll: true });
      view.contentDOM.addEventListener('focus', onFocus);
      reader.show(view.state);
      return {
        update(update) { if (update.docChanged || update.selectionSet) reader.show(update.state); },
        destroy() { view.contentDOM.removeEventListener('focus', onFocus); },
      };
    })];
  }

  holds(target) { return target === this.field; }

  // Mirrors the state's text and selection; the field is only written where it differs.
  show(state) {
    const m = mirrorOf(state);
    this.shown = m;
    const { field } = this;
    if (field.value !== m.text) field.value = m.text;
    const start = Math.min(m.anchor, m.head);
    const end = Math.max(m.anchor, m.head);
    const direction = m.head < m.anchor ? 'backward' : 'forward';
    if (field.selectionStart !== start || field.selectionEnd !== end || field.selectionDirection !== direction) {
      field.setSelectionRange(start, end, direction);
    }
  }

  keydown(e) {
    const view = this.view();
    if (!view || e.isComposing) return;
    if (e.key === 'Tab' && this.leaving && !e.ctrlKey && !e.altKey && !e.metaKey) {
      this.leaving = false;
      return;
    }
    if (!['Shift', 'Control', 'Alt', 'Meta'].includes(e.key)) this.leaving = e.key === 'Escape';
    if (runScopeHandlers(view, e, 'editor')) e.preventDefault();
  }

  // What was typed, pasted or cut in the field goes into the document.
  input() {
    const view = this.view();
    const shown = this.shown;
    if (!view || !shown) return;
    const { field } = this;
    const { start, end, inserted } = changeBetween(shown.text, field.value);
    const { state } = view;
    const text = inserted.replace(/\n/g, state.lineBreak);
    const main = state.selection.main;
    const from = shown.from + start;
    const to = shown.from + end;
    // Typing over the selection goes to every cursor, as in the editor itself.
    const spec = from === main.from && to === main.to
      ? state.replaceSelection(text)
      : { changes: { from, to, insert: text }, selection: EditorSelection.cursor(from + text.length) };
    view.dispatch(spec, { userEvent: inserted === '' ? 'delete' : 'input.type', scrollIntoView: true });
    // The field's own caret may sit elsewhere than the document's: the document's wins.
    this.show(view.state);
  }
}
