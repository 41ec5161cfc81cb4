// keepInPage(isInPlace, restore): for an element of the injected scripts that a page removes when it
// replaces its body, or the body's content, as in-app navigation does. When the root's or the body's
// children change and the body is a new one or isInPlace() no longer holds, restore() runs in the next
// frame, and the body then in the page is watched from there on. Only those two child lists are watched,
// which costs a page next to nothing, and at most once a frame, so a page that keeps removing the
// element cannot make a loop of it. Gives the function that stops watching.
function keepInPage(isInPlace, restore) {
  if (typeof MutationObserver !== 'function' || !document.documentElement) return () => {};
  let watchedBody = null;
  let pending = false;
  let stopped = false;
  const watch = () => {
    observer.disconnect();
    observer.observe(document.documentElement, { childList: true });
    watchedBody = document.body;
    if (watchedBody) observer.observe(watchedBody, { childList: true });
  };
  const observer = new MutationObserver(() => {
    if (pending || (document.body === watchedBody && isInPlace())) return;
    pending = true;
    requestAnimationFrame(() => {
      pending = false;
      if (stopped) return;
      restore();
      watch();
    });
  });
  watch();
  return () => {
    stopped = true;
    observer.disconnect();
  };
}
