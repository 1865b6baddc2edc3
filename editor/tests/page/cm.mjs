// The page's own copies of CodeMirror, so tests and sources share one instance.
export { EditorSelection, EditorState } from '../../workspace/node_modules/@codemirror/state/dist/index.js';
export { history, undo, redo } from '../../workspace/node_modules/@codemirror/commands/dist/index.js';
export { ensureSyntaxTree, syntaxTree } from '../../workspace/node_modules/@codemirror/language/dist/index.js';
export { classHighlighter, highlightTree } from '../../workspace/node_modules/@lezer/highlight/dist/index.js';
