// Custom context menu on images, videos, inline background images and links:
// download, copy the address or open it in the system browser. Anywhere else the
// web view's own menu opens.

const MENU_THEMES = {
  dark: {
    background: '#2d2d2d',
    border: '1px solid #404040',
    color: '#ffffff',
    shadow: '0 4px 16px rgba(0, 0, 0, 0.4)',
    hoverBackground: '#404040',
  },
  light: {
    background: '#ffffff',
    border: '1px solid #e0e0e0',
    color: '#333333',
    shadow: '0 4px 16px rgba(0, 0, 0, 0.15)',
    hoverBackground: '#d0d0d0',
  },
};

const MENU_CONFIG = {
  id: 'tovi-context-menu',
  menu: {
    minWidth: '120px',
    borderRadius: '6px',
    fontSize: '13px',
    zIndex: '999999',
    fontFamily: "-apple-system, BlinkMacSystemFont, 'Segoe UI', Roboto, sans-serif",
  },
  item: {
    padding: '8px 16px',
    lineHeight: '1.2',
    borderRadius: '3px',
    transition: 'background-color 0.1s ease',
  },
};

// At document-ready only the listener is registered; the menu's machinery is made at the first
// right click, so pages where nobody opens a menu do not pay for it.
function setupContextMenu(ctx, linkRouting) {
  let onContextMenu = null;
  document.addEventListener('contextmenu', (event) => {
    if (!onContextMenu) onContextMenu = makeContextMenuHandler(ctx, linkRouting);
    onContextMenu(event);
  }, true);
}

// The context-menu handler, and the listeners that hide a shown menu.
function makeContextMenuHandler(ctx, linkRouting) {
  const { downloadFile, triggerNativeDownload, isSpecialDownload } = linkRouting;
  const itemTexts = {
    en: {
      downloadImage: 'Download Image',
      downloadVideo: 'Download Video',
      downloadFile: 'Download File',
      copyAddress: 'Copy Address',
      openInBrowser: 'Open in Browser',
    },
    zh: {
      downloadImage: '下载图片',
      downloadVideo: '下载视频',
      downloadFile: '下载文件',
      copyAddress: '复制地址',
      openInBrowser: '浏览器打开',
    },
  };
  // Decided once per document; the theme is decided at each showing.
  const texts = isChineseLanguage() ? itemTexts.zh : itemTexts.en;

  function currentTheme() {
    const dark = typeof window.matchMedia === 'function' &&
      window.matchMedia('(prefers-color-scheme: dark)').matches;
    return dark ? MENU_THEMES.dark : MENU_THEMES.light;
  }

  // The address inside a CSS url() reference, quotes dropped; relative ones are
  // resolved so that copying and opening them outside the page still works.
  function backgroundImageUrl(element) {
    const value = element.style && element.style.backgroundImage;
    if (!value) return '';
    const match = /url\(\s*(['"]?)(.*?)\1\s*\)/i.exec(value);
    if (!match || !match[2]) return '';
    try {
      return new URL(match[2], document.baseURI).href;
    } catch (error) {
      return match[2];
    }
  }

  function getMediaInfo(target) {
    if (target.tagName === 'IMG') {
      const url = target.src || target.currentSrc;
      return url ? { kind: 'image', url } : null;
    }
    if (target.tagName === 'VIDEO') {
      // A video whose sources the engine cannot play has no current source: its first source's
      // address is still the file the user means.
      const source = target.querySelector(':scope > source[src]');
      const url = target.src || target.currentSrc || (source ? source.src : '');
      return url ? { kind: 'video', url } : null;
    }
    const own = backgroundImageUrl(target);
    if (own) return { kind: 'image', url: own };
    for (let element = target; element; element = element.parentElement) {
      const style = element.getAttribute('style');
      if (!style || !style.includes('background-image')) continue;
      const url = backgroundImageUrl(element);
      if (url) return { kind: 'image', url };
    }
    return null;
  }

  function downloadImage(url) {
    let resolved = url;
    if (url.startsWith('/') && !url.startsWith('//')) {
      resolved = window.location.origin + url;
    } else if (url.startsWith('./') ||
        !(url.startsWith('http') || url.startsWith('data:') || url.startsWith('blob:'))) {
      try {
        resolved = new URL(url, window.location.href).href;
      } catch (error) {
        resolved = url;
      }
    }
    const filename = getFilenameFromUrl(resolved);
    if (isSpecialDownload(resolved)) {
      triggerNativeDownload(resolved, filename);
    } else {
      downloadFile(resolved, filename);
    }
  }

  function copyAddress(url) {
    navigator.clipboard.writeText(url);
  }

  function openInBrowser(url) {
    ctx.invoke('plugin:shell|open', { path: url });
  }

  function buildMenuItems(media, linkUrl) {
    if (media) {
      return [
        {
          text: media.kind === 'video' ? texts.downloadVideo : texts.downloadImage,
          action: () => downloadImage(media.url),
        },
        { text: texts.copyAddress, action: () => copyAddress(media.url) },
        { text: texts.openInBrowser, action: () => openInBrowser(media.url) },
      ];
    }
    const items = [];
    if (isDownloadableFile(linkUrl)) {
      items.push({
        text: texts.downloadFile,
        action: () => downloadFile(linkUrl, getFilenameFromUrl(linkUrl)),
      });
    }
    items.push({ text: texts.copyAddress, action: () => copyAddress(linkUrl) });
    items.push({ text: texts.openInBrowser, action: () => openInBrowser(linkUrl) });
    return items;
  }

  function createContextMenu(theme) {
    const menu = document.createElement('div');
    menu.id = MENU_CONFIG.id;
    Object.assign(menu.style, {
      position: 'fixed',
      background: theme.background,
      border: theme.border,
      boxShadow: theme.shadow,
      color: theme.color,
      borderRadius: MENU_CONFIG.menu.borderRadius,
      padding: '4px 0',
      minWidth: MENU_CONFIG.menu.minWidth,
      fontFamily: MENU_CONFIG.menu.fontFamily,
      fontSize: MENU_CONFIG.menu.fontSize,
      zIndex: MENU_CONFIG.menu.zIndex,
      display: 'none',
      userSelect: 'none',
      webkitUserSelect: 'none', // the only form WebKit knows
    });
    (document.body || document.documentElement).appendChild(menu);
    return menu;
  }

  function createMenuItem(item, theme) {
    const element = document.createElement('div');
    element.textContent = item.text;
    Object.assign(element.style, {
      padding: MENU_CONFIG.item.padding,
      cursor: 'pointer',
      userSelect: 'none',
      webkitUserSelect: 'none',
      fontWeight: '400',
      lineHeight: MENU_CONFIG.item.lineHeight,
      transition: MENU_CONFIG.item.transition,
      whiteSpace: 'nowrap',
      borderRadius: MENU_CONFIG.item.borderRadius,
      margin: '2px 4px',
      borderBottom: 'none',
    });
    element.addEventListener('mouseenter', () => {
      element.style.backgroundColor = theme.hoverBackground;
    });
    element.addEventListener('mouseleave', () => {
      element.style.backgroundColor = 'transparent';
    });
    element.addEventListener('click', (event) => {
      event.preventDefault();
      event.stopPropagation();
      try {
        item.action();
      } finally {
        hideContextMenu();
      }
    });
    return element;
  }

  function showContextMenu(x, y, items) {
    const existing = document.getElementById(MENU_CONFIG.id);
    if (existing) existing.remove();
    // Rebuilt at every showing so that the look follows the current colour scheme.
    const theme = currentTheme();
    const menu = createContextMenu(theme);
    for (const item of items) menu.appendChild(createMenuItem(item, theme));
    menu.style.left = `${x}px`;
    menu.style.top = `${y}px`;
    menu.style.display = 'block';
    const rect = menu.getBoundingClientRect();
    if (rect.right > window.innerWidth) menu.style.left = `${x - rect.width}px`;
    if (rect.bottom > window.innerHeight) menu.style.top = `${y - rect.height}px`;
  }

  function hideContextMenu() {
    const menu = document.getElementById(MENU_CONFIG.id);
    if (menu) menu.style.display = 'none';
  }

  document.addEventListener('click', hideContextMenu);
  document.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') hideContextMenu();
  });

  return (event) => {
    const target = eventOrigin(event);
    if (!target || target.nodeType !== Node.ELEMENT_NODE) return;
    const media = getMediaInfo(target);
    let linkUrl = '';
    if (!media) {
      const anchor = target.closest('a');
      if (anchor && typeof anchor.href === 'string') linkUrl = anchor.href;
    }
    if (!media && !linkUrl) return;
    event.preventDefault();
    event.stopPropagation();
    showContextMenu(event.clientX, event.clientY, buildMenuItems(media, linkUrl));
  };
}
