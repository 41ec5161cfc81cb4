// Find-in-page panel for the main frame: a floating search box, case-insensitive matching over the page's
// visible, non-editable text, highlights of every match and of the active one, a counter, stepping, and the
// Ctrl+F / Ctrl+G / Ctrl+Shift+G shortcuts. Other page code drives it through window.toviFind.
// The build puts shared/keep-in-page.js (keepInPage) in front of it, in one scope with it.
(function () {
  'use strict';

  // Injected once per document; a second run keeps the first one's panel and listener.
  if (window.toviFind) return;

  const PANEL_ID = 'tovi-find-panel';
  const STYLE_ID = 'tovi-find-style';
  const MARK_ATTR = 'data-tovi-find';
  const ACTIVE_ATTR = 'data-tovi-find-active';
  const MATCH_HIGHLIGHT = 'tovi-find-match';
  const ACTIVE_HIGHLIGHT = 'tovi-find-active';
  const MAX_MATCHES = 1000;
  const SEARCH_DEBOUNCE_MS = 120;
  const SKIPPED_TAGS = new Set(['script', 'style', 'noscript', 'input', 'textarea', 'select', 'option']);

  // Used when the page has replaced or removed NodeFilter.
  const WALK = typeof NodeFilter === 'object' || typeof NodeFilter === 'function'
    ? NodeFilter
    : { SHOW_ELEMENT: 1, SHOW_TEXT: 4, FILTER_ACCEPT: 1, FILTER_REJECT: 2, FILTER_SKIP: 3 };

  const config = window.toviConfig;
  // Taken at document start, before the page's own scripts could replace it on window.
  const injectStyle = window.__TOVI_INJECT_STYLE__;
  const state = {
    enabled: !!config && config.enable_find === true,
    panel: null,
    input: null,
    counter: null,
    status: null,
    matches: [],
    activeIndex: -1,
    query: '',
    truncated: false,
    domMarks: [],
    observer: null,
    stopKeepingPanel: null,
    searchTimer: null,
    isOpen: false,
  };

  function snapshot() {
    return {
      enabled: state.enabled,
      isOpen: state.isOpen,
      query: state.query,
      matchCount: state.matches.length,
      activeIndex: state.activeIndex,
      truncated: state.truncated,
    };
  }

  if (!state.enabled) {
    window.toviFind = {
      open: snapshot,
      close: snapshot,
      next: snapshot,
      previous: snapshot,
      search: snapshot,
      getState: snapshot,
      getFindShortcutAction: () => '',
    };
    return;
  }

  const PANEL_CSS = `
#${PANEL_ID} {
  position: fixed; top: 14px; right: 14px; z-index: 2147483647; display: none; align-items: center; gap: 6px;
  box-sizing: border-box; min-width: 278px; max-width: min(420px, calc(100vw - 28px)); padding: 8px;
  border: 1px solid rgba(0, 0, 0, 0.14); border-radius: 8px; background: rgba(255, 255, 255, 0.96);
  color: #1f2328; box-shadow: 0 10px 26px rgba(0, 0, 0, 0.18);
  font: 13px/1.4 -apple-system, BlinkMacSystemFont, "Segoe UI", sans-serif; backdrop-filter: blur(16px);
}
#${PANEL_ID}[data-visible="true"] { display: flex; }
#${PANEL_ID} input {
  min-width: 0; flex: 1 1 auto; height: 28px; box-sizing: border-box; border: 1px solid rgba(0, 0, 0, 0.16);
  border-radius: 6px; padding: 0 8px; background: #fff; color: #1f2328; font: inherit; outline: none;
}
#${PANEL_ID} input:focus { border-color: #3b82f6; box-shadow: 0 0 0 2px rgba(59, 130, 246, 0.16); }
#${PANEL_ID} [data-tovi-find-counter] {
  flex: 0 0 auto; min-width: 42px; color: #5f6b7a; text-align: center; font-size: 12px; white-space: nowrap;
}
#${PANEL_ID} button {
  flex: 0 0 auto; width: 28px; height: 28px; border: 0; border-radius: 6px; background: transparent;
  color: #30363d; font: 15px/1 -apple-system, BlinkMacSystemFont, "Segoe UI", sans-serif; cursor: pointer;
}
#${PANEL_ID} button:hover { background: rgba(0, 0, 0, 0.08); }
#${PANEL_ID} [data-tovi-find-status] {
  position: absolute; left: 10px; top: calc(100% + 4px); color: #d1242f; font-size: 12px; white-space: nowrap;
}
@media (prefers-color-scheme: dark) {
  #${PANEL_ID} {
    border-color: rgba(255, 255, 255, 0.16); background: rgba(31, 35, 40, 0.94); color: #f0f3f6;
    box-shadow: 0 10px 26px rgba(0, 0, 0, 0.36);
  }
  #${PANEL_ID} input { border-color: rgba(255, 255, 255, 0.18); background: rgba(255, 255, 255, 0.08); color: #f0f3f6; }
  #${PANEL_ID} [data-tovi-find-counter] { color: #b7c0cc; }
  #${PANEL_ID} button { color: #f0f3f6; }
  #${PANEL_ID} button:hover { background: rgba(255, 255, 255, 0.12); }
}
::highlight(${MATCH_HIGHLIGHT}) { background: rgba(255, 214, 10, 0.58); color: inherit; }
::highlight(${ACTIVE_HIGHLIGHT}) { background: rgba(255, 149, 0, 0.9); color: inherit; }
mark[${MARK_ATTR}] { background: rgba(255, 214, 10, 0.58); color: inherit; padding: 0; }
mark[${MARK_ATTR}][${ACTIVE_ATTR}] { background: rgba(255, 149, 0, 0.9); }
`;

  function hasCustomHighlights() {
    return typeof CSS !== 'undefined' && !!CSS && !!CSS.highlights && typeof Highlight === 'function';
  }

  // ---- Searchable text ----

  function isExcludedElement(element) {
    if (element.id === PANEL_ID) return true;
    if (SKIPPED_TAGS.has(String(element.tagName).toLowerCase())) return true;
    if (element.isContentEditable || element.getAttribute('contenteditable') === 'true') return true;
    return element.hidden === true || element.getAttribute('aria-hidden') === 'true';
  }

  function isInsideExcludedElement(element) {
    for (let el = element; el; el = el.parentElement) {
      if (isExcludedElement(el)) return true;
    }
    return false;
  }

  // Calls visit(textNode) for each searchable text node in document order until it returns false. Elements
  // are walked too so that an excluded element rejects its whole subtree in one step instead of every text
  // node checking all of its ancestors.
  function forEachSearchableTextNode(visit) {
    const body = document.body;
    if (!body || typeof document.createTreeWalker !== 'function') return;
    if (isInsideExcludedElement(body)) return;
    const walker = document.createTreeWalker(body, WALK.SHOW_ELEMENT | WALK.SHOW_TEXT, {
      acceptNode(node) {
        if (node.nodeType === 1) return isExcludedElement(node) ? WALK.FILTER_REJECT : WALK.FILTER_SKIP;
        return node.data.length > 0 ? WALK.FILTER_ACCEPT : WALK.FILTER_REJECT;
      },
    });
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (visit(node) === false) return;
    }
  }

  // Lower-cases text and returns a map from lower-cased offsets back to offsets in the original text, or null
  // when the lengths already agree. A few characters grow when lower-cased (U+0130 becomes two code units),
  // and without the map a match after one of them would highlight the wrong stretch.
  function lowerWithOffsets(text) {
    const lower = text.toLocaleLowerCase();
    if (lower.length === text.length) return { lower, toOriginal: null };
    const toOriginal = [];
    let mapped = '';
    let i = 0;
    for (const ch of text) {
      const part = ch.toLocaleLowerCase();
      for (let k = 0; k < part.length; k++) toOriginal.push(i);
      mapped += part;
      i += ch.length;
    }
    toOriginal.push(i);
    return { lower: mapped, toOriginal };
  }

  function collectMatches(query) {
    const needle = String(query).toLocaleLowerCase();
    const matches = [];
    let truncated = false;
    if (!needle) return { matches, truncated };
    forEachSearchableTextNode((node) => {
      const { lower, toOriginal } = lowerWithOffsets(node.data);
      let from = lower.indexOf(needle);
      while (from !== -1) {
        const to = from + needle.length;
        const start = toOriginal ? toOriginal[from] : from;
        const end = toOriginal ? toOriginal[to] : to;
        // A match inside the lower-case form of one character ("i" in the two units that U+0130
        // becomes) covers nothing of the original text: nothing to show, so it is not counted.
        if (end > start) {
          const range = document.createRange();
          range.setStart(node, start);
          range.setEnd(node, end);
          matches.push({ node, start, end, range, mark: null });
          if (matches.length >= MAX_MATCHES) {
            truncated = true;
            return false;
          }
        }
        from = lower.indexOf(needle, from + Math.max(needle.length, 1));
      }
      return true;
    });
    return { matches, truncated };
  }

  // ---- Highlighting ----

  function highlightAll() {
    if (hasCustomHighlights()) {
      CSS.highlights.set(MATCH_HIGHLIGHT, new Highlight(...state.matches.map((m) => m.range)));
      updateActiveHighlight();
      return;
    }
    const byNode = new Map();
    for (const match of state.matches) {
      if (!byNode.has(match.node)) byNode.set(match.node, []);
      byNode.get(match.node).push(match);
    }
    for (const nodeMatches of byNode.values()) {
      // Last to first: wrapping splits the text node after the earlier matches, so their offsets stay valid.
      for (let i = nodeMatches.length - 1; i >= 0; i--) {
        const match = nodeMatches[i];
        try {
          const mark = document.createElement('mark');
          mark.setAttribute(MARK_ATTR, '');
          match.range.surroundContents(mark);
          match.mark = mark;
          state.domMarks.push(mark);
        } catch (_) {
          // The match still counts; it just stays unhighlighted.
        }
      }
    }
    updateActiveHighlight();
  }

  function updateActiveHighlight() {
    const active = state.matches[state.activeIndex];
    if (hasCustomHighlights()) {
      CSS.highlights.delete(ACTIVE_HIGHLIGHT);
      if (active) CSS.highlights.set(ACTIVE_HIGHLIGHT, new Highlight(active.range));
      return;
    }
    for (const mark of state.domMarks) {
      if (mark === (active && active.mark)) mark.setAttribute(ACTIVE_ATTR, '');
      else mark.removeAttribute(ACTIVE_ATTR);
    }
  }

  function removeHighlights() {
    if (hasCustomHighlights()) {
      CSS.highlights.delete(MATCH_HIGHLIGHT);
      CSS.highlights.delete(ACTIVE_HIGHLIGHT);
    }
    let marks = state.domMarks;
    try {
      marks = Array.from(document.querySelectorAll(`mark[${MARK_ATTR}]`));
    } catch (_) {
      // Fall back to the marks this script remembers.
    }
    const parents = new Set();
    for (const mark of marks) {
      const parent = mark.parentNode;
      if (!parent) continue;
      parent.replaceChild(document.createTextNode(mark.textContent), mark);
      parents.add(parent);
    }
    for (const parent of parents) parent.normalize();
    state.domMarks = [];
  }

  function scrollActiveIntoView() {
    const active = state.matches[state.activeIndex];
    if (!active) return;
    let target = active.mark;
    if (!target) {
      const startNode = active.range.startContainer;
      target = startNode.nodeType === 1 ? startNode : startNode.parentElement;
    }
    if (target && typeof target.scrollIntoView === 'function') {
      target.scrollIntoView({ block: 'center', inline: 'nearest' });
    }
  }

  function updateCounter() {
    if (!state.panel) return;
    const position = state.activeIndex >= 0 ? state.activeIndex + 1 : 0;
    state.counter.textContent = `${position}/${state.matches.length}${state.truncated ? '+' : ''}`;
    state.status.textContent = state.query !== '' && state.matches.length === 0 ? 'No results' : '';
  }

  // ---- Searching ----

  function cancelPendingSearch() {
    if (state.searchTimer !== null) {
      clearTimeout(state.searchTimer);
      state.searchTimer = null;
    }
  }

  // A collapsed range at the start of the active match. Ranges follow the page's changes, so after the
  // page has changed it still marks where the user is, also when the match's text has gone.
  function activeMatchAnchor() {
    const active = state.matches[state.activeIndex];
    if (!active) return null;
    try {
      const anchor = document.createRange();
      anchor.setStart(active.range.startContainer, active.range.startOffset);
      anchor.collapse(true);
      return anchor;
    } catch (_) {
      return null;
    }
  }

  // The first match at or after the anchor (the same match when it is still there); the first match when
  // none is, as stepping past the last one does.
  function indexAtOrAfter(matches, anchor) {
    if (matches.length === 0) return -1;
    if (!anchor) return 0;
    try {
      const index = matches.findIndex((match) => anchor.comparePoint(match.node, match.start) >= 0);
      return index === -1 ? 0 : index;
    } catch (_) {
      return 0;
    }
  }

  function runSearch(query = state.query) {
    cancelPendingSearch();
    // The same text searched again (the page changed, the panel opened again) keeps the user's place.
    const anchor = String(query) === state.query ? activeMatchAnchor() : null;
    state.query = String(query);
    stopWatching();
    try {
      removeHighlights();
      if (state.query === '') {
        state.matches = [];
        state.activeIndex = -1;
        state.truncated = false;
        updateCounter();
        return snapshot();
      }
      const found = collectMatches(state.query);
      state.matches = found.matches;
      state.truncated = found.truncated;
      state.activeIndex = indexAtOrAfter(found.matches, anchor);
      highlightAll();
      updateCounter();
      // The page is not scrolled back to a match the user is already on: a live page searches again often.
      const active = found.matches[state.activeIndex];
      const kept = !!anchor && !!active && anchor.startContainer === active.node && anchor.startOffset === active.start;
      if (!kept) scrollActiveIntoView();
      return snapshot();
    } finally {
      if (state.isOpen) startWatching();
    }
  }

  function debounceSearch(query) {
    cancelPendingSearch();
    state.searchTimer = setTimeout(() => {
      state.searchTimer = null;
      runSearch(query);
    }, SEARCH_DEBOUNCE_MS);
  }

  function step(delta) {
    if (state.query === '' && state.input && state.input.value !== '') runSearch(state.input.value);
    const count = state.matches.length;
    if (count === 0) return snapshot();
    state.activeIndex = (state.activeIndex + delta + count) % count;
    updateActiveHighlight();
    updateCounter();
    scrollActiveIntoView();
    return snapshot();
  }

  // ---- Watching the page while open ----

  function isInsidePanel(node) {
    return !!state.panel && (node === state.panel || state.panel.contains(node));
  }

  function onPageMutations(records) {
    if (!state.isOpen || state.query === '') return;
    if (records.some((record) => !isInsidePanel(record.target))) debounceSearch(state.query);
  }

  // Watches the body's whole subtree for text changes.
  function startWatching() {
    if (typeof MutationObserver !== 'function' || !document.body) return;
    if (!state.observer) state.observer = new MutationObserver(onPageMutations);
    state.observer.disconnect(); // a body the page has dropped is not watched any longer
    state.observer.observe(document.body, { childList: true, characterData: true, subtree: true });
  }

  // A page that replaces its body (or empties it) takes the open panel with it: it is put back, the new body
  // is watched, and its text searched.
  function keepPanelInPage() {
    if (state.stopKeepingPanel) return;
    state.stopKeepingPanel = keepInPage(() => state.panel.isConnected, () => {
      stopWatching();
      attachPanel();
      startWatching();
      if (state.query !== '') debounceSearch(state.query);
    });
  }

  function stopWatching() {
    if (state.observer) state.observer.disconnect();
  }

  // ---- The panel ----

  function ensureStyle() {
    if (document.getElementById(STYLE_ID)) return;
    if (typeof injectStyle === 'function') {
      injectStyle(PANEL_CSS, STYLE_ID);
      return;
    }
    const style = document.createElement('style');
    style.id = STYLE_ID;
    style.textContent = PANEL_CSS;
    const parent = document.head || document.body || document.documentElement;
    if (parent) parent.appendChild(style);
  }

  function makeButton(text, label, onClick) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = text;
    button.title = label;
    button.setAttribute('aria-label', label);
    button.addEventListener('click', onClick);
    return button;
  }

  function buildPanel() {
    const panel = document.createElement('div');
    panel.id = PANEL_ID;
    panel.setAttribute('role', 'search');
    panel.setAttribute('aria-label', 'Find in page');

    const input = document.createElement('input');
    input.type = 'search';
    input.setAttribute('autocomplete', 'off');
    input.spellcheck = false;
    input.placeholder = 'Find';
    input.setAttribute('aria-label', 'Find in page');
    input.addEventListener('input', () => debounceSearch(input.value));
    input.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') {
        event.preventDefault();
        event.stopPropagation();
        if (event.shiftKey) previous();
        else next();
      } else if (event.key === 'Escape') {
        event.preventDefault();
        event.stopPropagation();
        close();
      }
    });

    const counter = document.createElement('span');
    counter.setAttribute('data-tovi-find-counter', '');
    counter.textContent = '0/0';

    const status = document.createElement('span');
    status.setAttribute('data-tovi-find-status', '');

    panel.append(
      input,
      counter,
      makeButton('<', 'Find Previous', () => previous()),
      makeButton('>', 'Find Next', () => next()),
      makeButton('x', 'Close Find', () => close()),
      status,
    );
    Object.assign(state, { panel, input, counter, status });
  }

  // Puts the panel into the page when the page has removed it (a new body, or the body's content replaced).
  function attachPanel() {
    if (state.panel.isConnected) return;
    const parent = document.body || document.documentElement;
    if (parent) parent.appendChild(state.panel);
  }

  // ---- Operations ----

  function open() {
    ensureStyle();
    if (!state.panel) buildPanel();
    attachPanel();
    state.panel.setAttribute('data-visible', 'true');
    state.isOpen = true;
    startWatching();
    keepPanelInPage();
    const input = state.input;
    requestAnimationFrame(() => {
      input.focus();
      input.select();
    });
    if (input.value !== '') runSearch(input.value);
    else updateCounter();
    return snapshot();
  }

  function close() {
    cancelPendingSearch();
    state.isOpen = false;
    if (state.panel) state.panel.removeAttribute('data-visible');
    removeHighlights();
    stopWatching();
    state.observer = null;
    if (state.stopKeepingPanel) state.stopKeepingPanel();
    state.stopKeepingPanel = null;
    state.matches = [];
    state.activeIndex = -1;
    state.truncated = false;
    updateCounter();
    return snapshot();
  }

  function next() {
    return step(1);
  }

  function previous() {
    return step(-1);
  }

  function search(query) {
    const text = query == null ? '' : String(query);
    if (state.input) state.input.value = text;
    return runSearch(text);
  }

  function getFindShortcutAction(event) {
    if (/macintosh|mac os x/i.test(navigator.userAgent)) return '';
    if (!event.ctrlKey || event.metaKey || event.altKey) return '';
    const key = String(event.key || '').toLowerCase();
    if (key === 'f' && !event.shiftKey) return 'open';
    if (key === 'g') return event.shiftKey ? 'previous' : 'next';
    return '';
  }

  const operations = {
    open,
    close,
    next,
    previous,
    search,
    getState: snapshot,
    getFindShortcutAction,
  };
  window.toviFind = operations;

  // The shortcuts call this script's own operations: a page that replaces window.toviFind does not
  // receive them. They are chosen after the page's own listeners (this one is moved to the end of the
  // window's list as each key goes down), so a page that handles Ctrl+F or Ctrl+G itself keeps it.
  function handleFindShortcut(event) {
    const action = getFindShortcutAction(event);
    if (!action || event.defaultPrevented) return;
    event.preventDefault();
    operations[action]();
  }
  window.addEventListener('keydown', () => {
    window.removeEventListener('keydown', handleFindShortcut);
    window.addEventListener('keydown', handleFindShortcut);
  }, true);
})();
