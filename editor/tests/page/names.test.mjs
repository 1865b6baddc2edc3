import { test } from 'node:test';
import assert from 'node:assert/strict';
import { documentHints, folderHints, recentNames, withHint } from '../../workspace/src/names.js';

test('names that collide get the nearest folders that tell them apart', () => {
  const cases = [
    [['/home/a/hello.txt', '/home/b/hello.txt'], ['a', 'b']],
    [['/m/x/a/hello.txt', '/m/y/a/hello.txt', '/m/b/hello.txt'], ['x/a', 'y/a', 'b']],
    [['C:\\work\\hello.txt', 'C:\\home\\hello.txt'], ['work', 'home']],
    // A run of folders that reaches the root reads as a path from it.
    [['/hello.txt', '/a/hello.txt'], ['/', '/a']],
    [['/etc/hosts', '/tmp/etc/hosts', '/srv/data/hosts'], ['/etc', '/tmp/etc', 'data']],
    [['/a/hello.txt', '/b/hello.txt'], ['/a', '/b']],
    [['/a/hello.txt', null], ['/a', '']],
    [['a/hello.txt', 'b/a/hello.txt'], ['a', 'b/a']],
  ];
  for (const [paths, want] of cases) {
    const hints = folderHints(paths.map((path, key) => ({ key, name: 'hello.txt', path })));
    assert.deepEqual(paths.map((_, i) => hints.get(i)), want, JSON.stringify(paths));
  }
});

test('tabs, lists and the title show the hint only where names collide', () => {
  const docs = [
    { id: 1, name: 'hello.txt', path: '/home/me/a/hello.txt' },
    { id: 2, name: 'hello.txt', path: '/home/me/b/hello.txt' },
    { id: 3, name: 'notes.md', path: '/home/me/a/notes.md' },
    { id: 4, name: 'Untitled', path: null },
  ];
  const hints = documentHints(docs);
  assert.deepEqual(docs.map((d) => withHint(d.name, hints.get(d.id))),
    ['hello.txt (a)', 'hello.txt (b)', 'notes.md', 'Untitled']);
  assert.deepEqual(recentNames(['/a/x.rs', '/b/x.rs', '/b/y.rs']), ['x.rs (/a)', 'x.rs (/b)', 'y.rs']);
});
