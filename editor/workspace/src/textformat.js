// How a file's text is laid out, so that saving writes back the same line
// breaks and byte order mark it was read with.

import { Text } from '@codemirror/state';

export const PLAIN_FORMAT = Object.freeze({ bom: false, lineBreak: 'lf' });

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
