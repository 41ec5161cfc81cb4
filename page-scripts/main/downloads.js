// Downloads from the top-level page: which addresses are files rather than pages, what the file is
// called, and starting the download through the shell (or through the web view when the shell
// refuses the page).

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

// Hidden anchors this script clicks itself to start a web view download.
const nativeDownloadAnchors = new WeakSet();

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

// blob: and data: addresses live only in the page: the shell can neither open nor fetch them.
function isSpecialDownload(url) {
  return typeof url === 'string' && (url.startsWith('blob') || url.startsWith('data'));
}

function isNativeDownloadAnchor(anchor) {
  return nativeDownloadAnchors.has(anchor);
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

// The two ways to start a download; callNative(command, args) calls the shell and returns a promise.
function createDownloader(callNative) {
  function rejectionText(error) {
    if (typeof error === 'string') return error;
    if (error && typeof error.message === 'string') return error.message;
    return String(error);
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

  return { downloadFile, triggerNativeDownload };
}
