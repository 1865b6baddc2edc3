// The find and replace panel: CodeMirror's search state and commands under
// the page's own controls, with the number of matches and which one is
// selected. Counting stops at COUNT_LIMIT, so a huge document stays quick.

import {
  closeSearchPanel, findNext, findPrevious, getSearchQuery, replaceAll, replaceNext, SearchQuery, selectMatches,
  setSearchQuery,
} from '@codemirror/search';
import { runScopeHandlers } from '@codemirror/view';

import { el } from './dom.js';

export const COUNT_LIMIT = 10000;
// Typing in a large document recounts once it pauses.
const RECOUNT_DELAY = 150;

// The start of every match up to `limit`, and whether there were more.
export function matchStarts(state, query, limit = COUNT_LIMIT) {
  const starts = [];
  if (!query.valid || query.search === '') return { starts, ends: [], more: false };
  const ends = [];
  const cursor = query.getCursor(state);
  for (let r = cursor.next(); !r.done; r = cursor.next()) {
    if (starts.length === limit) return { starts, ends, more: true };
    starts.push(r.value.from);
    ends.push(r.value.to);
  }
  return { starts, ends, more: false };
}

// "Matches 3/12" while the selection is the third match, "Matches 12" else,
// "Matches 10000+" past the limit; the invalid-pattern text for a bad pattern.
export function countText(labels, query, found, selection) {
  if (query.search !== '' && !query.valid) return labels.invalid ?? '';
  if (query.search === '') return '';
  const total = `${found.starts.length}${found.more ? '+' : ''}`;
  const i = indexOf(found.starts, selection.from);
  const current = i >= 0 && found.ends[i] === selection.to ? `${i + 1}/` : '';
  return `${labels.matches} ${current}${total}`;
}

function indexOf(sorted, value) {
  let lo = 0;
  let hi = sorted.length - 1;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    if (sorted[mid] === value) return mid;
    if (sorted[mid] < value) lo = mid + 1;
    else hi = mid - 1;
  }
  return -1;
}

export class FindPanel {
  constructor(view, labels) {
    this.view = view;
    this.labels = labels;
    this.query = getSearchQuery(view.state);
    this.found = null;
    this.timer = null;
    const L = labels;
    const commit = () => this.commit();
    const field = (name, label, main) => el('input', {
      class: 'cm-textfield vyr-find-field', name, placeholder: label, 'aria-label': label, 'main-field': main,
      spellcheck: 'false', autocomplete: 'off', oninput: commit, onchange: commit,
    });
    // Check boxes to assistive technology: the engine's bridge passes on a
    // check box's state, not a toggle button's pressed state.
    const toggle = (label, on) => {
      const b = el('button', { type: 'button', class: 'vyr-find-toggle', role: 'checkbox', 'aria-checked': on ? 'true' : 'false', text: label,
        onclick: () => { b.setAttribute('aria-checked', b.getAttribute('aria-checked') === 'true' ? 'false' : 'true'); commit(); } });
      return b;
    };
    const button = (label, glyph, onclick) => el('button', { type: 'button', class: 'vyr-find-button', title: label,
      'aria-label': label, text: glyph ?? label, onclick });
    this.searchField = field('search', L.find, true);
    this.replaceField = field('replace', L.replace, false);
    this.caseToggle = toggle(L.match_case, false);
    this.wordToggle = toggle(L.whole_word, false);
    this.regexToggle = toggle(L.regex, false);
    this.count = el('span', { class: 'vyr-find-count', role: 'status', 'aria-live': 'polite' });
    const findRow = el('div', { class: 'vyr-find-row' },
      this.searchField, this.count,
      button(L.previous, '↑', () => { findPrevious(view); view.focus(); }),
      button(L.next, '↓', () => { findNext(view); view.focus(); }),
      button(L.select_all, null, () => { selectMatches(view); view.focus(); }),
      el('span', { class: 'vyr-find-toggles' }, this.caseToggle, this.wordToggle, this.regexToggle),
      button(L.cancel, '×', () => closeSearchPanel(view)));
    findRow.lastChild.classList.add('vyr-find-close');
    const replaceRow = view.state.readOnly ? null : el('div', { class: 'vyr-find-row' },
      this.replaceField,
      button(L.replace, null, () => replaceNext(view)),
      button(L.replace_all, null, () => replaceAll(view)));
    this.dom = el('div', { class: 'vyr-find', onkeydown: (e) => this.keydown(e) }, findRow, replaceRow);
    this.show(this.query);
  }

  get top() { return true; }

  mount() {
    this.searchField.select();
    this.recount();
  }

  destroy() { clearTimeout(this.timer); }

  commit() {
    const query = new SearchQuery({
      search: this.searchField.value,
      replace: this.replaceField.value,
      caseSensitive: this.caseToggle.getAttribute('aria-checked') === 'true',
      wholeWord: this.wordToggle.getAttribute('aria-checked') === 'true',
      regexp: this.regexToggle.getAttribute('aria-checked') === 'true',
    });
    if (query.eq(this.query)) return;
    this.query = query;
    this.view.dispatch({ effects: setSearchQuery.of(query) });
  }

  keydown(e) {
    if (runScopeHandlers(this.view, e, 'search-panel')) {
      e.preventDefault();
    } else if (e.key === 'Enter' && e.target === this.searchField) {
      e.preventDefault();
      (e.shiftKey ? findPrevious : findNext)(this.view);
    } else if (e.key === 'Enter' && e.target === this.replaceField) {
      e.preventDefault();
      replaceNext(this.view);
    }
  }

  update(update) {
    let queryChanged = false;
    for (const tr of update.transactions) {
      for (const effect of tr.effects) {
        if (effect.is(setSearchQuery) && !effect.value.eq(this.query)) this.show(effect.value);
        if (effect.is(setSearchQuery)) queryChanged = true;
      }
    }
    if (queryChanged) this.recount();
    else if (update.docChanged) this.recountSoon();
    else if (update.selectionSet) this.showCount();
  }

  show(query) {
    this.query = query;
    this.searchField.value = query.search;
    this.replaceField.value = query.replace;
    this.caseToggle.setAttribute('aria-checked', query.caseSensitive ? 'true' : 'false');
    this.wordToggle.setAttribute('aria-checked', query.wholeWord ? 'true' : 'false');
    this.regexToggle.setAttribute('aria-checked', query.regexp ? 'true' : 'false');
  }

  recountSoon() {
    clearTimeout(this.timer);
    this.found = null;
    this.timer = setTimeout(() => this.recount(), RECOUNT_DELAY);
  }

  recount() {
    clearTimeout(this.timer);
    this.found = matchStarts(this.view.state, this.query);
    this.showCount();
  }

  showCount() {
    if (!this.found) return;
    const invalid = this.query.search !== '' && !this.query.valid;
    this.searchField.setAttribute('aria-invalid', invalid ? 'true' : 'false');
    const text = countText(this.labels, this.query, this.found, this.view.state.selection.main);
    // A screen reader hears the count each time it is set: only when it says something new.
    if (this.count.textContent !== text) this.count.textContent = text;
  }
}
