// __TOVI_INJECT_STYLE__(css, id): adds a stylesheet once per id. Under a content-security policy that
// blocks inline style elements it falls back to a constructed sheet in the document's adopted sheets.
(function installStyleInjection() {
  const INJECT_STYLE_KEY = '__TOVI_INJECT_STYLE__';
  if (typeof window[INJECT_STYLE_KEY] === 'function') return;

  const adoptedSheetsById = new Map();

  // Comments, strings and escapes are consumed whole, so an @import inside them does not count.
  const CSS_TOKENS =
    /\/\*[\s\S]*?(?:\*\/|$)|"(?:\\[\s\S]|[^"\\])*"|'(?:\\[\s\S]|[^'\\])*'|\\(?:[0-9a-f]{1,6}[\t\n\f\r ]?|[^\n\r\f])|@((?:-|\w|[\u0080-\uffff]|\\(?:[0-9a-f]{1,6}[\t\n\f\r ]?|[^\n\r\f]))+)/gi;
  const NAME_ESCAPE = /\\([0-9a-f]{1,6})[\t\n\f\r ]?|\\([\s\S])/gi;

  function decodeName(name) {
    return name.replace(NAME_ESCAPE, (match, hex, char) => {
      if (hex === undefined) return char;
      const codePoint = parseInt(hex, 16);
      return codePoint > 0 && codePoint <= 0x10ffff ? String.fromCodePoint(codePoint) : '\ufffd';
    });
  }

  function containsImport(css) {
    const tokens = new RegExp(CSS_TOKENS.source, CSS_TOKENS.flags);
    let match;
    while ((match = tokens.exec(css)) !== null) {
      if (match[1] !== undefined && decodeName(match[1]).toLowerCase() === 'import') return true;
    }
    return false;
  }

  function injectWithAdoptedStyleSheet(css, id) {
    try {
      // A constructed sheet drops @import rules silently, so such CSS stays on the element path.
      if (typeof window.CSSStyleSheet !== 'function' || !('adoptedStyleSheets' in document) || containsImport(String(css))) {
        return null;
      }
      const sheet = new CSSStyleSheet();
      sheet.replaceSync(css);
      document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];
      if (!document.adoptedStyleSheets.includes(sheet)) return null;
      if (id) adoptedSheetsById.set(id, sheet);
      return sheet;
    } catch {
      return null;
    }
  }

  window[INJECT_STYLE_KEY] = function injectStyle(css, id) {
    if (id) {
      const existing = document.getElementById(id);
      if (existing) return existing;
      const adopted = adoptedSheetsById.get(id);
      if (adopted) {
        try {
          if (document.adoptedStyleSheets.includes(adopted)) return adopted;
        } catch {
          // fall through: the sheet is no longer known to be adopted
        }
        adoptedSheetsById.delete(id);
      }
    }
    // The element comes first: it keeps the document's cascade order and any @import.
    const style = document.createElement('style');
    if (id) style.id = id;
    style.textContent = css;
    const parent = document.head || document.body || document.documentElement;
    if (parent) parent.appendChild(style);
    if (!style.sheet) {
      const sheet = injectWithAdoptedStyleSheet(css, id);
      if (sheet) {
        style.remove();
        return sheet;
      }
    }
    return style;
  };
})();
