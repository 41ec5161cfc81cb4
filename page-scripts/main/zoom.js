// Page zoom: the web view's own zoom factor, set through the native command and remembered per
// origin in local storage. The native side clamps the factor; the stored level is not clamped.
// The web view keeps its level from one document to the next, so every document of the origin sets
// one: the stored level, else the configured one, else 100 %.

const ZOOM_STORAGE_KEY = 'htmlZoom';

function normalizeZoomPercent(value) {
  const percent = parseFloat(value);
  return Number.isFinite(percent) ? percent : 100;
}

function applyZoom(percent) {
  const invoke = toviShellInvoke();
  // A refused zoom is ignored; a stored level stays stored, so the next document tries again.
  if (invoke) new Promise((resolve) => resolve(invoke('set_zoom', { percent }))).catch(() => {});
}

function setZoom(value) {
  const percent = normalizeZoomPercent(value);
  applyZoom(percent);
  localStorage.setItem(ZOOM_STORAGE_KEY, `${percent}%`);
}

function zoomCommon(change) {
  const current = localStorage.getItem(ZOOM_STORAGE_KEY) || '100%';
  setZoom(change(normalizeZoomPercent(current)));
}

function zoomIn() {
  zoomCommon((percent) => `${Math.min(percent + 10, 200)}%`);
}

function zoomOut() {
  zoomCommon((percent) => `${Math.max(percent - 10, 30)}%`);
}

function setDefaultZoom() {
  try {
    const stored = localStorage.getItem(ZOOM_STORAGE_KEY);
    if (stored) {
      setZoom(stored);
      return;
    }
    const configured = (window.toviConfig || {}).zoom;
    if (configured && configured !== 100) setZoom(`${configured}%`);
    else applyZoom(100);
  } catch (error) {
    // Local storage may be refused in this context; the rest of the setup goes on.
    console.log('[Tovi] Failed to apply the stored zoom:', error);
  }
}

// A document brought back from the engine's page cache runs no setup again, and the web view may have
// shown another origin's level meanwhile.
function restoreZoomOnPageShow(event) {
  if (event.persisted) setDefaultZoom();
}
