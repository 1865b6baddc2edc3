// Bundles the page into workspace.js: the body of the host's start function,
// which receives `config` and must return true.
import { build } from 'esbuild';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const here = path.dirname(fileURLToPath(import.meta.url));
const outfile = process.argv[2];
if (!outfile) {
  console.error('usage: node build.mjs <output workspace.js>');
  process.exit(2);
}

await build({
  entryPoints: [path.join(here, 'src', 'main.js')],
  outfile,
  bundle: true,
  format: 'iife',
  globalName: 'VyrWorkspace',
  footer: { js: 'return VyrWorkspace.boot(config);' },
  minify: true,
  sourcemap: false,
  legalComments: 'none',
  target: ['chrome102'],
  charset: 'utf8',
  // Only the subword motions of @codemirror/commands use a word segmenter,
  // and the page binds none; as a global its test is kept, and creating it
  // loads the engine's word-break data while the page starts.
  define: { 'Intl.Segmenter': 'undefined' },
  logLevel: 'warning',
});
