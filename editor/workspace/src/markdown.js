// Markdown formatting of the selection, range by range, as editor commands
// ({state, dispatch} => handled). A second use takes the same formatting off.

import { EditorSelection } from '@codemirror/state';

const MARKERS = { bold: '**', italic: '*', code: '`' };

// Whether a run of marker characters (counted up to three) holds the marker:
// "*" is italic in runs of one or three, "**" is bold in runs of two or more.
function present(marker, run) {
  if (marker === '*') return run % 2 === 1;
  return run >= marker.length;
}

function runAt(text, from, step) {
  let n = 0;
  for (let i = from; n < 3 && i >= 0 && i < text.length && text[i] === text[from]; i += step) n++;
  return n;
}

// Wraps each range in the marker, or unwraps a range that already has it
// just around it or at both of its ends; an empty range gets a pair with the
// cursor inside.
function wrapWith(marker) {
  const n = marker.length;
  const c = marker[0];
  return ({ state, dispatch }) => {
    const tr = state.changeByRange((range) => {
      const text = state.sliceDoc(range.from, range.to);
      const before = state.sliceDoc(Math.max(0, range.from - 3), range.from);
      const after = state.sliceDoc(range.to, range.to + 3);
      const runBefore = before.endsWith(c) ? runAt(before, before.length - 1, -1) : 0;
      const runAfter = after.startsWith(c) ? runAt(after, 0, 1) : 0;
      if (present(marker, runBefore) && present(marker, runAfter)) {
        return {
          changes: [{ from: range.from - n, to: range.from }, { from: range.to, to: range.to + n }],
          range: EditorSelection.range(range.anchor - n, range.head - n),
        };
      }
      const runStart = text.startsWith(c) ? runAt(text, 0, 1) : 0;
      const runEnd = text.endsWith(c) ? runAt(text, text.length - 1, -1) : 0;
      if (text.length >= 2 * n + 1 && present(marker, runStart) && present(marker, runEnd)) {
        return {
          changes: { from: range.from, to: range.to, insert: text.slice(n, -n) },
          range: EditorSelection.range(range.from, range.to - 2 * n),
        };
      }
      if (marker === '`' && text.includes('\n')) return fence(state, range, text);
      return {
        changes: [{ from: range.from, insert: marker }, { from: range.to, insert: marker }],
        range: range.empty ? EditorSelection.cursor(range.from + n) : EditorSelection.range(range.from + n, range.to + n),
      };
    });
    dispatch(state.update(tr, { scrollIntoView: true, userEvent: 'input.format' }));
    return true;
  };
}

// Several lines of code become a fenced block on lines of their own.
function fence(state, range, text) {
  const open = state.doc.lineAt(range.from).from === range.from ? '```\n' : '\n```\n';
  const close = '\n```';
  return {
    changes: { from: range.from, to: range.to, insert: open + text + close },
    range: EditorSelection.range(range.from + open.length, range.from + open.length + text.length),
  };
}

export const bold = wrapWith(MARKERS.bold);
export const italic = wrapWith(MARKERS.italic);
export const code = wrapWith(MARKERS.code);

// [text](url): a selected address goes between the parentheses and the cursor
// into the brackets; any other selection becomes the text, the cursor going
// where the address is typed.
export function link({ state, dispatch }) {
  const tr = state.changeByRange((range) => {
    const text = state.sliceDoc(range.from, range.to);
    if (/^[a-z][a-z0-9+.-]*:\/\/\S+$/i.test(text.trim())) {
      return {
        changes: { from: range.from, to: range.to, insert: `[](${text.trim()})` },
        range: EditorSelection.cursor(range.from + 1),
      };
    }
    const inserted = `[${text}]()`;
    const at = range.empty ? range.from + 1 : range.from + inserted.length - 1;
    return { changes: { from: range.from, to: range.to, insert: inserted }, range: EditorSelection.cursor(at) };
  });
  dispatch(state.update(tr, { scrollIntoView: true, userEvent: 'input.format' }));
  return true;
}

// Each line touched by the selection goes one heading level deeper: text
// becomes "# ", "######" goes back to text.
export function heading({ state, dispatch }) {
  const lines = new Set();
  for (const r of state.selection.ranges) {
    for (let n = state.doc.lineAt(r.from).number; n <= state.doc.lineAt(r.to).number; n++) lines.add(n);
  }
  const changes = [];
  for (const n of [...lines].sort((a, b) => a - b)) {
    const line = state.doc.line(n);
    const m = /^(#{1,6})(\s+|$)/.exec(line.text);
    if (!m) changes.push({ from: line.from, insert: '# ' });
    else if (m[1].length < 6) changes.push({ from: line.from, insert: '#' });
    else changes.push({ from: line.from, to: line.from + m[0].length });
  }
  dispatch(state.update({ changes, scrollIntoView: true, userEvent: 'input.format' }));
  return true;
}

export const FORMATS = Object.freeze({ bold, italic, link, heading, code });
