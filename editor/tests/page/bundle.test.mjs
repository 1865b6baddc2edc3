import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';

const here = path.dirname(fileURLToPath(import.meta.url));
const resources = process.env.VYR_EDITOR_RESOURCES ?? path.join(here, '../../resources');

function bundle() {
  let file = process.env.VYR_WORKSPACE_JS;
  if (!file) {
    file = path.join(mkdtempSync(path.join(tmpdir(), 'vyr-page-')), 'workspace.js');
    execFileSync(process.execPath, [path.join(here, '../../workspace/build.mjs'), file]);
  }
  return readFileSync(file, 'utf8');
}

// The host's start script: the page script as the body of a function of `config`.
function startScript(js, config) {
  return `((config) => {\n${js}\n})(${JSON.stringify(config)})`;
}

test('the bundle runs as the body of the start function and needs the channel', () => {
  const js = bundle();
  assert.doesNotMatch(js, /sourceMappingURL/);
  assert.doesNotMatch(js, /^\s*(import|export)\s/m);
  const script = new vm.Script(startScript(js, { labels: {}, examples: [], css: '', icons: null, dark: false, web: true }));
  const engine = { TextEncoder, TextDecoder, queueMicrotask, setTimeout, clearTimeout };
  assert.equal(script.runInNewContext({ ...engine }), false, 'no window: not started');
  assert.equal(script.runInNewContext({ ...engine, window: {}, document: { documentElement: { style: {} } }, navigator: { userAgent: '' } }), false, 'no channel: not started');
});

test('the page never builds markup from text, blocks on a dialog or navigates', () => {
  const js = bundle();
  const banned = [/innerHTML/, /outerHTML/, /insertAdjacentHTML/, /document\.write/, /\balert\(/, /\bconfirm\(/,
    /\bprompt\(/, /window\.open\b/, /\blocation\.(assign|replace|href)/, /\beval\(/, /new Function\(/];
  for (const pattern of banned) assert.doesNotMatch(js, pattern);
});

test('the entry page loads nothing from outside and runs no inline script', () => {
  const html = readFileSync(path.join(resources, 'index.html'), 'utf8');
  const csp = /<meta http-equiv="Content-Security-Policy" content="([^"]+)"/.exec(html)?.[1];
  assert.ok(csp, 'a content policy');
  const rules = new Map(csp.split(';').map((r) => r.trim().split(/\s+/)).map(([k, ...v]) => [k, v]));
  assert.deepEqual(rules.get('default-src'), ["'none'"]);
  assert.deepEqual(rules.get('script-src'), ["'self'"]);
  assert.deepEqual(rules.get('base-uri'), ["'none'"]);
  assert.doesNotMatch(html, /<script/i);
  assert.doesNotMatch(html, /(src|href)="(https?:|\/\/|\/)/i);
  assert.match(html, /id="vyr-workspace"/);
});

test('packaged files are UTF-8 and the icons are path data', () => {
  for (const name of ['workspace.css', 'field_notes.md', 'tide.rs', 'shots.json', 'icons.json', 'index.html']) {
    const bytes = readFileSync(path.join(resources, name));
    assert.ok(bytes.length > 0, name);
    assert.doesNotThrow(() => new TextDecoder('utf-8', { fatal: true }).decode(bytes), name);
  }
  const icons = JSON.parse(readFileSync(path.join(resources, 'icons.json'), 'utf8'));
  for (const name of ['sidebar', 'new', 'open', 'save', 'search', 'settings', 'close']) {
    assert.match(icons[name], /^M[\d\s.,MmLlHhVvCcSsQqTtAaZz-]+$/, name);
  }
});
