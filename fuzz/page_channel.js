// The page end of the channel under Node: random packets from the host for
// SECONDS. Every exchange answers, and the page's fast Base64 decoder gives
// exactly what atob gives (or refuses where atob refuses).
'use strict';
const fs = require('fs');

const [source, seconds = '10'] = [fs.readFileSync(process.argv[2], 'utf8'), process.argv[3]];
const deadline = Date.now() + Number(seconds) * 1000;

const firstSeed = (Number(process.env.FUZZ_SEED || Date.now()) >>> 0) || 1;
let seed = firstSeed;
function random() { // xorshift32: a failing run can be repeated with FUZZ_SEED
  seed ^= seed << 13; seed >>>= 0; seed ^= seed >>> 17; seed ^= seed << 5; seed >>>= 0;
  return seed / 4294967296;
}
const pick = (list) => list[Math.floor(random() * list.length)];
const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=\u00e9 -_\n';
function text(max) {
  let s = '';
  for (let n = Math.floor(random() * max); n > 0; n--) s += pick(ALPHABET);
  return s;
}
function base64ish() {
  const bytes = Uint8Array.from({ length: Math.floor(random() * 40) }, () => random() * 256);
  let s = btoa(String.fromCharCode(...bytes));
  for (let edits = Math.floor(random() * 3); edits > 0; edits--) {
    const at = Math.floor(random() * (s.length + 1));
    s = s.slice(0, at) + pick(ALPHABET) + s.slice(at + (random() < 0.5 ? 1 : 0));
  }
  return s;
}
function value(depth) {
  switch (Math.floor(random() * (depth > 2 ? 5 : 7))) {
    case 0: return null;
    case 1: return random() < 0.5;
    case 2: return Math.floor(random() * 2e9) - 1e9;
    case 3: return text(20);
    case 4: return random() * 1e300;
    case 5: return Array.from({ length: Math.floor(random() * 4) }, () => value(depth + 1));
    default: {
      const o = {};
      for (let n = Math.floor(random() * 4); n > 0; n--) o[pick(['a', 'method', 'data', 'id', text(4)])] = value(depth + 1);
      return o;
    }
  }
}
function packet() {
  const p = { kind: pick(['call', 'reply', 'cancel', 'other']), id: pick([1, 2, 3, -1, 1.5, 'x', null]) };
  if (p.kind === 'call') {
    p.method = pick(['$bytes', 'command', '']);
    p.value = p.method === '$bytes'
      ? { method: 'm', stream: 1, offset: 0, end: random() < 0.5, data: base64ish() }
      : value(0);
  } else if (random() < 0.7) {
    p.value = value(0);
    if (random() < 0.3) p.error = value(0);
  }
  return p;
}

function atobBytes(s) {
  try { return Array.from(atob(s), (c) => c.charCodeAt(0)); } catch (e) { return null; }
}

async function main() {
  const win = new EventTarget();
  Object.assign(win, { AbortController, atob, btoa, CustomEvent, TextEncoder });
  win.vyrMessage = () => Promise.resolve(null);
  const install = new Function('window', 'return ' + source)(win);
  const epoch = 1;
  if (install(epoch, [], '__vyrChannelSignal') !== true) throw new Error('the channel did not install');
  const decoded = [];
  win.vyrChannel.onbytes = (method, bytes) => { decoded.push(Array.from(bytes)); };
  win.vyrChannel.onrequest = (method, v) => v;

  let runs = 0;
  while (Date.now() < deadline) {
    const p = packet();
    decoded.length = 0;
    const answer = win.vyrChannel.exchange(epoch, JSON.stringify(p));
    if (answer === null || typeof answer !== 'object') throw new Error('no answer to ' + JSON.stringify(p));
    await new Promise((r) => setImmediate(r));
    while (Object.keys(win.vyrChannel.exchange(epoch, null)).length > 0) { /* drain the replies */ }
    if (p.kind === 'call' && p.method === '$bytes' && p.id !== null) {
      const expected = atobBytes(p.value.data);
      const got = decoded.length ? decoded[0] : null;
      if (JSON.stringify(expected) !== JSON.stringify(got))
        throw new Error(`Base64 ${JSON.stringify(p.value.data)}: page ${JSON.stringify(got)}, atob ${JSON.stringify(expected)}`);
    }
    runs++;
  }
  console.log(`stat::number_of_executed_units: ${runs}`);
}

main().catch((e) => { console.error(`check failed: ${e.message} (FUZZ_SEED=${firstSeed})`); process.exit(1); });
