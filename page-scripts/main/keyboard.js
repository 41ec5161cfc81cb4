// Web shortcuts (Ctrl with a key, on release) and the input-method key guard.
// The page has the first say: a shortcut is chosen only after the page's own listeners have seen the
// key, and a key whose press or release the page handled (its default prevented) stays the page's.
// In a text field, and while an input method composes, the history and scroll keys stay the field's
// (an editor's own Ctrl+[, the caret's Ctrl+ArrowDown); zoom and reload work there too.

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

const KEYS_LEFT_TO_FIELDS = ['[', ']', 'ArrowUp', 'ArrowDown'];

// The latest press of each physical key. It is read when the key is released, when every listener of
// the press has run, so its default tells whether the page took the key.
const keyPresses = new Map();

function rememberKeyPress(event) {
  keyPresses.set(event.code, event);
}

function isComposingKey(release, press) {
  return release.isComposing || (!!press && (press.isComposing || press.key === 'Process'));
}

function isKeyLeftToPage(release, press) {
  if (release.defaultPrevented || (press && press.defaultPrevented)) return true;
  if (!KEYS_LEFT_TO_FIELDS.includes(release.key)) return false;
  return isEditableElement(eventOrigin(release)) || isComposingKey(release, press);
}

function handleShortcut(event) {
  if (!Object.prototype.hasOwnProperty.call(shortcuts, event.key)) return;
  event.preventDefault();
  shortcuts[event.key]();
}

function handleWebShortcut(event) {
  const press = keyPresses.get(event.code);
  keyPresses.delete(event.code);
  if (isKeyLeftToPage(event, press)) return;
  if (isNonMacDesktop() && event.ctrlKey) {
    handleShortcut(event);
    return;
  }
  if (isMacDesktop() && event.metaKey && (event.key === 'ArrowUp' || event.key === 'ArrowDown')) {
    handleShortcut(event);
  }
}

// Listens on the window behind every listener the page has added by the time an event of the type is
// dispatched: the listener is moved to the end of the window's list as the event sets out.
function listenAfterPage(type, listener) {
  window.addEventListener(type, () => {
    window.removeEventListener(type, listener);
    window.addEventListener(type, listener);
  }, true);
}

// Keys taken by an input method arrive as "Process"; the page's own key handlers must not act on them.
function guardInputMethodKey(event) {
  if (event.key === 'Process') event.stopPropagation();
}
