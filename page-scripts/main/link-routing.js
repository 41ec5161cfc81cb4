// Link routing of the top-level page: decides for every link click and window.open call whether the
// address stays in the window, gets a window of the application, goes to the system's default
// handler or is downloaded, and opens the external links that subframes forward.

function normalizeAnchorHref(href) {
  return typeof href === 'string' ? href.trim() : '';
}

function shouldBypassToviLinkHandling(href) {
  const text = normalizeAnchorHref(href).toLowerCase();
  return text.startsWith('javascript:') || text.startsWith('#');
}

function navigateInCurrentWindow(url) {
  window.location.href = url;
  return window;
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

  function callNative(command, args) {
    try {
      return Promise.resolve(invoke(command, args));
    } catch (error) {
      return Promise.reject(error);
    }
  }

  const { downloadFile, triggerNativeDownload } = createDownloader(callNative);

  function handleExternalLink(url) {
    if (isSpecialDownload(url)) {
      console.warn('Cannot open special URL with shell:', url);
      return;
    }
    callNative('plugin:shell|open', { path: url }).catch((error) => {
      console.error('Failed to open URL with shell:', url, error);
    });
  }

  function cancel(event) {
    event.preventDefault();
    event.stopImmediatePropagation();
  }

  function detectAnchorElementClick(event) {
    const target = eventOrigin(event);
    if (!target || typeof target.closest !== 'function') return;
    const anchor = target.closest('a');
    if (anchor && isNativeDownloadAnchor(anchor)) return;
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
  setFrameLinkOpener((parsed) => {
    const href = parsed.href;
    if (forceInternal || isInternalUrl(href) || isAuthLink(href)) return;
    handleExternalLink(href);
  });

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
