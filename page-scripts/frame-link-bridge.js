// In frames below the top-level page, hands window.open calls and link clicks that lead to external
// destinations to the top-level page, which opens them outside the application. The top-level page
// has link routing of its own and is left alone. The build puts shared/shadow-dom.js (eventOrigin) in
// front of it, in one scope with it.
(function installFrameLinkBridge() {
  if (window.top === window) return;

  // Taken now, before the frame's own scripts can replace them.
  const { createInternalUrlMatcher, handleProtocolLinkClick, isAuthPopup, normalizePopupUrl } = window;
  const config = window.toviConfig || {};
  const isInternalUrl = createInternalUrlMatcher(config.internal_url_regex);
  const originalOpen = window.open;

  function externalDestination(rawUrl, name) {
    if (config.force_internal_navigation === true) return null;
    if (typeof rawUrl !== 'string') return null;
    const trimmed = rawUrl.trim();
    if (trimmed === '' || trimmed.startsWith('#')) return null;
    let address;
    try {
      address = new URL(rawUrl, document.baseURI);
    } catch {
      return null;
    }
    if (!['http:', 'https:', 'mailto:', 'tel:'].includes(address.protocol)) return null;
    if (isAuthPopup(address.href, name)) return null; // sign-in stays in the frame
    if (isInternalUrl(address.href, config.url)) return null;
    return address.href;
  }

  function forward(url) {
    window.top.postMessage({ type: 'tovi:frame-external-link', url }, '*');
  }

  window.open = function open(url, name, features) {
    url = normalizePopupUrl(url);
    // A named target may navigate an existing frame and must keep its window handle.
    if (name && String(name).toLowerCase() !== '_blank') return originalOpen.call(window, url, name, features);
    const external = externalDestination(url, name);
    if (external === null) return originalOpen.call(window, url, name, features);
    forward(external);
    return null;
  };

  window.addEventListener('click', (event) => handleProtocolLinkClick(event, forward));

  document.addEventListener('click', (event) => {
    const origin = eventOrigin(event);
    const anchor = origin && typeof origin.closest === 'function' ? origin.closest('a[href]') : null;
    if (!anchor || anchor.hasAttribute('download')) return;
    const target = anchor.getAttribute('target') || '';
    // Named frames belong to the page's own layout.
    if (target !== '' && target !== '_blank' && target !== '_new' && target !== '_self') return;
    const external = externalDestination(anchor.getAttribute('href'), '');
    // mailto: and tel: are left to the bubbling listener, so that the page may still take them.
    if (external === null || /^(?:mailto|tel):/i.test(external)) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    forward(external);
  }, true);
})();
