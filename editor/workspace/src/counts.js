// Word and character counts of a document for the status bar. A document's
// text is a tree whose leaves are shared between its versions and end at line
// breaks, so counts are kept per leaf: after an edit only the changed leaves
// are counted again, whatever the document's size.

// Letters, digits and marks, joined by an apostrophe, hyphen or dot inside a word.
const WORD = /[\p{L}\p{N}\p{M}_]+(?:['’.\-][\p{L}\p{N}\p{M}_]+)*/gu;
const HIGH_SURROGATE = /[\uD800-\uDBFF]/g;

const perLeaf = new WeakMap();

// Counts of a piece of text with no line break.
export function countLine(line) {
  let words = 0;
  for (const _ of line.matchAll(WORD)) words++;
  const characters = line.length - (line.match(HIGH_SURROGATE)?.length ?? 0);
  return { words, characters };
}

// {words, characters} of a CodeMirror Text; characters are code points, line
// breaks not counted. With `deadline` (a function that is true once time is
// up) it may stop early and answer null; what it counted is kept, so calling
// again goes on from there.
export function textCounts(text, deadline = null) {
  const known = perLeaf.get(text);
  if (known) return known;
  let words = 0;
  let characters = 0;
  if (text.children) {
    let complete = true;
    for (const child of text.children) {
      const c = textCounts(child, deadline);
      if (c === null) { complete = false; continue; }
      words += c.words;
      characters += c.characters;
    }
    if (!complete) return null;
  } else {
    if (deadline?.()) return null;
    for (const line of text.iterLines()) {
      const c = countLine(line);
      words += c.words;
      characters += c.characters;
    }
  }
  const counts = { words, characters };
  perLeaf.set(text, counts);
  return counts;
}
