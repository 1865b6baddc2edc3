// Syntax support per language key (see languages.js). The bundle keeps each
// language as a lazily initialised module: its grammar is decoded only when
// a document of that language appears, not while the page starts.

const LOADERS = {
  markdown: () => import('@codemirror/lang-markdown').then((m) => m.markdown()),
  rust: () => import('@codemirror/lang-rust').then((m) => m.rust()),
  json: () => import('@codemirror/lang-json').then((m) => m.json()),
  cpp: () => import('@codemirror/lang-cpp').then((m) => m.cpp()),
  javascript: () => import('@codemirror/lang-javascript').then((m) => m.javascript({ jsx: true })),
  typescript: () => import('@codemirror/lang-javascript').then((m) => m.javascript({ typescript: true, jsx: true })),
  python: () => import('@codemirror/lang-python').then((m) => m.python()),
  html: () => import('@codemirror/lang-html').then((m) => m.html()),
  css: () => import('@codemirror/lang-css').then((m) => m.css()),
  sql: () => import('@codemirror/lang-sql').then((m) => m.sql()),
  yaml: () => import('@codemirror/lang-yaml').then((m) => m.yaml()),
  xml: () => import('@codemirror/lang-xml').then((m) => m.xml()),
  go_lang: () => import('@codemirror/lang-go').then((m) => m.go()),
  java: () => import('@codemirror/lang-java').then((m) => m.java()),
};

const ready = new Map();
const loading = new Map();

// The extension for a language key; plain text, and a language still loading, have none.
export function syntaxFor(key) {
  return ready.get(key) ?? [];
}

// True once syntaxFor(key) gives the language's full support.
export function syntaxReady(key) {
  return !LOADERS[key] || ready.has(key);
}

// Loads a language once; resolves with its extension.
export function loadSyntax(key) {
  if (syntaxReady(key)) return Promise.resolve(syntaxFor(key));
  if (!loading.has(key)) {
    loading.set(key, LOADERS[key]().then((ext) => {
      ready.set(key, ext);
      loading.delete(key);
      return ext;
    }, (e) => {
      loading.delete(key);
      throw e;
    }));
  }
  return loading.get(key);
}

export const SYNTAX_KEYS = Object.keys(LOADERS);
