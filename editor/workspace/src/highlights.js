// The words chosen in the settings, marked wherever they stand as whole
// words in the visible text, whatever their case.

import { Decoration, MatchDecorator, ViewPlugin } from '@codemirror/view';

const escape = (word) => word.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

// The pattern that finds the words, or null for none; the longest is tried first.
export function highlightPattern(words) {
  if (!Array.isArray(words) || words.length === 0) return null;
  const alternatives = [...words].sort((a, b) => b.length - a.length).map(escape).join('|');
  return new RegExp(`(?<![\\p{L}\\p{N}_])(?:${alternatives})(?![\\p{L}\\p{N}_])`, 'giu');
}

const mark = Decoration.mark({ class: 'vyr-highlight' });

export function highlightWords(words) {
  const regexp = highlightPattern(words);
  if (!regexp) return [];
  const decorator = new MatchDecorator({ regexp, decoration: () => mark });
  return ViewPlugin.define((view) => ({
    decorations: decorator.createDeco(view),
    update(update) { this.decorations = decorator.updateDeco(update, this.decorations); },
  }), { decorations: (plugin) => plugin.decorations });
}
