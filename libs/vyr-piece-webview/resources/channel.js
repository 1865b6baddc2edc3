(function (generation, menu, name) {
  'use strict';
  var LIMIT = 65536, CAPACITY = 16, QUEUE = 48, TIMEOUT = 15000, CHUNK = 24576, SELECTION = 4096;
  var w = window;
  var wake = null;
  if (typeof w.__vyrChannelWake === 'function') {
    wake = function () { return w.__vyrChannelWake(); };
  } else if (typeof w.vyrMessage === 'function') {
    wake = function () { return w.vyrMessage(name, ''); };
  }
  if (!wake || typeof w.AbortController !== 'function' || typeof w.atob !== 'function' ||
      typeof w.btoa !== 'function') {
    return false;
  }
  var previous = w.vyrChannel;
  if (previous && typeof previous.close === 'function') {
    try { previous.close(); } catch (e) { /* the old channel is gone either way */ }
  }

  var out = [], pending = new Map(), running = new Map();
  var serial = 0, closed = false, signalled = false;
  var popup = null, focusBefore = null, popupButtons = [], popupIndex = 0;
  var commands = Array.isArray(menu) ? menu : [];
  var listeners = [];

  function fail(text) { return new Error(text); }
  function utf8Length(s) {
    var n = 0;
    for (var i = 0; i < s.length; i++) {
      var c = s.charCodeAt(i);
      if (c < 0x80) n += 1;
      else if (c < 0x800) n += 2;
      else if (c >= 0xd800 && c <= 0xdbff && i + 1 < s.length &&
               (s.charCodeAt(i + 1) & 0xfc00) === 0xdc00) { n += 4; i++; }
      else n += 3;
    }
    return n;
  }
  function encode(packet) {
    var text = JSON.stringify(packet);
    if (utf8Length(text) > LIMIT) throw fail('TooLarge');
    return text;
  }
  function signal() {
    if (signalled || closed) return;
    signalled = true;
    queueMicrotask(function () {
      if (!signalled || closed) return;
      try {
        var r = wake();
        if (r && typeof r.then === 'function') r.then(null, function () { close(); });
      } catch (e) { close(); }
    });
  }
  function enqueue(text) {
    if (closed) throw fail('Disconnected');
    if (out.length >= QUEUE) throw fail('Busy');
    out.push(text);
    signal();
  }
  function removeQueued(text) {
    var i = out.indexOf(text);
    if (i < 0) return false;
    out.splice(i, 1);
    return true;
  }

  function request(method, value, options) {
    options = options || {};
    return new Promise(function (resolve, reject) {
      if (pending.size >= CAPACITY) { reject(fail('Busy')); return; }
      var sig = options.signal;
      if (sig && sig.aborted) { reject(fail('Cancelled')); return; }
      var id = ++serial;
      var text;
      try {
        text = encode({ kind: 'call', id: id, method: method, value: value });
        enqueue(text);
      } catch (e) { reject(e); return; }
      var timeout = options.timeout == null ? TIMEOUT : options.timeout;
      var entry = { text: text, finish: null };
      var timer = setTimeout(function () { cancel(id, 'Timeout'); }, timeout);
      var onAbort = function () { cancel(id, 'Cancelled'); };
      entry.finish = function (ok, result) {
        clearTimeout(timer);
        if (sig) sig.removeEventListener('abort', onAbort);
        pending.delete(id);
        if (ok) resolve(result); else reject(fail(String(result)));
      };
      pending.set(id, entry);
      if (sig) sig.addEventListener('abort', onAbort, { once: true });
    });
  }

  function cancel(id, reason) {
    var entry = pending.get(id);
    if (!entry) return;
    entry.finish(false, reason);
    if (removeQueued(entry.text)) return;
    if (closed) return;
    try { enqueue(encode({ kind: 'cancel', id: id })); } catch (e) { close(); }
  }

  function toBase64(bytes) {
    var s = '';
    for (var i = 0; i < bytes.length; i += 8192) {
      s += String.fromCharCode.apply(null, bytes.subarray(i, Math.min(i + 8192, bytes.length)));
    }
    return w.btoa(s);
  }
  var ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
  var SEXTET = new Int8Array(128).fill(-1);
  for (var k = 0; k < 64; k++) SEXTET[ALPHABET.charCodeAt(k)] = k;
  function sextet(text, i) {
    var c = text.charCodeAt(i);
    return c < 128 ? SEXTET[c] : -1;
  }
  // Two Base64 characters read as one 16-bit lane of their ASCII bytes give twelve
  // bits at once: PAIRS maps every lane to them (0xffff: not two Base64 characters).
  var PAIRS = null, ascii = null, lanes = null, encoder = null;
  var LITTLE = new Uint8Array(new Uint16Array([1]).buffer)[0] === 1;
  function pairsReady(n) {
    if (typeof w.TextEncoder !== 'function') return false;
    if (!PAIRS) {
      PAIRS = new Uint16Array(65536).fill(0xffff);
      for (var a = 0; a < 64; a++) {
        for (var b = 0; b < 64; b++) {
          var x = ALPHABET.charCodeAt(a), y = ALPHABET.charCodeAt(b);
          PAIRS[LITTLE ? x | (y << 8) : (x << 8) | y] = (a << 6) | b;
        }
      }
      encoder = new w.TextEncoder();
    }
    // One scratch buffer, grown as needed, serves every chunk.
    if (!ascii || ascii.length < n) {
      ascii = new Uint8Array(Math.max(n, CHUNK / 3 * 4 + 4));
      lanes = new Uint16Array(ascii.buffer);
    }
    return true;
  }
  // Padded Base64 is decoded straight into the bytes; anything else goes through atob,
  // which accepts and refuses exactly as before.
  function fromBase64(text) {
    var n = text.length;
    if (n % 4 === 0) {
      var pad = n > 0 && text.charCodeAt(n - 1) === 61 ? (text.charCodeAt(n - 2) === 61 ? 2 : 1) : 0;
      var bytes = new Uint8Array(n / 4 * 3 - pad);
      var full = pad > 0 ? n - 4 : n;
      var j = 0, i = 0, a, b, c, d, v;
      if (full > 0 && pairsReady(n)) {
        // Only ASCII fills exactly n bytes: anything else is left to atob below.
        var done = encoder.encodeInto(text, ascii.subarray(0, n));
        if (done.read === n && done.written === n) {
          for (var lane = 0, last = full >> 1; lane < last; lane += 2) {
            a = PAIRS[lanes[lane]]; b = PAIRS[lanes[lane + 1]];
            if ((a | b) > 4095) break;
            v = (a << 12) | b;
            bytes[j] = v >> 16; bytes[j + 1] = (v >> 8) & 255; bytes[j + 2] = v & 255;
            j += 3;
          }
          i = j / 3 * 4;
        }
      }
      for (; i < full; i += 4) {
        a = sextet(text, i); b = sextet(text, i + 1); c = sextet(text, i + 2); d = sextet(text, i + 3);
        if ((a | b | c | d) < 0) break;
        v = (a << 18) | (b << 12) | (c << 6) | d;
        bytes[j] = v >> 16; bytes[j + 1] = (v >> 8) & 255; bytes[j + 2] = v & 255;
        j += 3;
      }
      if (i === full) {
        if (pad === 0) return bytes;
        a = sextet(text, i); b = sextet(text, i + 1); c = pad === 1 ? sextet(text, i + 2) : 0;
        if ((a | b | c) >= 0) {
          bytes[j] = (a << 2) | (b >> 4);
          if (pad === 1) bytes[j + 1] = ((b & 15) << 4) | (c >> 2);
          return bytes;
        }
      }
    }
    var s = w.atob(text);
    var out = new Uint8Array(s.length);
    for (var m = 0; m < s.length; m++) out[m] = s.charCodeAt(m);
    return out;
  }

  async function sendStream(method, source, options) {
    var stream = ++serial;
    var offset = 0;
    for await (var item of source) {
      if (!(item instanceof Uint8Array)) throw new TypeError('Uint8Array');
      for (var start = 0; start < item.length; start += CHUNK) {
        var slice = item.subarray(start, Math.min(start + CHUNK, item.length));
        await request('$bytes', { method: method, stream: stream, offset: offset, end: false,
                                  data: toBase64(slice) }, options);
        offset += slice.length;
      }
    }
    await request('$bytes', { method: method, stream: stream, offset: offset, end: true, data: '' }, options);
  }
  function sendBytes(method, bytes, options) { return sendStream(method, [bytes], options); }

  function queueReply(id, ok, result) {
    var packet = ok ? { kind: 'reply', id: id, value: result }
                    : { kind: 'reply', id: id, value: null, error: result };
    try { enqueue(encode(packet)); return; } catch (e) { /* try the short form */ }
    try { enqueue(encode({ kind: 'reply', id: id, error: 'TooLarge' })); } catch (e) { close(); }
  }

  function receive(packet) {
    if (!packet || typeof packet !== 'object') return;
    var id = packet.id;
    if (packet.kind === 'reply') {
      var entry = pending.get(id);
      if (!entry) return;
      if (packet.error === undefined || packet.error === null) entry.finish(true, packet.value);
      else entry.finish(false, packet.error);
    } else if (packet.kind === 'cancel') {
      var ctl = running.get(id);
      if (ctl) { running.delete(id); ctl.abort(); }
    } else if (packet.kind === 'call') {
      if (running.size >= CAPACITY) {
        enqueue(encode({ kind: 'reply', id: id, error: 'Busy' }));
        return;
      }
      var controller = new w.AbortController();
      running.set(id, controller);
      var method = packet.method, value = packet.value;
      queueMicrotask(function () {
        if (controller.signal.aborted) return;
        var result;
        try {
          if (method === '$bytes') {
            if (typeof api.onbytes !== 'function') throw fail('Unhandled');
            var block = value || {};
            result = api.onbytes(block.method, fromBase64(block.data),
                                 { stream: block.stream, offset: block.offset, end: block.end },
                                 controller.signal);
          } else {
            if (typeof api.onrequest !== 'function') throw fail('Unhandled');
            result = api.onrequest(method, value, controller.signal);
          }
        } catch (e) { result = Promise.reject(e); }
        Promise.resolve(result).then(function (v) { settle(true, v); },
                                     function (e) { settle(false, e); });
      });
      function settle(ok, v) {
        if (running.get(id) !== controller || closed) return;
        running.delete(id);
        if (ok) queueReply(id, true, v);
        else queueReply(id, false, (v && v.message) ? v.message : String(v));
      }
    }
  }

  function exchange(epoch, text) {
    if (closed || epoch !== generation) return null;
    signalled = false;
    if (typeof text === 'string' && text.length > 0) receive(JSON.parse(text));
    var first = out.shift();
    if (out.length > 0) signal();
    return first === undefined ? {} : JSON.parse(first);
  }

  function close() {
    if (closed) return;
    closed = true;
    dismiss(false);
    queueMicrotask(function () {
      try {
        var r = wake();
        if (r && typeof r.then === 'function') r.then(null, function () {});
      } catch (e) { /* nobody to tell */ }
    });
    var calls = Array.from(pending.values());
    pending.clear();
    calls.forEach(function (entry) { entry.finish(false, 'Disconnected'); });
    var serving = Array.from(running.values());
    running.clear();
    serving.forEach(function (ctl) { ctl.abort(); });
    out.length = 0;
    listeners.forEach(function (l) { l[0].removeEventListener(l[1], l[2], l[3]); });
    listeners.length = 0;
  }

  // ---- context menu ----
  function listen(target, type, fn, capture) {
    target.addEventListener(type, fn, capture);
    listeners.push([target, type, fn, capture]);
  }
  function dismiss(restore) {
    if (!popup) return;
    var p = popup, before = focusBefore;
    popup = null; focusBefore = null; popupButtons = [];
    if (p.parentNode) p.parentNode.removeChild(p);
    if (restore && before && before.isConnected && typeof before.focus === 'function') {
      try { before.focus({ preventScroll: true }); } catch (e) { /* focus is best effort */ }
    }
  }
  function selectionOf(target) {
    var text = '';
    if (target && typeof target.selectionStart === 'number' && typeof target.value === 'string') {
      text = target.value.substring(target.selectionStart, target.selectionEnd);
    } else if (typeof w.getSelection === 'function') {
      var s = w.getSelection();
      text = s ? String(s) : '';
    }
    var limit = SELECTION;
    if (text.length > SELECTION) {
      var c = text.charCodeAt(SELECTION - 1);
      if (c >= 0xd800 && c <= 0xdbff) limit = SELECTION - 1;
    }
    return { selection: text.length > limit ? text.substring(0, limit) : text, truncated: text.length > limit };
  }
  function focusButton(i) {
    popupIndex = i;
    var b = popupButtons[i];
    if (b) b.focus({ preventScroll: true });
  }
  function open(target, x, y) {
    dismiss(false);
    if (!target || typeof target.closest !== 'function') return false;
    var holder = target.closest('[data-vyr-menu]');
    var key = holder ? holder.getAttribute('data-vyr-menu') || '' : '';
    var offered = commands.filter(function (c) { return c.target == null || c.target === key; });
    if (offered.length === 0) return false;
    var doc = w.document;
    focusBefore = doc.activeElement;
    var sel = selectionOf(target);
    var context = { target: key, x: x, y: y, selection: sel.selection, truncated: sel.truncated };
    var box = doc.createElement('div');
    box.setAttribute('role', 'menu');
    box.setAttribute('style', 'position:fixed;z-index:2147483647;background:Canvas;color:CanvasText;' +
      'border:1px solid;padding:4px;max-height:95vh;max-width:95vw;overflow:auto');
    popupButtons = offered.map(function (c) {
      var b = doc.createElement('button');
      b.type = 'button';
      b.setAttribute('role', 'menuitem');
      b.tabIndex = -1;
      b.textContent = c.label;
      b.setAttribute('style', 'display:block;width:100%;text-align:start;padding:.4em .8em;font:inherit');
      b.addEventListener('click', function () {
        dismiss(true);
        var value = Object.assign({}, context, { id: c.id });
        request('$menu', value).then(null, function () {});
      });
      box.appendChild(b);
      return b;
    });
    box.addEventListener('keydown', function (e) {
      var n = popupButtons.length;
      switch (e.key) {
        case 'Tab': dismiss(true); return;
        case 'Escape': dismiss(true); break;
        case 'ArrowDown': focusButton((popupIndex + 1) % n); break;
        case 'ArrowUp': focusButton((popupIndex + n - 1) % n); break;
        case 'Home': focusButton(0); break;
        case 'End': focusButton(n - 1); break;
        default: return;
      }
      e.preventDefault();
      e.stopPropagation();
    });
    popup = box;
    doc.body.appendChild(box);
    var left = Math.max(0, Math.min(x, w.innerWidth - box.offsetWidth));
    var top = Math.max(0, Math.min(y, w.innerHeight - box.offsetHeight));
    box.style.left = left + 'px';
    box.style.top = top + 'px';
    focusButton(0);
    return true;
  }

  var api = {
    generation: generation,
    request: request,
    sendBytes: sendBytes,
    sendStream: sendStream,
    onrequest: null,
    onbytes: null,
    close: close,
    exchange: exchange
  };
  Object.defineProperty(api, 'closed', { get: function () { return closed; }, enumerable: true });
  w.vyrChannel = api;

  if (commands.length > 0) {
    var doc = w.document;
    listen(doc, 'contextmenu', function (e) {
      if (e.defaultPrevented || (popup && popup.contains(e.target))) return;
      if (open(e.target, e.clientX, e.clientY)) e.preventDefault();
    }, false);
    listen(doc, 'keydown', function (e) {
      if (e.defaultPrevented) return;
      if (e.key !== 'ContextMenu' && !(e.key === 'F10' && e.shiftKey)) return;
      var t = e.target, r = t && typeof t.getBoundingClientRect === 'function' ? t.getBoundingClientRect() : null;
      if (open(t, r ? r.left : 0, r ? r.bottom : 0)) e.preventDefault();
    }, false);
    listen(doc, 'pointerdown', function (e) {
      if (popup && !popup.contains(e.target)) dismiss(false);
    }, true);
  }
  listen(w, 'pagehide', function () { close(); }, false);
  var ready;
  try {
    ready = new w.CustomEvent('vyrchannelready', { detail: api });
  } catch (e) {
    ready = null;
  }
  if (ready) w.dispatchEvent(ready);
  return true;
})
