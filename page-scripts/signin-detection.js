// Tells sign-in addresses (identity providers, enterprise single sign-on) and sign-in pop-ups from
// ordinary ones, so that sign-in pages stay inside the application.
(() => {
  function matchesAuthUrl(url, baseUrl = window.location.href) {
    let address;
    try {
      address = new URL(url, baseUrl);
    } catch {
      return false;
    }
    // Only host and path: an address that merely carries a sign-in address in its query is no sign-in page.
    const host = address.hostname.toLowerCase();
    const path = address.pathname.toLowerCase();

    const oauthHostPatterns = [
      /^accounts\.google\.(?:com|[a-z]{2}|(?:com|co)\.[a-z]{2})$/,
      /^login\.microsoftonline\.com$/,
      /^appleid\.apple\.com$/,
    ];
    const oauthPathPatterns = [/\/(?:oauth2?|auth|authorize|signin|login|servicelogin)(?:\/|$)/];
    const providerEndpoint = {
      host: /^(?:www\.)?facebook\.com$/,
      path: /^\/(?:[^/]+\/)?dialog(?:\/|$)/,
    };
    const enterpriseHostPatterns = [/(?:^|\.)okta\.com$/, /(?:^|\.)onelogin\.com$/];
    const enterprisePathPatterns = [
      /\/saml2?\/(sso|acs|login|metadata|consume|redirect|callback|continue)/,
      /\/sso\/(saml|oidc|oauth|login|authorize|redirect|callback|acs|start|continue|metadata)/,
      /\/adfs\/ls\b/,
    ];

    const matches =
      oauthHostPatterns.some((pattern) => pattern.test(host)) ||
      oauthPathPatterns.some((pattern) => pattern.test(path)) ||
      (providerEndpoint.host.test(host) && providerEndpoint.path.test(path)) ||
      enterpriseHostPatterns.some((pattern) => pattern.test(host)) ||
      enterprisePathPatterns.some((pattern) => pattern.test(path));
    if (matches) console.log('[Tovi] OAuth URL detected:', url);
    return matches;
  }

  function isAuthLink(url) {
    return matchesAuthUrl(url);
  }

  function isAuthPopup(url, name) {
    const authWindowNames = ['AppleAuthentication', 'oauth2', 'oauth', 'google-auth', 'auth-popup', 'signin', 'login'];
    if (authWindowNames.includes(name)) return true;
    return matchesAuthUrl(url);
  }

  // The other injected scripts take these from window before the page's own scripts run.
  Object.assign(window, { matchesAuthUrl, isAuthLink, isAuthPopup });
})();
