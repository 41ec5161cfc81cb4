// Window fullscreen: F11 and the drag strip's double click toggle the native window's fullscreen,
// unless the page has an element in fullscreen, which is left first.

function toggleNativeFullscreen(appWindow) {
  new Promise((resolve) => resolve(appWindow.isFullscreen()))
    .then((isFullscreen) => {
      if (document.fullscreenElement && typeof document.exitFullscreen === 'function') {
        return document.exitFullscreen();
      }
      return appWindow.setFullscreen(!isFullscreen);
    })
    .catch((error) => console.warn('[Tovi] Failed to toggle native fullscreen:', error));
}

function handleWindowFullscreenShortcut(event) {
  if (!event.isTrusted || event.repeat || event.key !== 'F11' || !isNonMacDesktop()) return;
  const appWindow = toviCurrentWindow();
  if (!appWindow) return;
  event.preventDefault();
  event.stopImmediatePropagation();
  toggleNativeFullscreen(appWindow);
}
