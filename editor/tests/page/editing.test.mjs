import { test } from 'node:test';
import assert from 'node:assert/strict';
import { EditorSelection, EditorState, history, undo } from './cm.mjs';
import { runEdit } from '../../workspace/src/editing.js';
import { loadSyntax } from '../../workspace/src/syntax.js';

// A text with the selection marked: "[" and "]" around a range, "|" for a cursor.
function marked(text, extensions = []) {
  const ranges = [];
  let plain = '';
  let anchor = null;
  for (const ch of text) {
    if (ch === '|') ranges.push(EditorSelection.cursor(plain.length));
    else if (ch === '[') anchor = plain.length;
    else if (ch === ']') { ranges.push(EditorSelection.range(anchor, plain.length)); anchor = null; }
    else plain += ch;
  }
  return EditorState.create({
    doc: plain, selection: EditorSelection.create(ranges.length ? ranges : [EditorSelection.cursor(0)]),
    extensions: [EditorState.allowMultipleSelections.of(true), history(), extensions],
  });
}

function show(state) {
  let out = state.doc.toString();
  const ranges = [...state.selection.ranges].sort((a, b) => b.from - a.from);
  for (const r of ranges) out = r.empty ? `${out.slice(0, r.from)}|${out.slice(r.from)}` : `${out.slice(0, r.from)}[${out.slice(r.from, r.to)}]${out.slice(r.to)}`;
  return out;
}

function run(name, text, language = 'markdown', extensions = []) {
  let state = marked(text, extensions);
  const done = runEdit(name, { state, dispatch: (tr) => { state = tr.state; } }, language);
  return { done, text: show(state), state };
}

test('Markdown formatting wraps the selection and a second use unwraps it', () => {
  const cases = [
    ['bold', 'a [word] b', 'a **[word]** b'],
    ['bold', 'a **[word]** b', 'a [word] b'],
    ['bold', 'a [**word**] b', 'a [word] b'],
    ['bold', 'x|y', 'x**|**y'],
    ['bold', 'x**|**y', 'x|y'],
    ['italic', '[word]', '*[word]*'],
    ['italic', '*[word]*', '[word]'],
    // Italic inside bold is added, not mistaken for it, and taken off again.
    ['italic', '**[word]**', '***[word]***'],
    ['italic', '***[word]***', '**[word]**'],
    ['bold', '***[word]***', '*[word]*'],
    ['code', 'call [f()] now', 'call `[f()]` now'],
    ['code', '`[f()]`', '[f()]'],
    ['code', '[a\nb]', '```\n[a\nb]\n```'],
    ['code', 'x [a\nb]', 'x \n```\n[a\nb]\n```'],
    // Every range of a multiple selection.
    ['bold', '[one] and [two]', '**[one]** and **[two]**'],
    ['link', 'see [the docs] now', 'see [the docs](|) now'],
    ['link', 'see [https://example.org/a] now', 'see [|](https://example.org/a) now'],
    ['link', 'x|', 'x[|]()'],
    ['heading', 'Ti|tle', '# Ti|tle'],
    ['heading', '# Ti|tle', '## Ti|tle'],
    ['heading', '###### Ti|tle', 'Ti|tle'],
    ['heading', '[a\nb]', '# [a\n# b]'],
    ['heading', '#hashtag|', '# #hashtag|'],
  ];
  for (const [name, before, want] of cases) {
    const got = run(name, before);
    assert.equal(got.done, true, `${name} ${before}`);
    assert.equal(got.text, want, `${name} ${JSON.stringify(before)}`);
  }
});

test('Markdown formatting acts only in Markdown and undoes in one step', () => {
  const plain = run('bold', 'a [word] b', 'plain');
  assert.deepEqual([plain.done, plain.text], [false, 'a [word] b']);
  const done = run('bold', '[one] [two]');
  let undone = null;
  undo({ state: done.state, dispatch: (tr) => { undone = tr.state; } });
  assert.equal(undone.sliceDoc(), 'one two');
});

test('the editing commands act on the lines of the selection', async () => {
  const js = await loadSyntax('javascript');
  const cases = [
    ['duplicate_line', 'one\ntw|o\n', 'one\ntwo\ntw|o\n'],
    ['indent', '[a\nb]', '  [a\n  b]'],
    ['outdent', '    a|', '  a|'],
    ['single_cursor', 'a| b| c|', 'a| b c'],
    ['toggle_comment', 'let [a];', '// let [a];'],
    ['toggle_comment', '// let [a];', 'let [a];'],
    ['select_all', 'a|b', '[ab]'],
  ];
  for (const [name, before, want] of cases) {
    const got = run(name, before, 'javascript', js);
    assert.equal(got.text, want, `${name} ${JSON.stringify(before)}`);
  }
});
