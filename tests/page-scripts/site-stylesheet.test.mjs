// The site stylesheet: its two ids and no second copy, the rules for every site and nothing more on an
// unrelated page, and the top-spacing stylesheet with the drag strip only for windows without decorations,
// in the mac form when the user agent text says Mac.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, PER_TEST } from './harness/index.mjs';

const LINUX_UA = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36';
const MAC_UA = 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36';

// An ordinary site with the common markup that site rules written too loosely would catch.
const ORDINARY_SITE = `<!doctype html><html><head><meta charset="utf-8"><title>ordinary</title></head><body>
<header role="banner" id="Top" class="header site-header">
  <nav role="navigation" class="nav menu"><a href="/lists"><span dir="ltr">Lists</span></a>
    <a href="/communities">Communities</a><a href="/marketplace" class="SideNav-item">Market</a>
    <details class="dropdown"><summary>More</summary></details><img class="avatar" alt="">
    <form role="search"><input type="search"></form></nav>
</header>
<main role="main" id="main"><div class="container">
  <h1>Title</h1><h2 class="heading">Sub</h2>
  <div class="stack"><p>Text</p></div>
  <ol><li><p>item one</p></li></ol>
  <div class="markdown"><p>markdown</p></div>
  <div role="dialog"><header class="modal__header">Dialog</header></div>
  <aside class="sidebar fixed">aside</aside>
  <div class="h-screen w-screen flex overflow-hidden">full</div>
  <div id="Wrapper"><div class="content"><div class="box">box</div></div></div>
  <p class="lang">English</p><div class="copyright">(c) someone</div><div class="c-swiper-container">slides</div>
  <ul><li class="download_entry">Get the app</li></ul><div class="wwads-cn">ad</div><ins class="adsbygoogle">ad</ins>
  <div style="height:3000px"></div>
</div></main>
<div id="Bottom" class="footer"><footer class="footer-site">footer</footer></div>
</body></html>`;

const HIDDEN_EVERYWHERE = ['.lang', '.copyright', '.c-swiper-container', '.download_entry', '.wwads-cn', '.adsbygoogle'];

let h;
before(async () => {
  h = await startHarness();
  h.site.page('/ordinary.html', ORDINARY_SITE);
  h.site.page('/owned-style.html', `<!doctype html><html><head><style id="tovi-content-style">p { color: rgb(1, 2, 3); }</style></head>
<body><p class="copyright">kept</p></body></html>`);
  h.site.page('/workspace.html', `<!doctype html><html><body><div class="notion-topbar">top bar</div>
<p id="content" style="margin:0">content</p></body></html>`);
});
after(() => h?.close());

test('the content stylesheet: the page own element under its id is kept', PER_TEST, async () => {
  // (an ordinary page and a strict style policy run in the real program: ../page-scripts-webkit/)
  const cases = [
    { target: '/owned-style.html', elements: 1, pageRuleKept: true },
  ];
  for (const c of cases) {
    const tab = await h.open(c.target);
    try {
      const seen = await tab.page.evaluate(() => {
        const probe = document.createElement('div');
        probe.className = 'copyright';
        document.body.append(probe);
        const own = document.getElementById('tovi-content-style');
        return {
          elements: document.querySelectorAll('#tovi-content-style').length,
          ownText: own?.textContent ?? null,
          probeDisplay: getComputedStyle(probe).display,
          topPadding: document.querySelectorAll('#tovi-top-padding-style').length,
        };
      });
      assert.equal(seen.elements, c.elements, c.target);
      assert.equal(seen.topPadding, 0, `${c.target}: no top-spacing stylesheet with the title bar shown`);
      if (c.pageRuleKept) {
        assert.equal(seen.ownText, 'p { color: rgb(1, 2, 3); }');
        assert.equal(seen.probeDisplay, 'block', 'the page own element stands in for the stylesheet');
      } else {
        assert.equal(seen.probeDisplay, 'none', c.target);
      }
    } finally {
      await tab.close();
    }
  }
});

test('on an ordinary site only the rules for every site apply: hidden scroll bar and clutter classes', PER_TEST, async () => {
  const tab = await h.open('/ordinary.html', { context: { viewport: { width: 1300, height: 800 } } });
  try {
    const { diff, scrolled } = await tab.page.evaluate(() => {
      let scrolled = 0;
      // Layout-independent properties: hiding an element legitimately changes its neighbours' sizes.
      const props = ['display', 'visibility', 'opacity', 'position', 'top', 'left', 'padding-top',
        'margin-top', 'transform', 'word-break', 'backdrop-filter', 'max-width', 'min-width', 'justify-content',
        'background-color', 'border-bottom-style', 'scrollbar-width'];
      const elements = [document.documentElement, ...document.querySelectorAll('body, body *')];
      const read = () => elements.map((el) => {
        const style = getComputedStyle(el);
        return props.map((p) => style.getPropertyValue(p)).join('|');
      });
      const withSheet = read();
      window.scrollTo(0, 500);
      scrolled = window.scrollY;
      document.getElementById('tovi-content-style').remove();
      const without = read();
      const diff = elements
        .map((el, i) => (withSheet[i] === without[i] ? null : {
          el: el === document.documentElement ? 'html' : (el.classList[0] ? `.${el.classList[0]}` : el.outerHTML.slice(0, 60)),
          changed: props.filter((p, k) => withSheet[i].split('|')[k] !== without[i].split('|')[k]),
        }))
        .filter(Boolean);
      return { diff, scrolled };
    });
    assert.equal(scrolled, 500, 'the page scrolls without its scroll bar');
    assert.deepEqual(diff, [
      { el: 'html', changed: ['scrollbar-width'] },
      ...HIDDEN_EVERYWHERE.map((el) => ({ el, changed: ['display'] })),
    ]);
  } finally {
    await tab.close();
  }
});

test('top spacing and the drag strip only without decorations; the mac form by the user agent text', PER_TEST, async () => {
  // Playwright reports the client hints' platform from the user agent text; a page script stands in for
  // client hints that disagree with the text.
  const windowsHints = "Object.defineProperty(Navigator.prototype, 'userAgentData', { get: () => ({ platform: 'Windows' }) });";
  const cases = [
    { name: 'title bar shown', ua: LINUX_UA, config: {}, expect: 'none' },
    { name: 'no decorations', ua: LINUX_UA, config: { hide_window_decorations: true }, expect: 'strip' },
    { name: 'title bar hidden on a non-mac', ua: LINUX_UA, config: { hide_title_bar: true }, expect: 'none' },
    { name: 'mac, title bar hidden', ua: MAC_UA, config: { hide_title_bar: true }, expect: 'mac' },
    { name: 'mac, no decorations', ua: MAC_UA, config: { hide_window_decorations: true }, expect: 'none' },
    { name: 'Mac in the text, Windows in the hints, no decorations', ua: MAC_UA, before: [windowsHints],
      config: { hide_window_decorations: true }, expect: 'mac' },
  ];
  for (const c of cases) {
    const tab = await h.open('/workspace.html', {
      config: c.config, before: c.before, context: { userAgent: c.ua, viewport: { width: 900, height: 600 } },
    });
    try {
      const seen = await tab.page.evaluate(() => {
        const strip = document.getElementById('tovi-top-dom');
        const style = strip && getComputedStyle(strip);
        const rect = strip?.getBoundingClientRect();
        return {
          sheets: document.querySelectorAll('#tovi-top-padding-style').length,
          strip: strip && {
            position: style.position, top: rect.top, height: rect.height, width: rect.width, zIndex: style.zIndex,
            background: style.backgroundColor, cursor: style.cursor, userSelect: style.userSelect,
            onTop: document.elementFromPoint(innerWidth / 2, 10) === strip,
          },
          topBarPadding: getComputedStyle(document.querySelector('.notion-topbar')).paddingTop,
        };
      });
      const expectedStrip = {
        position: 'fixed', top: 0, height: 20, width: 900, zIndex: '99999', background: 'rgba(0, 0, 0, 0)',
        cursor: 'grab', userSelect: 'none', onTop: true,
      };
      assert.deepEqual(seen, {
        sheets: c.expect === 'none' ? 0 : 1,
        strip: c.expect === 'none' ? null : expectedStrip,
        topBarPadding: c.expect === 'mac' ? '20px' : '0px',
      }, c.name);
    } finally {
      await tab.close();
    }
  }
});
