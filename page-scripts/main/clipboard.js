// Clipboard shortcuts in editable fields, and a text-only paste fallback for when the web view's
// own paste does not happen: Ctrl+V arms it, a paste that happened disarms it, the release of "v"
// uses it. A paste event that brought nothing is no paste: when the clipboard's owner offers only
// formats the engine does not read (UTF8_STRING alone, as terminals and many X programs do), the
// engine fires one without types and inserts nothing in a rich editor. A key whose press the page
// prevented (a terminal sends Ctrl+C and Ctrl+V to its program) stays the page's.

const NON_TEXT_INPUT_TYPES = ['button', 'checkbox', 'color', 'file', 'hidden', 'image', 'radio', 'range', 'reset', 'submit'];
const CLIPBOARD_PASTE_FALLBACK_TTL_MS = 5000;
let clipboardPasteFallbackTarget;
let clipboardPasteFallbackArmedAt = 0;
// The paste event without types of the armed press: the page may still take it after this script's
// listener has seen it, so it is looked at again on release. So is the press itself: a press the page
// prevented fires no paste event at all.
let clipboardPasteFallbackEmptyPaste;
let clipboardPasteFallbackPress;

function isEditableElement(element) {
  return !!element && (element.tagName === 'INPUT' || element.tagName === 'TEXTAREA' || element.isContentEditable === true);
}

function hasSelectedText() {
  const selection = typeof window.getSelection === 'function' ? window.getSelection() : null;
  return !!selection && selection.toString() !== '';
}

// A text field's own selection, else the window's.
function hasSelectionIn(element) {
  if (typeof element.selectionStart === 'number' && typeof element.selectionEnd === 'number') {
    return element.selectionStart !== element.selectionEnd;
  }
  const selection = typeof window.getSelection === 'function' ? window.getSelection() : null;
  return !!selection && !selection.isCollapsed;
}

function isTextInputElement(element) {
  if (!element) return false;
  if (element.tagName === 'TEXTAREA') return true;
  if (element.tagName !== 'INPUT') return false;
  return !NON_TEXT_INPUT_TYPES.includes(String(element.type || 'text').toLowerCase());
}

function selectEditableElement(element) {
  if (typeof element.select === 'function') {
    element.select();
    return true;
  }
  if (element.isContentEditable) {
    const selection = typeof window.getSelection === 'function' ? window.getSelection() : null;
    if (!selection) return false;
    const range = document.createRange();
    range.selectNodeContents(element);
    selection.removeAllRanges();
    selection.addRange(range);
    return true;
  }
  return false;
}

function canPasteIntoEditableElement(element) {
  if (!isEditableElement(element)) return false;
  if (element.tagName === 'INPUT' || element.tagName === 'TEXTAREA') {
    return isTextInputElement(element) && !element.disabled && !element.readOnly;
  }
  return true;
}

function insertTextIntoEditableElement(element, text) {
  if (typeof text !== 'string' || text === '') return false;
  try {
    if (document.execCommand('insertText', false, text)) return true;
  } catch {
    // fall through to the direct edit of text fields
  }
  if (isTextInputElement(element) && typeof element.setRangeText === 'function') {
    const length = element.value.length;
    const start = typeof element.selectionStart === 'number' ? element.selectionStart : length;
    const end = typeof element.selectionEnd === 'number' ? element.selectionEnd : start;
    element.setRangeText(text, start, end, 'end');
    element.dispatchEvent(new Event('input', { bubbles: true }));
    return true;
  }
  return false;
}

// The engine's own plain-text paste, where pages may run it: it reads every text format an owner may
// offer (the asynchronous clipboard reads text/plain alone), and the page sees it as a paste with text.
function pasteAsPlainText() {
  try {
    return document.queryCommandSupported('pasteAsPlainText') && document.execCommand('pasteAsPlainText');
  } catch {
    return false;
  }
}

function pasteClipboardText(element) {
  if (pasteAsPlainText()) return;
  const clipboard = navigator.clipboard;
  if (!clipboard || typeof clipboard.readText !== 'function') return;
  clipboard.readText().then((text) => insertTextIntoEditableElement(element, text), () => {});
}

function isClipboardKey(event) {
  return event.isTrusted && isNonMacDesktop() && event.ctrlKey && !event.metaKey && !event.altKey && !event.shiftKey;
}

// Ctrl+V, before the page's listeners: it only arms the fall-back, and the release looks at what the page
// did with the press. After them, an editor that keeps its keys from the page's other listeners (it stops
// their propagation) would never arm it, and an empty paste there would stay empty.
function handleClipboardShortcut(event) {
  if (!isClipboardKey(event) || String(event.key).toLowerCase() !== 'v') return;
  const focused = focusedElement();
  // The web view's own paste runs first, so images, files and rich formats arrive intact.
  if (!canPasteIntoEditableElement(focused)) return;
  if (!event.repeat) {
    clipboardPasteFallbackTarget = focused;
    clipboardPasteFallbackArmedAt = Date.now();
    clipboardPasteFallbackEmptyPaste = undefined;
    clipboardPasteFallbackPress = event;
  } else if (clipboardPasteFallbackTarget === focused) {
    clipboardPasteFallbackArmedAt = Date.now();
    clipboardPasteFallbackPress = event;
  }
}

// Ctrl+C, Ctrl+X and Ctrl+A, after the page's listeners: an editor that keeps its focus in a hidden text
// area carries these keys out itself and ignores one that arrives prevented. With nothing selected in an
// editable element Ctrl+C and Ctrl+X are left to the engine: its own binding fires the copy or cut event
// that code editors answer with the whole line, which a script's command does not fire without a selection.
function handleEditingShortcut(event) {
  if (event.defaultPrevented || !isClipboardKey(event)) return;
  const key = String(event.key).toLowerCase();
  if (key !== 'c' && key !== 'x' && key !== 'a') return;
  const focused = focusedElement();
  const editable = isEditableElement(focused);
  if (key === 'a') {
    if (editable && selectEditableElement(focused)) event.preventDefault();
    return;
  }
  if (editable && !hasSelectionIn(focused)) return;
  if (key === 'c' ? editable || hasSelectedText() : editable) {
    document.execCommand(key === 'c' ? 'copy' : 'cut');
    event.preventDefault();
  }
}

function handlePaste(event) {
  const data = event.clipboardData;
  if (data && data.types.length > 0) clipboardPasteFallbackTarget = undefined;
  else clipboardPasteFallbackEmptyPaste = event;
}

// The engine inserted what it read from the clipboard.
function handlePasteInput(event) {
  if (event.inputType === 'insertFromPaste') clipboardPasteFallbackTarget = undefined;
}

function handleClipboardPasteFallback(event) {
  if (!event.isTrusted || !isNonMacDesktop() || String(event.key).toLowerCase() !== 'v') return;
  const target = clipboardPasteFallbackTarget;
  const armedAt = clipboardPasteFallbackArmedAt;
  const emptyPaste = clipboardPasteFallbackEmptyPaste;
  const press = clipboardPasteFallbackPress;
  clipboardPasteFallbackTarget = undefined;
  clipboardPasteFallbackEmptyPaste = undefined;
  clipboardPasteFallbackPress = undefined;
  // The page carried out Ctrl+V itself, or took the paste event (and did with it what it does).
  if ((press && press.defaultPrevented) || (emptyPaste && emptyPaste.defaultPrevented)) return;
  // The time limit keeps a press whose release the window never saw from pasting on a later plain "v".
  if (!target || Date.now() - armedAt > CLIPBOARD_PASTE_FALLBACK_TTL_MS) return;
  if (focusedElement() !== target || !canPasteIntoEditableElement(target)) return;
  pasteClipboardText(target);
}
