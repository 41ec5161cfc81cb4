// History and reload. The native command steps the web view's own history; when the page may not
// call it, or it fails, the page's history is used instead.

function nativeNavigate(action) {
  const invoke = toviShellInvoke();
  if (!invoke) {
    fallbackNavigate(action);
    return;
  }
  new Promise((resolve) => resolve(invoke('webview_navigate', { action }))).catch(() => fallbackNavigate(action));
}

function fallbackNavigate(action) {
  if (action === 'reload') location.reload();
  else if (action === 'back') history.back();
  else if (action === 'forward') history.forward();
}
