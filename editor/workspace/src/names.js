// Telling apart documents and recent files that share a name: each one whose
// name collides gets the shortest run of its folders, nearest first, that no
// other one of the same name ends with; a run that reaches the root starts with "/".

import { baseName } from './languages.js';

function folders(path) {
  const parts = String(path).split(/[\\/]+/).filter((p) => p !== '');
  parts.pop();
  return parts;
}

// entries: [{key, name, path}] (path may be null); returns Map key -> hint, '' for none.
export function folderHints(entries) {
  const byName = new Map();
  for (const e of entries) {
    if (!byName.has(e.name)) byName.set(e.name, []);
    byName.get(e.name).push(e);
  }
  const hints = new Map();
  for (const group of byName.values()) {
    const withPath = group.filter((e) => typeof e.path === 'string' && e.path !== '');
    for (const e of group) hints.set(e.key, '');
    if (group.length < 2) continue;
    for (const e of withPath) {
      const own = folders(e.path);
      const others = withPath.filter((o) => o !== e).map((o) => folders(o.path).join('/'));
      let n = 1;
      for (; n < own.length; n++) {
        const suffix = `/${own.slice(-n).join('/')}`;
        if (!others.some((o) => `/${o}`.endsWith(suffix))) break;
      }
      const hint = own.slice(-n).join('/');
      // All of its folders: shown from the root, as "/etc" beside "tmp/etc", "/" for the root itself.
      hints.set(e.key, n >= own.length && /^[\\/]/.test(e.path) ? `/${hint}` : hint);
    }
  }
  return hints;
}

// "hello.txt (docs)" where a hint is needed, else the name.
export function withHint(name, hint) {
  return hint ? `${name} (${hint})` : name;
}

// Hints for the open documents, by document id.
export function documentHints(docs) {
  return folderHints(docs.map((d) => ({ key: d.id, name: d.name, path: d.path })));
}

// The names the recent list shows, in list order.
export function recentNames(paths) {
  const hints = folderHints(paths.map((p, i) => ({ key: i, name: baseName(p) || p, path: p })));
  return paths.map((p, i) => withHint(baseName(p) || p, hints.get(i)));
}
