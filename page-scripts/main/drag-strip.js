// The drag strip: a band across the top of pages shown without a title bar, by which the window is
// moved; a double click toggles fullscreen. Its look comes from the site stylesheet.

const DRAG_STRIP_ID = 'tovi-top-dom';

function setupDragStrip(appWindow) {
  const immersive = hasImmersiveHeader();
  const wired = new WeakSet();
  let ownStrip = null;

  const startDrag = () => {
    if (appWindow) new Promise((resolve) => resolve(appWindow.startDragging())).catch(() => {});
  };
  const wire = (strip) => {
    wired.add(strip);
    strip.addEventListener('touchstart', startDrag);
    strip.addEventListener('mousedown', (event) => {
      event.preventDefault(); // no text selection, no focus change
      if (event.buttons === 1 && event.detail !== 2) startDrag();
    });
    strip.addEventListener('dblclick', () => {
      if (appWindow) toggleNativeFullscreen(appWindow);
    });
  };

  // The strip the page brought, else (without a title bar) this script's own, put at the end of the body.
  const ensureStrip = () => {
    let strip = document.getElementById(DRAG_STRIP_ID);
    if (!strip && immersive && document.body) {
      if (!ownStrip) {
        ownStrip = document.createElement('div');
        ownStrip.id = DRAG_STRIP_ID;
      }
      strip = ownStrip;
      document.body.appendChild(strip);
    }
    if (strip && !wired.has(strip)) wire(strip);
    return strip;
  };

  let strip = ensureStrip();
  if (!strip) return;
  // A page that replaces its body, or the body's content, removes the strip with it; it is put back (or the
  // page's new one wired). Without a title bar the strip must stay in the page; a strip the page brought
  // itself is only looked for again in a new body.
  const isInPlace = () => !immersive || strip.isConnected;
  keepInPage(isInPlace, () => {
    strip = ensureStrip() || strip;
  });
}
