// Spelling: the engine underlines possible misspellings where the text is
// prose (plain text, Markdown, and the comments of code), never in code
// itself, and only while the setting is on. The engine checks an element when
// its nearest spellcheck attribute says "true".

import { syntaxTree } from '@codemirror/language';
import { RangeSetBuilder } from '@codemirror/state';
import { Decoration, EditorView, ViewPlugin } from '@codemirror/view';

export const PROSE_LANGUAGES = new Set(['plain', 'markdown']);
// Markdown's nodes that hold code, addresses or markup rather than words.
const MARKDOWN_CODE = /^(InlineCode|FencedCode|CodeBlock|CodeText|CodeInfo|URL|Autolink|HTMLTag|HTMLBlock|LinkLabel|ProcessingInstruction)$/;
const COMMENT = /Comment/;

const unchecked = Decoration.mark({ attributes: { spellcheck: 'false' } });
const checked = Decoration.mark({ attributes: { spellcheck: 'true' } });

// The ranges of the visible text whose checking differs from the text around
// them: code inside prose, or comments inside code.
export function spellingRanges(state, ranges, prose) {
  const out = [];
  const tree = syntaxTree(state);
  for (const { from, to } of ranges) {
    tree.iterate({
      from, to,
      enter(node) {
        const hit = prose ? MARKDOWN_CODE.test(node.name) : COMMENT.test(node.name);
        if (!hit) return undefined;
        if (node.to > node.from) out.push({ from: node.from, to: node.to });
        return false;
      },
    });
  }
  return out;
}

function marks(prose) {
  const build = (view) => {
    const builder = new RangeSetBuilder();
    for (const r of spellingRanges(view.state, view.visibleRanges, prose)) builder.add(r.from, r.to, prose ? unchecked : checked);
    return builder.finish();
  };
  return ViewPlugin.fromClass(class {
    constructor(view) { this.decorations = build(view); this.tree = syntaxTree(view.state); }
    update(u) {
      const tree = syntaxTree(u.state);
      if (u.docChanged || u.viewportChanged || tree !== this.tree) {
        this.tree = tree;
        this.decorations = build(u.view);
      }
    }
  }, { decorations: (p) => p.decorations });
}

// The editor's extension for a document of `language` with spelling on or off.
export function spelling(on, language) {
  if (!on) return EditorView.contentAttributes.of({ spellcheck: 'false' });
  const prose = PROSE_LANGUAGES.has(language);
  return [EditorView.contentAttributes.of({ spellcheck: prose ? 'true' : 'false' }), marks(prose)];
}
