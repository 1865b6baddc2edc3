// The page's readers of what the host stored for it, under Node: the recovery
// text (handed back at start) and the settings (handed back in "start"), fed
// random texts and values for SECONDS. Neither reader throws; what the recovery
// writer wrote reads back as it was; read settings are always within their
// bounds and read the same again.
//
//   node fuzz/page_stores.mjs SECONDS        (FUZZ_SEED repeats a run)
import assert from 'node:assert/strict';
import { buildRecovery, parseRecovery } from '../editor/workspace/src/recovery.js';
import {
  APPEARANCES, DEFAULT_SETTINGS, FONTS, FONT_SIZE, HIGHLIGHTS, TAB_SIZES, validateSettings,
} from '../editor/workspace/src/settings.js';

const seconds = Number(process.argv[2] ?? '10');
const deadline = Date.now() + seconds * 1000;
const firstSeed = (Number(process.env.FUZZ_SEED || Date.now()) >>> 0) || 1;
let seed = firstSeed;
function random() { // xorshift32
  seed ^= seed << 13; seed >>>= 0; seed ^= seed >>> 17; seed ^= seed << 5; seed >>>= 0;
  return seed / 4294967296;
}
const pick = (list) => list[Math.floor(random() * list.length)];
const ALPHABET = 'aZ09 #-_.\n\r\t"\\{}[]:,\u0000\u00e9\u2028\ud83c\udf0a';
function text(max) {
  let s = '';
  for (let n = Math.floor(random() * max); n > 0; n--) s += pick(ALPHABET);
  return s;
}
const KEYS = [...Object.keys(DEFAULT_SETTINGS), 'documents', 'active', 'v', 'name', 'file', 'path', 'text', '__proto__', 'constructor'];
// The key a document's file is kept under, as the recovery text keeps it.
const fileOf = (d) => (Number.isInteger(d.file) && d.file > 0 ? d.file : null);
function value(depth) {
  switch (Math.floor(random() * (depth > 2 ? 7 : 9))) {
    case 0: return null;
    case 1: return random() < 0.5;
    case 2: return Math.floor(random() * 64) - 16;
    case 3: return pick([1, 2, 3, 4, 8, 9, 14, 32, 33, 1.5, -0, NaN, Infinity, 1e300]);
    case 4: return text(12);
    case 5: return pick([...APPEARANCES, ...FONTS, '#12abEF', '#12ab', 'system ', '']);
    case 6: return Array.from({ length: Math.floor(random() * 30) }, () => text(60));
    case 7: return Array.from({ length: Math.floor(random() * 4) }, () => value(depth + 1));
    default: {
      const o = {};
      for (let n = Math.floor(random() * 6); n > 0; n--) o[pick(KEYS)] = value(depth + 1);
      return o;
    }
  }
}
const encoder = new TextEncoder();
function bytesOf(v) {
  const r = random();
  if (r < 0.3) return Uint8Array.from({ length: Math.floor(random() * 64) }, () => Math.floor(random() * 256));
  let s = JSON.stringify(r < 0.65 ? { active: value(2), documents: value(1), v: pick([1, 2, 2, '2']) } : v) ?? '';
  if (random() < 0.2) s = s.slice(0, Math.floor(random() * s.length));
  return encoder.encode(s);
}

function checkSettings(read) {
  assert.ok(APPEARANCES.includes(read.appearance));
  assert.ok(FONTS.includes(read.font));
  assert.ok(Number.isInteger(read.fontSize) && read.fontSize >= FONT_SIZE.min && read.fontSize <= FONT_SIZE.max);
  assert.ok(TAB_SIZES.includes(read.tabSize));
  for (const key of ['numbers', 'sidebar', 'wrap']) assert.equal(typeof read[key], 'boolean');
  assert.ok(read.highlights.length <= HIGHLIGHTS.count);
  for (const word of read.highlights) assert.ok([...word].length <= HIGHLIGHTS.length && word.trim() === word);
  assert.deepEqual(validateSettings(JSON.parse(JSON.stringify(read))), read);
}

function checkRestored(restored) {
  if (restored === null) return;
  assert.ok(Array.isArray(restored.documents));
  assert.ok(Number.isInteger(restored.active) && restored.active >= -1 && restored.active < restored.documents.length);
  for (const doc of restored.documents) {
    assert.ok(doc.text === null || typeof doc.text === 'string');
    assert.ok(doc.file === null || (Number.isInteger(doc.file) && doc.file > 0));
    assert.ok(doc.text !== null || doc.file !== null);
    assert.ok(doc.name === null || (typeof doc.name === 'string' && doc.name.trim() !== ''));
  }
}

let runs = 0;
try {
  while (Date.now() < deadline) {
    const v = value(0);
    checkSettings(validateSettings(v));
    checkRestored(parseRecovery(bytesOf(v)));
    const docs = Array.from({ length: Math.floor(random() * 5) }, () => {
      const t = text(40);
      return { name: text(8), file: pick([null, 0, -1, 1.5, 1 + Math.floor(random() * 64)]), dirty: random() < 0.6, length: t.length, text: () => t };
    });
    const active = Math.floor(random() * (docs.length + 1)) - 1;
    const built = buildRecovery(docs, active, 96 + Math.floor(random() * 400));
    const back = parseRecovery(built.bytes);
    if (built.count === 0) {
      assert.equal(built.bytes.length, 0);
      assert.equal(back, null);
    } else {
      checkRestored(back);
      assert.equal(back.documents.length, built.count);
      assert.equal(back.documents.filter((d) => d.text !== null).length, built.texts);
    }
    assert.equal(built.texts + built.skipped.length, docs.filter((d) => d.dirty).length);
    // What was kept comes back as it was, in tab order (a blank name as none).
    let at = 0;
    for (const doc of back?.documents ?? []) {
      const matches = (d) => (d.name.trim() !== '' ? d.name : null) === doc.name &&
        (fileOf(d) === doc.file) && (doc.text === null ? fileOf(d) !== null : d.dirty && d.text() === doc.text);
      while (at < docs.length && !matches(docs[at])) at++;
      assert.ok(at < docs.length, 'a restored document that was never written, or out of order');
      if (back.active === back.documents.indexOf(doc)) assert.ok(active >= 0 && matches(docs[active]), 'another active one');
      at++;
    }
    runs++;
  }
} catch (e) {
  console.error(`page_stores: check failed (FUZZ_SEED=${firstSeed}): ${e.stack}`);
  process.exit(1);
}
console.log(`stat::number_of_executed_units: ${runs}`);
