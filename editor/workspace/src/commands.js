// The commands the host's menu sends as "command". A shortcut can reach the
// page both as a key press and as the host's menu call; whichever comes
// second within a short window is the same press and is dropped.

export const COMMANDS = Object.freeze([
  'new_doc', 'open', 'save', 'save_as', 'close', 'reopen',
  'undo', 'redo', 'find', 'go_to', 'sidebar', 'settings',
]);

// The page's own bindings, matching the host's menu.
export const KEYS = Object.freeze({
  'Mod-n': 'new_doc', 'Mod-o': 'open', 'Mod-s': 'save', 'Mod-Shift-s': 'save_as',
  'Mod-w': 'close', 'Mod-Shift-t': 'reopen', 'Mod-z': 'undo', 'Mod-Shift-z': 'redo',
  'Mod-y': 'redo', 'Mod-f': 'find', 'Mod-l': 'go_to', 'Mod-Shift-b': 'sidebar', 'Mod-,': 'settings',
});

export const ECHO_MS = 400;

export class CommandGate {
  constructor(now = () => Date.now(), window = ECHO_MS) {
    this.now = now;
    this.window = window;
    this.last = new Map(); // command -> {source, at}
  }

  // True when the command should run; source is "key" or "host".
  admit(command, source) {
    const t = this.now();
    const prev = this.last.get(command);
    if (prev && prev.source !== source && t - prev.at < this.window) {
      this.last.delete(command);
      return false;
    }
    this.last.set(command, { source, at: t });
    return true;
  }
}

// The binding name of a key event ("Mod-Shift-s"), or null without Ctrl or Cmd.
export function keyName(e) {
  if (!(e.ctrlKey || e.metaKey) || e.altKey) return null;
  const key = e.key.length === 1 ? e.key.toLowerCase() : e.key;
  return `Mod-${e.shiftKey ? 'Shift-' : ''}${key}`;
}
