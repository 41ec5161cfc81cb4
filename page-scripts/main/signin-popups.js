// Where a sign-in page opens when a link or window.open leads to one. It always stays in the
// application: the device maker's sign-in in a pop-up of its own; any other in this window on Linux and
// macOS, elsewhere in a pop-up (or this window when none opens).

const AUTH_POPUP_FEATURES = 'width=1200,height=800,scrollbars=yes,resizable=yes';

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
