// The top-level page's end of the frame link bridge: receives the external links that subframes
// forward, and hands them to link routing's opener, queueing those that arrive before it is set.

// Links forwarded by subframes before document-ready wait here for the opener.
let openFrameLink = null;
const pendingFrameLinks = [];

function isDescendantFrame(source, root = window) {
  const frames = root.frames;
  for (let i = 0; i < frames.length; i += 1) {
    const frame = frames[i];
    if (frame === source || isDescendantFrame(source, frame)) return true;
  }
  return false;
}

function routeFrameLink(source, url) {
  try {
    if (!isDescendantFrame(source)) return;
    const parsed = new URL(url);
    if (!['http:', 'https:', 'mailto:', 'tel:'].includes(parsed.protocol)) return;
    if (typeof openFrameLink === 'function') {
      openFrameLink(parsed);
    } else {
      pendingFrameLinks.push({ source, href: parsed.href });
    }
  } catch (error) {
    console.error('[Tovi] Failed to route frame link:', error);
  }
}

// Sets the opener of forwarded links (it gets the parsed address) and routes the links that waited for it.
function setFrameLinkOpener(opener) {
  openFrameLink = opener;
  for (const entry of pendingFrameLinks.splice(0)) {
    routeFrameLink(entry.source, entry.href);
  }
}

// A frame may hand over a link only in answer to the user: while the page has transient activation (a
// click in a frame activates the page too). Without it, any embedded frame could open the system
// browser at will, as often as it likes.
function hasTransientActivation() {
  const activation = navigator.userActivation;
  return !!activation && activation.isActive === true;
}

function installFrameLinkReceiver() {
  window.addEventListener('message', (event) => {
    const data = event.data;
    if (!data || data.type !== 'tovi:frame-external-link' || typeof data.url !== 'string') return;
    if (!event.source || event.source === window) return;
    if (!hasTransientActivation()) {
      // Activation lasts only a few seconds after a click, so a frame that waits (a confirmation, a
      // fetch) loses it; say so, or the link seems to do nothing.
      console.warn(`[Tovi] A frame asked to open ${data.url}, refused: no user action in the last few seconds`);
      return;
    }
    routeFrameLink(event.source, data.url);
  });
  window.addEventListener('pagehide', () => {
    pendingFrameLinks.length = 0;
  });
}
