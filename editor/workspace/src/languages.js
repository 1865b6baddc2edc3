// Language of a document, chosen by its file name. The keys are also the
// label keys of the language names.

const BY_EXTENSION = new Map([
  ['md', 'markdown'], ['markdown', 'markdown'], ['mdown', 'markdown'], ['mkd', 'markdown'],
  ['rs', 'rust'],
  ['json', 'json'], ['jsonc', 'json'], ['json5', 'json'], ['geojson', 'json'], ['webmanifest', 'json'],
  ['c', 'cpp'], ['h', 'cpp'], ['cc', 'cpp'], ['cpp', 'cpp'], ['cxx', 'cpp'], ['c++', 'cpp'],
  ['hh', 'cpp'], ['hpp', 'cpp'], ['hxx', 'cpp'], ['h++', 'cpp'], ['ipp', 'cpp'], ['inl', 'cpp'],
  ['js', 'javascript'], ['mjs', 'javascript'], ['cjs', 'javascript'], ['jsx', 'javascript'],
  ['ts', 'typescript'], ['mts', 'typescript'], ['cts', 'typescript'], ['tsx', 'typescript'],
  ['py', 'python'], ['pyw', 'python'], ['pyi', 'python'],
  ['html', 'html'], ['htm', 'html'], ['xhtml', 'html'],
  ['css', 'css'],
  ['sql', 'sql'], ['ddl', 'sql'],
  ['yaml', 'yaml'], ['yml', 'yaml'],
  ['xml', 'xml'], ['xsd', 'xml'], ['xsl', 'xml'], ['xslt', 'xml'], ['svg', 'xml'], ['plist', 'xml'], ['csproj', 'xml'],
  ['go', 'go_lang'],
  ['java', 'java'],
]);

const BY_NAME = new Map([
  ['package-lock.json', 'json'],
  ['.babelrc', 'json'],
  ['.eslintrc', 'json'],
  ['sconstruct', 'python'],
  ['sconscript', 'python'],
]);

// Every language the page offers, in the order the language picker lists them:
// prose first, then source files.
export const PROSE_LANGUAGES = Object.freeze(['plain', 'markdown']);
export const SOURCE_LANGUAGES = Object.freeze([
  'cpp', 'css', 'go_lang', 'html', 'java', 'javascript', 'json', 'python', 'rust', 'sql', 'typescript', 'xml', 'yaml',
]);

// File name without folders; both separators count since paths may come from anywhere.
export function baseName(name) {
  const text = String(name ?? '');
  const trimmed = text.replace(/[\\/]+$/, '');
  const cut = Math.max(trimmed.lastIndexOf('/'), trimmed.lastIndexOf('\\'));
  return trimmed.slice(cut + 1);
}

export function languageFor(name) {
  const base = baseName(name).toLowerCase();
  const exact = BY_NAME.get(base);
  if (exact) return exact;
  const dot = base.lastIndexOf('.');
  if (dot <= 0 || dot === base.length - 1) return 'plain';
  return BY_EXTENSION.get(base.slice(dot + 1)) ?? 'plain';
}
