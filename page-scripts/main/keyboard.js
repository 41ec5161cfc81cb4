// Web shortcuts (Ctrl with a key, on release) and the input-method key guard.

const shortcuts = {
  '[': () => nativeNavigate('back'),
  ']': () => nativeNavigate('forward'),
  '-': () => zoomOut(),
  '=': () => zoomIn(),
  '+': () => zoomIn(),
  '0': () => setZoom('100%'),
  r: () => nativeNavigate('reload'),
  ArrowUp: () => window.scrollTo(0, 0),
  ArrowDown: () => window.scrollTo(0, document.body.scrollHeight),
};

function handleShortcut(event) {
  if (!Object.prototype.hasOwnProperty.call(shortcuts, event.key)) return;
  event.preventDefault();
  shortcuts[event.key]();
}

function handleWebShortcut(event) {
  if (isNonMacDesktop() && event.ctrlKey) {
    handleShortcut(event);
    return;
  }
  if (isMacDesktop() && event.metaKey && (event.key === 'ArrowUp' || event.key === 'ArrowDown')) {
    handleShortcut(event);
  }
}

// Keys taken by an input method arrive as "Process"; the page's own key handlers must not act on them.
function guardInputMethodKey(event) {
  if (event.key === 'Process') event.stopPropagation();
}
