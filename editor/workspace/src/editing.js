// The page's editing commands by name, as CodeMirror commands on a view. The
// Markdown ones act only in Markdown documents, so their keys fall through to
// the editor's own bindings elsewhere.

import {
  addCursorBelow, copyLineDown, indentLess, indentMore, selectAll, simplifySelection, toggleComment,
} from '@codemirror/commands';

import { FORMATS } from './markdown.js';

export const EDITS = Object.freeze({
  add_cursor: addCursorBelow,
  single_cursor: simplifySelection,
  duplicate_line: copyLineDown,
  toggle_comment: toggleComment,
  indent: indentMore,
  outdent: indentLess,
  select_all: selectAll,
});

export const MARKDOWN_EDITS = FORMATS;

export function isEdit(name) {
  return Object.hasOwn(EDITS, name) || Object.hasOwn(MARKDOWN_EDITS, name);
}

// Runs one edit on the view (or on {state, dispatch}); false when it does not apply.
export function runEdit(name, target, language) {
  if (Object.hasOwn(MARKDOWN_EDITS, name)) return language === 'markdown' && MARKDOWN_EDITS[name](target);
  const command = EDITS[name];
  return command ? command(target) : false;
}
