// How a file's text is laid out, so that saving writes back the same line
// breaks and byte order mark it was read with.

import { Compartment, EditorState, Text, Transaction } from '@codemirror/state';

export const PLAIN_FORMAT = Object.freeze({ bom: false, lineBreak: 'lf' });
// The breaks a document can be converted to; "mixed" is only ever read.
export const LINE_BREAKS = Object.freeze(['lf', 'crlf', 'cr']);

const SEPARATORS = { lf: null, crlf: '\r\n', cr: '\r', mixed: '\n' };

// Splits off a byte order mark and names the line breaks: "lf", "crlf", "cr" or "mixed".
export function readFormat(text) {
  const bom = text.charCodeAt(0) === 0xfeff;
  const body = bom ? text.slice(1) : text;
  const crlf = countOf(body, '\r\n');
  const lf = countOf(body, '\n') - crlf;
  const cr = countOf(body, '\r') - crlf;
  let lineBreak = 'lf';
  if (crlf > 0 && lf === 0 && cr === 0) lineBreak = 'crlf';
  else if (cr > 0 && lf === 0 && crlf === 0) lineBreak = 'cr';
  else if (cr + crlf > 0) lineBreak = 'mixed';
  return { text: body, format: { bom, lineBreak } };
}

function countOf(text, needle) {
  let n = 0;
  for (let i = text.indexOf(needle); i >= 0; i = text.indexOf(needle, i + needle.length)) n++;
  return n;
}

// The separator the editor splits and joins lines with; null keeps the
// editor's default (any break read, "\n" written). A mixed file keeps its
// stray carriage returns inside the lines, so nothing is rewritten.
export function separatorOf(format) {
  return SEPARATORS[format?.lineBreak] ?? null;
}

export function sameFormat(a, b) {
  return a.bom === b.bom && a.lineBreak === b.lineBreak;
}

// Where each document's state keeps its line separator, so that a conversion
// changes it in place and the undo history stays.
export const lineBreaks = new Compartment();

export function lineBreakExtension(format) {
  return lineBreaks.of(lineSeparatorOf(separatorOf(format)));
}

// The effect that makes a state write its line breaks as `format` says.
export function lineBreakEffect(format) {
  return lineBreaks.reconfigure(lineSeparatorOf(separatorOf(format)));
}

function lineSeparatorOf(sep) {
  return sep === null ? [] : EditorState.lineSeparator.of(sep);
}

const STRAY = /\r\n|\r|\n/g;
const BREAK = Text.of(['', '']);

// The transaction that makes every line break of the state `lineBreak`: the
// separator changes, and a break left inside a line (a mixed file's other
// breaks) becomes a line break of its own. Where the separator and the break
// inside the line are the two halves of one CRLF, the half inside goes.
// Converting is not an edit to undo; the picker converts back.
export function convertLineBreaks(state, lineBreak) {
  if (!LINE_BREAKS.includes(lineBreak)) throw new Error(`unknown line break ${lineBreak}`);
  const sep = state.lineBreak;
  const changes = [];
  let pos = 0;
  let first = true;
  for (const line of state.doc.iterLines()) {
    if (line.indexOf('\r') >= 0 || line.indexOf('\n') >= 0) {
      const last = pos + line.length === state.doc.length;
      for (const m of line.matchAll(STRAY)) {
        const from = pos + m.index;
        const to = from + m[0].length;
        const halfBefore = sep === '\n' && m[0] === '\r' && to === pos + line.length && !last;
        const halfAfter = sep === '\r' && m[0] === '\n' && m.index === 0 && !first;
        changes.push({ from, to, insert: halfBefore || halfAfter ? '' : BREAK });
      }
    }
    pos += line.length + 1;
    first = false;
  }
  return {
    changes,
    effects: lineBreakEffect({ lineBreak }),
    annotations: Transaction.addToHistory.of(false),
  };
}

// The text to write, piece by piece: the mark, then lines joined by the state's break.
export function* textPieces(state, format) {
  if (format?.bom) yield '\ufeff';
  const sep = state.lineBreak;
  let first = true;
  for (const line of state.doc.iterLines()) {
    if (!first) yield sep;
    first = false;
    yield line;
  }
}

// A text's lines split by its one separator (none: line feeds, when the text
// has no carriage return): the lines the editor's own any-break pattern gives,
// about twice as fast on a large file. Anything else stays as it is.
export function splitLines(text, sep) {
  if (typeof text !== 'string') return text;
  if (sep === null && text.indexOf('\r') >= 0) return text;
  return Text.of(text.split(sep ?? '\n'));
}

// readFormat and splitLines in one step for a streamed text (see StreamText):
// without a carriage return its lines are already the editor's, mark aside.
export function readStreamFormat(streamed) {
  if (streamed.carriageReturn) {
    const read = readFormat(streamed.toString());
    return { text: splitLines(read.text, separatorOf(read.format)), format: read.format };
  }
  const lines = streamed.lines;
  const bom = lines[0].charCodeAt(0) === 0xfeff;
  if (bom) lines[0] = lines[0].slice(1);
  return { text: Text.of(lines), format: { bom, lineBreak: 'lf' } };
}
