// Reports the wrapped site's explicit dark or light theme to the native side, so that the window's
// own theme follows it. Pages without theme markers never send anything.
(() => {
  // The shell's page object, present before any script of the page runs; the page cannot replace it.
  const shell = window.__TOVI__;

  function debounce(func, wait) {
    let timer;
    return function debounced(...args) {
      clearTimeout(timer);
      timer = setTimeout(() => func.apply(this, args), wait);
    };
  }

  function hasMarker(mode) {
    const root = document.documentElement;
    const body = document.body;
    const marked = (element) =>
      !!element && (element.classList.contains(mode) || element.getAttribute('data-theme') === mode);
    return marked(root) || marked(body) || (!!root && root.style.colorScheme === mode);
  }

  function updateTheme() {
    const mode = hasMarker('dark') ? 'dark' : hasMarker('light') ? 'light' : null;
    if (mode === null) return;
    if (shell && typeof shell.invoke === 'function') shell.invoke('update_theme_mode', { mode });
  }

  // Made now, while the document is still empty: evaluating a media query brings the document's style
  // up to date, which on a full page costs milliseconds.
  const darkScheme = typeof window.matchMedia === 'function' ? window.matchMedia('(prefers-color-scheme: dark)') : null;

  // Started when the document is ready: give the site time to render and set its theme first.
  document.addEventListener('DOMContentLoaded', () => {
    const debouncedUpdateTheme = debounce(updateTheme, 200);
    setTimeout(updateTheme, 500);

    const observer = new MutationObserver(() => debouncedUpdateTheme());
    const watched = { attributes: true, attributeFilter: ['class', 'data-theme', 'style'] };
    if (document.documentElement) observer.observe(document.documentElement, watched);
    if (document.body) observer.observe(document.body, watched);

    if (darkScheme) darkScheme.addEventListener('change', updateTheme);
  });
})();
