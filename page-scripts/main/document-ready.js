// Start of the main page script: what must exist before the page's own scripts run is installed at
// once; the rest is set up when the document is ready. Link routing, the notification bridge and
// the context menu live in their own files and are used when present.

function setupToviDocument() {
  const config = window.toviConfig || {};
  const ctx = {
    invoke: toviShellInvoke(),
    currentWindow: toviCurrentWindow(),
    config,
    forceInternalNavigation: config.force_internal_navigation === true,
    isInternalUrl: createInternalUrlMatcher(config.internal_url_regex),
  };

  setupDragStrip(ctx.currentWindow);

  if (config.disabled_web_shortcuts !== true) {
    document.addEventListener('keydown', handleWindowFullscreenShortcut, true);
    window.addEventListener('keydown', rememberKeyPress, true);
    listenAfterPage('keyup', handleWebShortcut);
  }

  document.addEventListener('keydown', handleClipboardShortcut, true);
  listenAfterPage('keydown', handleEditingShortcut);
  document.addEventListener('keyup', handleClipboardPasteFallback, true);
  document.addEventListener('paste', handlePaste, true);
  document.addEventListener('input', handlePasteInput, true);

  const linkRouting = typeof setupLinkRouting === 'function' ? setupLinkRouting(ctx) : undefined;

  setDefaultZoom();
  window.addEventListener('pageshow', restoreZoomOnPageShow);

  document.addEventListener('keydown', guardInputMethodKey, true);

  if (typeof setupContextMenu === 'function') setupContextMenu(ctx, linkRouting);
}

// A subframe may forward a link before the document is ready; the receiver queues it until then.
if (typeof installFrameLinkReceiver === 'function') installFrameLinkReceiver();
document.addEventListener('DOMContentLoaded', setupToviDocument);
// The page's own scripts test for notification support before the document is ready.
if (typeof installNotificationBridge === 'function') installNotificationBridge();

// The functions the page may know by name. The listeners above hold their own references, so a page
// that declares or replaces one of these names changes nothing of the behaviour.
Object.assign(window, {
  getDesktopPlatform, isNonMacDesktop, hasImmersiveHeader, nativeNavigate, fallbackNavigate,
  setZoom, zoomIn, zoomOut, zoomCommon, normalizeZoomPercent, setDefaultZoom,
  handleShortcut, handleWebShortcut, handleWindowFullscreenShortcut, toggleNativeFullscreen,
  isEditableElement, hasSelectedText, isTextInputElement, selectEditableElement, canPasteIntoEditableElement,
  insertTextIntoEditableElement, pasteClipboardText, handleClipboardShortcut, handleClipboardPasteFallback,
  handlePaste, getUserLanguage, isChineseLanguage, showDownloadError, getExtension, isPreviewableMedia,
  isDownloadableFile, normalizeAnchorHref, shouldBypassToviLinkHandling, shouldNavigateAuthInCurrentWindow,
  canNavigateAuthUrl, isAppleAuthPopup, navigateInCurrentWindow, openAuthNavigation, isDescendantFrame,
  routeFrameLink, getFilenameFromUrl,
});
