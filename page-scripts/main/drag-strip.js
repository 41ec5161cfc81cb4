// The drag strip: a band across the top of pages shown without a title bar, by which the window is
// moved; a double click toggles fullscreen. Its look comes from the site stylesheet.

const DRAG_STRIP_ID = 'tovi-top-dom';

function setupDragStrip(appWindow) {
  let strip = document.getElementById(DRAG_STRIP_ID);
  if (!strip && hasImmersiveHeader() && document.body) {
    strip = document.createElement('div');
    strip.id = DRAG_STRIP_ID;
    document.body.appendChild(strip);
  }
  if (!strip) return;

  const startDrag = () => {
    if (appWindow) new Promise((resolve) => resolve(appWindow.startDragging())).catch(() => {});
  };
  strip.addEventListener('touchstart', startDrag);
  strip.addEventListener('mousedown', (event) => {
    event.preventDefault(); // no text selection, no focus change
    if (event.buttons === 1 && event.detail !== 2) startDrag();
  });
  strip.addEventListener('dblclick', () => {
    if (appWindow) toggleNativeFullscreen(appWindow);
  });
}
