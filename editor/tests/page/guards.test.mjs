import { test } from 'node:test';
import assert from 'node:assert/strict';
import { isReloadKey } from '../../workspace/src/guards.js';

test('the keys that would reload the page are known', () => {
  const key = (k, mods = {}) => ({ key: k, ctrlKey: false, metaKey: false, altKey: false, ...mods });
  const cases = [
    [key('F5'), true], [key('r', { ctrlKey: true }), true], [key('R', { ctrlKey: true }), true],
    [key('BrowserRefresh'), true], [key('r'), false], [key('r', { ctrlKey: true, altKey: true }), false], [key('F6'), false],
  ];
  for (const [e, reloads] of cases) assert.equal(isReloadKey(e), reloads, JSON.stringify(e));
});
