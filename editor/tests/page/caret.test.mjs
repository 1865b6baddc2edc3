import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Blinker } from '../../workspace/src/caret.js';

// Timers on a clock the test moves.
function clock() {
  let now = 0, next = 1;
  const intervals = new Map();
  return {
    setInterval(fn, ms) { intervals.set(next, { fn, ms, due: now + ms }); return next++; },
    clearInterval(id) { intervals.delete(id); },
    pending: () => intervals.size,
    advance(ms) {
      const end = now + ms;
      for (;;) {
        const due = [...intervals.values()].filter((t) => t.due <= end).sort((a, b) => a.due - b.due)[0];
        if (!due) break;
        now = due.due;
        due.due += due.ms;
        due.fn();
      }
      now = end;
    },
  };
}

function blinking() {
  const timers = clock();
  const shown = [];
  const blinker = new Blinker((visible) => shown.push(visible), { period: 1200, timers });
  return { timers, shown, blinker };
}

test('a focused caret toggles once each half cycle: two frames a cycle', () => {
  const { timers, shown, blinker } = blinking();
  blinker.restart(true);
  assert.deepEqual(shown, [], 'it starts shown, which needs no frame');
  timers.advance(599);
  assert.deepEqual(shown, []);
  timers.advance(1);
  assert.deepEqual(shown, [false]);
  timers.advance(600 * 3);
  assert.deepEqual(shown, [false, true, false, true]);
});

test('a restart shows the caret solid and begins the cycle again', () => {
  const { timers, shown, blinker } = blinking();
  blinker.restart(true);
  timers.advance(700);
  assert.deepEqual(shown, [false]);
  blinker.restart(true);
  assert.deepEqual(shown, [false, true]);
  timers.advance(599);
  assert.deepEqual(shown, [false, true], 'a full half cycle solid after the caret moved');
  assert.equal(timers.pending(), 1, 'one timer, not one per restart');
});

test('without focus, or stopped, the caret stays shown and no timer runs', () => {
  const cases = [
    ['unfocused', (b) => b.restart(false)],
    ['stopped', (b) => b.stop()],
  ];
  for (const [name, end] of cases) {
    const { timers, shown, blinker } = blinking();
    blinker.restart(true);
    timers.advance(600);
    end(blinker);
    assert.deepEqual(shown, [false, true], name);
    assert.equal(timers.pending(), 0, name);
    timers.advance(6000);
    assert.deepEqual(shown, [false, true], `${name}: nothing drawn after`);
  }
});
