// Syntax support per language key (see languages.js).

import { cpp } from '@codemirror/lang-cpp';
import { css } from '@codemirror/lang-css';
import { html } from '@codemirror/lang-html';
import { javascript } from '@codemirror/lang-javascript';
import { json } from '@codemirror/lang-json';
import { markdown } from '@codemirror/lang-markdown';
import { python } from '@codemirror/lang-python';
import { rust } from '@codemirror/lang-rust';

const FACTORIES = {
  markdown: () => markdown(),
  rust: () => rust(),
  json: () => json(),
  cpp: () => cpp(),
  javascript: () => javascript({ jsx: true }),
  typescript: () => javascript({ typescript: true, jsx: true }),
  python: () => python(),
  html: () => html(),
  css: () => css(),
};

const cache = new Map();

// The extension for a language key; plain text has none.
export function syntaxFor(key) {
  const make = FACTORIES[key];
  if (!make) return [];
  if (!cache.has(key)) cache.set(key, make());
  return cache.get(key);
}

export const SYNTAX_KEYS = Object.keys(FACTORIES);
