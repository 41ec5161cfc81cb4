// Platform helpers of the main page script, and the one place that names the shell's page object.
// The main page script runs in a scope of its own (the build wraps its parts in one function), so its
// tables, state and helpers are out of the page's reach.

// The link utilities and sign-in tests, taken at document start, before the page's own scripts could
// replace them on window.
const { createInternalUrlMatcher, handleProtocolLinkClick, normalizePopupUrl, isAuthLink, isAuthPopup } = window;

// The shell's global page object (invoke function and current-window handle), installed in the main
// frame before any page script. Every script reaches it through these accessors.
function toviShell() {
  return window.__TOVI__;
}

function toviShellInvoke() {
  const shell = toviShell();
  return shell && typeof shell.invoke === 'function' ? (command, args) => shell.invoke(command, args) : undefined;
}

function toviCurrentWindow() {
  const shell = toviShell();
  const windows = shell && shell.window;
  if (!windows || typeof windows.getCurrentWindow !== 'function') return null;
  return windows.getCurrentWindow() || null;
}

function getDesktopPlatform() {
  const hints = navigator.userAgentData;
  return (hints && hints.platform) || navigator.platform || navigator.userAgent || '';
}

function isNonMacDesktop() {
  return /win|linux/i.test(getDesktopPlatform());
}

function isMacDesktop() {
  return /mac/i.test(getDesktopPlatform());
}

// Without a title bar the page gets a drag strip (and, on a mac, spacing for the window buttons).
function hasImmersiveHeader(config = window.toviConfig || {}) {
  const settings = config || {};
  return isMacDesktop() ? settings.hide_title_bar === true : settings.hide_window_decorations === true;
}
