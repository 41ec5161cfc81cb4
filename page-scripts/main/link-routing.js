// Link routing and downloads of the top-level page: decides for every link click
// and window.open call whether the address stays in the window, gets a window of
// the application, goes to the system's default handler or is downloaded, and
// opens the external links that subframes forward.

const DOWNLOADABLE_FILE_EXTENSIONS = {
  documents: ['pdf', 'doc', 'docx', 'xls', 'xlsx', 'ppt', 'pptx', 'txt', 'rtf', 'odt', 'ods', 'odp',
    'pages', 'numbers', 'key', 'epub', 'mobi'],
  archives: ['zip', 'rar', '7z', 'tar', 'gz', 'gzip', 'bz2', 'xz', 'lzma', 'deb', 'rpm', 'pkg', 'msi',
    'exe', 'dmg', 'apk', 'ipa'],
  data: ['csv', 'sql', 'db', 'sqlite'],
  scripts: ['sh', 'bat', 'ps1'],
  fonts: ['ttf', 'otf', 'woff', 'woff2', 'eot'],
  design: ['ai', 'psd', 'sketch', 'fig', 'xd'],
  system: ['iso', 'img', 'bin', 'torrent', 'jar', 'war', 'indd', 'fla', 'swf', 'raw'],
};

const ALL_DOWNLOADABLE_EXTENSIONS = Object.values(DOWNLOADABLE_FILE_EXTENSIONS).flat();

// The web view shows these itself, so they are never treated as downloads.
const PREVIEWABLE_MEDIA_EXTENSIONS = [
  'png', 'jpg', 'jpeg', 'gif', 'webp', 'svg', 'bmp', 'tiff', 'tif', 'avif', 'heic', 'heif',
  'mp4', 'webm', 'mov', 'm4v', 'mkv', 'avi', 'ogv',
  'mp3', 'wav', 'ogg', 'flac', 'aac', 'm4a',
];

// Broader folders (assets, files, releases) are ordinary pages in single-page apps.
const DOWNLOAD_PATH_PATTERNS = ['/download/'];

const AUTH_POPUP_FEATURES = 'width=1200,height=800,scrollbars=yes,resizable=yes';

// Hidden anchors this script clicks itself to start a web view download.
const nativeDownloadAnchors = new WeakSet();

// Links forwarded by subframes before document-ready wait here for the opener.
let openFrameLink = null;
const pendingFrameLinks = [];

function getUserLanguage() {
  return navigator.language || navigator.userLanguage;
}

function isChineseLanguage(language = getUserLanguage()) {
  if (!language || typeof language !== 'string') return false;
  return language.startsWith('zh') || language.includes('CN') || language.includes('TW') ||
    language.includes('HK');
}

function showDownloadError(filename) {
  const chinese = isChineseLanguage();
  const title = chinese ? '下载错误' : 'Download Error';
  const body = (chinese ? '下载失败: ' : 'Download failed: ') + filename;
  const NotificationClass = window.Notification;
  if (NotificationClass && NotificationClass.permission === 'granted') {
    try {
      new NotificationClass(title, { body });
      return;
    } catch (error) {
      // Fall through to the console when the engine refuses to construct one.
    }
  }
  console.error(body);
}

function getExtension(url) {
  try {
    const path = new URL(url).pathname.toLowerCase();
    const dot = path.lastIndexOf('.');
    return dot < 0 ? '' : path.slice(dot + 1);
  } catch (error) {
    return '';
  }
}

function isPreviewableMedia(url) {
  return PREVIEWABLE_MEDIA_EXTENSIONS.includes(getExtension(url));
}

function isDownloadableFile(url) {
  let parsed;
  try {
    parsed = new URL(url);
  } catch (error) {
    return false;
  }
  const extension = getExtension(parsed.href);
  if (PREVIEWABLE_MEDIA_EXTENSIONS.includes(extension)) return false;
  if (parsed.searchParams.has('download') || parsed.searchParams.has('attachment')) return true;
  const path = parsed.pathname.toLowerCase();
  return ALL_DOWNLOADABLE_EXTENSIONS.includes(extension) ||
    DOWNLOAD_PATH_PATTERNS.some((pattern) => path.includes(pattern));
}

function normalizeAnchorHref(href) {
  return typeof href === 'string' ? href.trim() : '';
}

function shouldBypassToviLinkHandling(href) {
  const text = normalizeAnchorHref(href).toLowerCase();
  return text.startsWith('javascript:') || text.startsWith('#');
}

function shouldNavigateAuthInCurrentWindow() {
  return /mac|linux/i.test(getDesktopPlatform());
}

function canNavigateAuthUrl(url) {
  const text = normalizeAnchorHref(url).toLowerCase();
  return text !== '' && text !== 'about:blank';
}

function isAppleAuthPopup(url, name) {
  if (name === 'AppleAuthentication') return true;
  try {
    // The device maker's account host, the same one the sign-in detection knows.
    return new URL(url, window.location.href).hostname.toLowerCase() === 'appleid.apple.com';
  } catch (error) {
    return false;
  }
}

function navigateInCurrentWindow(url) {
  window.location.href = url;
  return window;
}

function openAuthNavigation(open, url, name, features) {
  if (isAppleAuthPopup(url, name)) {
    const opened = open.call(window, url, name, features);
    if (opened) return opened;
  }
  if (shouldNavigateAuthInCurrentWindow() && canNavigateAuthUrl(url)) {
    return navigateInCurrentWindow(url);
  }
  const opened = open.call(window, url, name, features);
  if (!opened) return navigateInCurrentWindow(url);
  return opened;
}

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
    if (!hasTransientActivation()) return;
    routeFrameLink(event.source, data.url);
  });
  window.addEventListener('pagehide', () => {
    pendingFrameLinks.length = 0;
  });
}

function getFilenameFromUrl(url) {
  function imageExtensionOf(address) {
    const dataPrefix = 'data:image/';
    if (address.startsWith(dataPrefix)) {
      const subtype = address.slice(dataPrefix.length).split(/[;,]/)[0].split('+')[0];
      return subtype === 'jpeg' ? 'jpg' : subtype;
    }
    if (address.includes('jpg') || address.includes('jpeg')) return 'jpg';
    for (const extension of ['png', 'gif', 'webp', 'svg']) {
      if (address.includes(extension)) return extension;
    }
    return 'png';
  }

  const stamp = new Date().toISOString().replace(/[:.]/g, '-');
  let parsed;
  try {
    parsed = new URL(url);
  } catch (error) {
    return `image-${stamp}.png`;
  }
  const lastSegment = parsed.pathname.slice(parsed.pathname.lastIndexOf('/') + 1);
  if (lastSegment && lastSegment.includes('.')) return lastSegment;
  return `image-${stamp}.${imageExtensionOf(String(url))}`;
}

function setupLinkRouting(ctx) {
  const invoke = ctx.invoke;
  const config = ctx.config || {};
  const forceInternal = ctx.forceInternalNavigation === true;
  const isInternalUrl = (url) => ctx.isInternalUrl(url, window.location.href);
  // new_window is read at each use, like the native hook reads its own copy.
  const newWindowEnabled = () => Boolean(config.new_window);
  // The page's own window.open of this moment; pop-ups that stay in the app use it.
  const originalWindowOpen = window.open;

  function rejectionText(error) {
    if (typeof error === 'string') return error;
    if (error && typeof error.message === 'string') return error.message;
    return String(error);
  }

  function callNative(command, args) {
    try {
      return Promise.resolve(invoke(command, args));
    } catch (error) {
      return Promise.reject(error);
    }
  }

  function isSpecialDownload(url) {
    return typeof url === 'string' && (url.startsWith('blob') || url.startsWith('data'));
  }

  function handleExternalLink(url) {
    if (isSpecialDownload(url)) {
      console.warn('Cannot open special URL with shell:', url);
      return;
    }
    callNative('plugin:shell|open', { path: url }).catch((error) => {
      console.error('Failed to open URL with shell:', url, error);
    });
  }

  function triggerNativeDownload(url, filename) {
    const anchor = document.createElement('a');
    anchor.href = url;
    anchor.download = filename || '';
    anchor.style.display = 'none';
    nativeDownloadAnchors.add(anchor);
    (document.body || document.documentElement).appendChild(anchor);
    anchor.click();
    anchor.remove();
  }

  function downloadFile(url, filename) {
    const params = { url, filename };
    const language = getUserLanguage();
    if (language) params.language = language;
    params.user_agent = navigator.userAgent;
    params.page_url = window.location.href;
    callNative('download_file', { params }).catch((error) => {
      // The permission tables refuse the page: the web view downloads it instead.
      if (/^(?:Command )?download_file not allowed\b/.test(rejectionText(error))) {
        triggerNativeDownload(url, filename);
        return;
      }
      console.error('Failed to download file:', filename, error);
      showDownloadError(filename);
    });
  }

  function cancel(event) {
    event.preventDefault();
    event.stopImmediatePropagation();
  }

  function detectAnchorElementClick(event) {
    const target = event.target;
    if (!target || typeof target.closest !== 'function') return;
    const anchor = target.closest('a');
    if (anchor && nativeDownloadAnchors.has(anchor)) return;
    if (!anchor || !anchor.href) return;
    if (shouldBypassToviLinkHandling(anchor.getAttribute('href'))) return;

    let url;
    try {
      url = new URL(anchor.href).href;
    } catch (error) {
      return;
    }
    if (url.startsWith('mailto:') || url.startsWith('tel:')) return;

    const downloadName = anchor.getAttribute('download');
    const filename = downloadName || getFilenameFromUrl(url);
    const linkTarget = typeof anchor.target === 'string' ? anchor.target.toLowerCase() : '';

    // Sign-in pages always stay in the application, whatever the link's target.
    if (isAuthLink(url)) {
      console.log('[Tovi] Handling OAuth navigation in-app:', url);
      cancel(event);
      if (newWindowEnabled()) {
        openAuthNavigation(originalWindowOpen, url, '_blank', AUTH_POPUP_FEATURES);
      } else {
        navigateInCurrentWindow(url);
      }
      return;
    }

    if (linkTarget === '_blank') {
      if (forceInternal) {
        cancel(event);
        navigateInCurrentWindow(url);
      } else if (isInternalUrl(url)) {
        // Without new_window the native hook would refuse the pop-up.
        if (!newWindowEnabled()) anchor.target = '_self';
      } else {
        cancel(event);
        handleExternalLink(url);
      }
      return;
    }

    if (linkTarget === '_new') {
      if (forceInternal) {
        cancel(event);
        navigateInCurrentWindow(url);
      } else {
        event.preventDefault();
        handleExternalLink(url);
      }
      return;
    }

    if (downloadName || isDownloadableFile(url)) {
      // Bytes of blob: and data: addresses cannot cross the bridge on strict sites.
      if (isSpecialDownload(url)) return;
      cancel(event);
      downloadFile(url, filename);
      return;
    }

    if (linkTarget === '' || linkTarget === '_self') {
      if (isPreviewableMedia(url) || isInternalUrl(url) || forceInternal) return;
      cancel(event);
      handleExternalLink(url);
    }
  }

  window.addEventListener('click', (event) => handleProtocolLinkClick(event, handleExternalLink));
  document.addEventListener('click', detectAnchorElementClick, true);

  function resolveAgainstPage(url) {
    return new URL(url, window.location.origin + window.location.pathname).href;
  }

  window.open = function open(url, name, features) {
    url = normalizePopupUrl(url);
    const text = normalizeAnchorHref(url);
    // A two-stage pop-up (blank first, address later) needs a real window handle.
    if (/^about:blank(?:[?#]|$)/i.test(text)) return originalWindowOpen.call(window, url, name, features);
    if (text.startsWith('#')) return navigateInCurrentWindow(new URL(text, window.location.href).href);
    if (shouldBypassToviLinkHandling(url)) return originalWindowOpen.call(window, url, name, features);

    if (isAuthPopup(url, name)) {
      let authUrl = url;
      try {
        authUrl = resolveAgainstPage(url);
      } catch (error) {
        // The unresolved address is tried as it is.
      }
      return openAuthNavigation(originalWindowOpen, authUrl, name, features);
    }

    let resolved;
    try {
      resolved = resolveAgainstPage(url);
    } catch (error) {
      return originalWindowOpen.call(window, url, name, features);
    }
    if (!isInternalUrl(resolved)) {
      if (forceInternal) return originalWindowOpen.call(window, resolved, name, features);
      handleExternalLink(resolved);
      return null;
    }
    if (!newWindowEnabled()) return navigateInCurrentWindow(resolved);
    return originalWindowOpen.call(window, resolved, name, features);
  };

  // A subframe may only cause external addresses to open, never navigate this page.
  openFrameLink = (parsed) => {
    const href = parsed.href;
    if (forceInternal || isInternalUrl(href) || isAuthLink(href)) return;
    handleExternalLink(href);
  };
  for (const entry of pendingFrameLinks.splice(0)) {
    routeFrameLink(entry.source, entry.href);
  }

  return {
    downloadFile,
    triggerNativeDownload,
    isSpecialDownload,
    isDownloadableFile,
    getFilenameFromUrl,
    isChineseLanguage,
    handleExternalLink,
  };
}
