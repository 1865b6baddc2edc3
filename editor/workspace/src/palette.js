// The command palette: every command of the page by its label, filtered as
// the person types, with its key beside it.

import { keyOf, keyText } from './commands.js';
import { el } from './dom.js';

// Entries whose label holds every typed word, those starting with the first word first.
export function filterEntries(entries, typed) {
  const words = typed.toLocaleLowerCase().split(/\s+/).filter(Boolean);
  if (words.length === 0) return entries;
  const hits = entries.filter((e) => {
    const label = e.label.toLocaleLowerCase();
    return words.every((w) => label.includes(w));
  });
  const starts = (e) => (e.label.toLocaleLowerCase().startsWith(words[0]) ? 0 : 1);
  return hits.map((e, i) => [e, i]).sort((a, b) => starts(a[0]) - starts(b[0]) || a[1] - b[1]).map(([e]) => e);
}

export class Palette {
  // entries() gives [{name, label}] at each opening; run(name) carries one out.
  constructor({ root, labels, entries, run }) {
    this.root = root;
    this.labels = labels;
    this.entries = entries;
    this.run = run;
    this.box = null;
  }

  get open() { return this.box !== null; }

  show() {
    if (this.box) { this.input.focus(); return; }
    const before = document.activeElement;
    const all = this.entries();
    let shown = all;
    let current = 0;
    const list = el('ul', { class: 'vyr-palette-list', role: 'listbox', id: 'vyr-palette-list', 'aria-label': this.labels.commands });
    const spoken = el('span', { class: 'vyr-spoken', role: 'status', 'aria-live': 'polite' });
    this.input = el('input', {
      class: 'vyr-palette-input', type: 'text', placeholder: this.labels.commands, 'aria-label': this.labels.commands,
      role: 'combobox', 'aria-expanded': 'true', 'aria-controls': 'vyr-palette-list', autocomplete: 'off', spellcheck: 'false',
    });
    const close = (focusBack = true) => {
      if (!this.box) return;
      this.box.remove();
      this.box = null;
      if (focusBack && before?.isConnected) before.focus({ preventScroll: true });
    };
    const choose = (entry) => {
      close(true);
      this.run(entry.name);
    };
    const draw = () => {
      list.replaceChildren(...shown.map((entry, i) => {
        const key = keyText(keyOf(entry.name));
        const item = el('li', { class: 'vyr-palette-item', role: 'option', id: `vyr-palette-${i}`,
          'aria-selected': i === current ? 'true' : 'false',
          onmousedown: (e) => e.preventDefault(), onclick: () => choose(entry) },
        el('span', { text: entry.label }), key ? el('kbd', { text: key }) : null);
        return item;
      }));
      this.input.setAttribute('aria-activedescendant', shown.length ? `vyr-palette-${current}` : '');
      // The engine's bridge says nothing of the active descendant: the highlighted command is said aloud.
      const entry = shown[current];
      const key = entry ? keyText(keyOf(entry.name)) : '';
      spoken.textContent = entry ? `${entry.label}${key ? `, ${key}` : ''}` : this.labels.no_commands ?? '';
      list.children[current]?.scrollIntoView({ block: 'nearest' });
    };
    this.input.addEventListener('input', () => {
      shown = filterEntries(all, this.input.value);
      current = 0;
      draw();
    });
    this.input.addEventListener('keydown', (e) => {
      if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
        e.preventDefault();
        if (shown.length) current = (current + (e.key === 'ArrowDown' ? 1 : shown.length - 1)) % shown.length;
        draw();
      } else if (e.key === 'Enter') {
        e.preventDefault();
        if (shown[current]) choose(shown[current]);
      } else if (e.key === 'Escape') {
        e.preventDefault();
        e.stopPropagation();
        close(true);
      }
    });
    this.input.addEventListener('blur', () => setTimeout(() => {
      if (this.box && !this.box.contains(document.activeElement)) close(false);
    }, 0));
    this.box = el('div', { class: 'vyr-palette', role: 'dialog', 'aria-label': this.labels.commands }, this.input, list, spoken,
      el('p', { class: 'vyr-palette-hint', text: this.labels.text_hint ?? '' }));
    this.root.append(this.box);
    draw();
    this.input.focus();
  }
}
