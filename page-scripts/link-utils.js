// Link utilities shared by every frame: pop-up address normalisation, the root-domain rule, the
// internal-address matcher and the fall-back for mailto: and tel: link clicks.
// Everything stays in this script's scope; the four page functions are also set on window, where the page
// may replace them without touching what the other injected scripts captured. The build puts
// shared/shadow-dom.js (eventOrigin) in front of it, in one scope with it.
(() => {
  // Two-label public suffixes under which a registrable domain has three labels: country-code
  // second-level registrations, and hosting platforms that give every user a subdomain of their own.
  const MULTI_PART_PUBLIC_SUFFIXES = [
    'co.uk', 'org.uk', 'ac.uk', 'gov.uk',
    'com.au', 'net.au', 'org.au', 'edu.au',
    'co.jp', 'ne.jp', 'or.jp', 'ac.jp',
    'com.cn', 'net.cn', 'org.cn', 'edu.cn', 'gov.cn',
    'github.io', 'gitlab.io', 'vercel.app',
  ];

  // A blank pop-up must reach the native new-window hook as about:blank: the shell refuses an empty address.
  function normalizePopupUrl(url) {
    if (url === undefined || (typeof url === 'string' && url.trim() === '')) return 'about:blank';
    return url;
  }

  function getRootDomain(hostname) {
    const host = String(hostname || '').toLowerCase();
    if (host === '') return '';
    const labels = host.split('.').filter((label) => label !== '');
    if (labels.length <= 1) return host;
    const lastTwo = labels.slice(-2).join('.');
    if (labels.length >= 3 && MULTI_PART_PUBLIC_SUFFIXES.includes(lastTwo)) return labels.slice(-3).join('.');
    return lastTwo;
  }

  // With a pattern, the pattern alone decides; without one, the same host or root domain as the base is internal.
  function createInternalUrlMatcher(pattern) {
    let regex = null;
    if (typeof pattern === 'string' && pattern !== '') {
      try {
        regex = new RegExp(pattern);
      } catch (error) {
        console.error('[Tovi] Invalid internal_url_regex pattern:', error);
      }
    }
    return function isInternalUrl(url, baseUrl) {
      if (regex) return regex.test(url);
      let target;
      let base;
      try {
        target = new URL(url);
        base = new URL(baseUrl);
      } catch {
        return false;
      }
      return target.hostname === base.hostname || getRootDomain(target.hostname) === getRootDomain(base.hostname);
    };
  }

  // Registered as a bubbling click listener on window: the page's own handlers run first and may take
  // such links for their own menus; handing the address to the system is the fall-back.
  function handleProtocolLinkClick(event, openExternal) {
    if (event.defaultPrevented) return;
    const origin = eventOrigin(event);
    const anchor = origin && typeof origin.closest === 'function' ? origin.closest('a[href]') : null;
    if (!anchor || anchor.hasAttribute('download')) return;
    const target = anchor.getAttribute('target') || '';
    if (target !== '' && target !== '_blank' && target !== '_new' && target !== '_self') return;
    const href = anchor.href;
    if (typeof href !== 'string' || !/^(?:mailto|tel):/i.test(href)) return;
    let address;
    try {
      address = new URL(href);
    } catch {
      return;
    }
    const config = window.toviConfig || {};
    if (config.force_internal_navigation === true) return;
    const isInternalUrl = createInternalUrlMatcher(config.internal_url_regex);
    if (isInternalUrl(address.href, config.url || window.location.href)) return;
    event.preventDefault();
    openExternal(address.href);
  }

  Object.assign(window, { normalizePopupUrl, getRootDomain, createInternalUrlMatcher, handleProtocolLinkClick });
})();
