// The custom context menu on images, videos, inline background images and links.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, PER_TEST } from './harness/index.mjs';

const MENU_PAGE = `<!doctype html><html lang="en"><body style="margin: 0">
<a id="img-link" href="/page"><img id="pic" src="/pic.png" width="40" height="40"></a>
<a id="zip" href="/files/app.zip">zip file</a>
<a id="page-link" href="/other.html">a page</a>
<p id="plain">plain text</p>
<video id="video" width="80" height="40" preload="auto"><source src="/clip.mp4" type="video/mp4"></video>
<div id="bg" style="background-image: url('img/bg.png'); width: 40px; height: 40px"></div>
<div id="bg-holder" style="padding: 4px; background-image: url(&quot;https://cdn.example.org/b.png&quot;)"><span id="bg-child">inside a background</span></div>
<img id="data-img" width="10" height="10" src="data:image/png;base64,iVBORw0KGgo=">
</body></html>`;

let h;
before(async () => {
  h = await startHarness();
  h.site.page('/menu.html', MENU_PAGE);
});
after(() => h?.close());

// Records, after the scripts' listeners, whether a contextmenu reached the page uncancelled.
const CONTEXT_PROBE = `window.__contextmenu = [];
  window.addEventListener('contextmenu', (e) => { window.__contextmenu.push(e.defaultPrevented); e.preventDefault(); });`;

async function openMenuPage(options = {}) {
  const tab = await h.open('/menu.html', { context: { locale: 'en-US', ...options.context }, ...options.open });
  await tab.page.evaluate(CONTEXT_PROBE);
  return tab;
}

function readMenu(page) {
  return page.evaluate(() => {
    const menu = document.getElementById('tovi-context-menu');
    if (!menu || menu.style.display === 'none') return null;
    const rect = menu.getBoundingClientRect();
    const style = getComputedStyle(menu);
    return {
      items: [...menu.children].map((item) => item.textContent),
      background: style.backgroundColor,
      color: style.color,
      left: rect.left,
      top: rect.top,
      width: rect.width,
      height: rect.height,
      count: document.querySelectorAll('#tovi-context-menu').length,
    };
  });
}

const menuItem = (page, text) => page.locator('#tovi-context-menu > div', { hasText: text });

test('which right-clicks open the custom menu, and with which items', PER_TEST, async (t) => {
  const MEDIA = ['Copy Address', 'Open in Browser'];
  const cases = [
    ['image inside a link shows the media menu', '#pic', ['Download Image', ...MEDIA]],
    ['link to a zip file', '#zip', ['Download File', 'Copy Address', 'Open in Browser']],
    ['link to a page', '#page-link', ['Copy Address', 'Open in Browser']],
    ['video without src uses its current source', '#video', ['Download Video', ...MEDIA]],
    ['inline background image', '#bg', ['Download Image', ...MEDIA]],
    ['inside an element with a background image', '#bg-child', ['Download Image', ...MEDIA]],
    ['plain text keeps the web view menu', '#plain', null],
  ];
  const tab = await openMenuPage();
  try {
    await tab.page.waitForFunction(() => document.getElementById('video').currentSrc !== '');
    for (const [name, selector, items] of cases) {
      await t.test(name, async () => {
        await tab.page.keyboard.press('Escape');
        await tab.page.evaluate(() => { window.__contextmenu.length = 0; });
        await tab.page.click(selector, { button: 'right' });
        const menu = await readMenu(tab.page);
        assert.deepEqual(menu?.items ?? null, items);
        // Only a right-click that opens no custom menu reaches the page, uncancelled.
        assert.deepEqual(await tab.page.evaluate(() => window.__contextmenu), items ? [] : [false]);
        if (menu) assert.equal(menu.count, 1, 'the menu is rebuilt, never duplicated');
      });
    }
  } finally {
    await tab.close();
  }
});

test('menu texts follow the browser language', PER_TEST, async (t) => {
  const cases = [
    ['en-US', ['Download Image', 'Copy Address', 'Open in Browser']],
    ['en-CN', ['下载图片', '复制地址', '浏览器打开']],
    ['zh-TW', ['下载图片', '复制地址', '浏览器打开']],
  ];
  for (const [locale, items] of cases) {
    await t.test(locale, async () => {
      const tab = await openMenuPage({ context: { locale } });
      try {
        await tab.page.click('#pic', { button: 'right' });
        assert.deepEqual((await readMenu(tab.page)).items, items);
        await tab.page.keyboard.press('Escape');
        await tab.page.click('#zip', { button: 'right' });
        assert.equal((await readMenu(tab.page)).items[0], locale === 'en-US' ? 'Download File' : '下载文件');
      } finally {
        await tab.close();
      }
    });
  }
});

test('the look follows the colour scheme at each showing', PER_TEST, async () => {
  const tab = await openMenuPage({ context: { colorScheme: 'light' } });
  try {
    const cases = [
      ['light', 'rgb(255, 255, 255)', 'rgb(51, 51, 51)', 'rgb(208, 208, 208)'],
      ['dark', 'rgb(45, 45, 45)', 'rgb(255, 255, 255)', 'rgb(64, 64, 64)'],
    ];
    for (const [scheme, background, color, hover] of cases) {
      await tab.page.emulateMedia({ colorScheme: scheme });
      await tab.page.click('#page-link', { button: 'right' });
      const menu = await readMenu(tab.page);
      assert.deepEqual([menu.background, menu.color], [background, color], scheme);
      await menuItem(tab.page, 'Copy Address').hover();
      const itemBackground = await menuItem(tab.page, 'Copy Address').evaluate((el) => el.style.backgroundColor);
      assert.equal(itemBackground, hover, `${scheme} hover`);
      await tab.page.keyboard.press('Escape');
    }
  } finally {
    await tab.close();
  }
});

test('the menu opens at the pointer, or to the left of and above it near the edges', PER_TEST, async () => {
  const tab = await openMenuPage({ context: { viewport: { width: 800, height: 600 } } });
  try {
    await tab.page.evaluate(() => {
      const link = document.getElementById('page-link');
      Object.assign(link.style, { position: 'fixed', left: '0', top: '0', width: '800px', height: '600px', display: 'block' });
    });
    for (const [x, y] of [[100, 100], [790, 590]]) {
      await tab.page.mouse.click(x, y, { button: 'right' });
      const menu = await readMenu(tab.page);
      const expectLeft = x + menu.width > 800 ? x - menu.width : x;
      const expectTop = y + menu.height > 600 ? y - menu.height : y;
      assert.deepEqual([menu.left, menu.top], [expectLeft, expectTop], `at ${x},${y}`);
      assert.ok(menu.left + menu.width <= 800 && menu.top + menu.height <= 600, 'inside the window');
    }
  } finally {
    await tab.close();
  }
});

test('menu items download, copy and open the address, then the menu hides', PER_TEST, async (t) => {
  const pic = h.site.url('/pic.png');
  const cases = [
    // [name, selector, item, expected invoke [command, check], or 'download' for a web view download]
    // (a linked file, opening and copying run in the real program: ../page-scripts-webkit/)
    ['download an image', '#pic', 'Download Image', ['download_file', (a) => [a.params.url, a.params.filename], [pic, 'pic.png']]],
    ['download a relative background image', '#bg', 'Download Image',
      ['download_file', (a) => [a.params.url, a.params.filename], [h.site.url('/img/bg.png'), 'bg.png']]],
    ['download a quoted background address', '#bg-child', 'Download Image',
      ['download_file', (a) => a.params.url, 'https://cdn.example.org/b.png']],
    ['a data: image goes to the web view download', '#data-img', 'Download Image', 'download'],
  ];
  const tab = await openMenuPage();
  try {
    for (const [name, selector, item, expected] of cases) {
      await t.test(name, async () => {
        const callsBefore = tab.calls.length;
        const download = expected === 'download' ? tab.page.waitForEvent('download') : null;
        await tab.page.click(selector, { button: 'right' });
        await menuItem(tab.page, item).click();
        assert.equal(await readMenu(tab.page), null, 'the menu hides after an item');
        await tab.flush();
        const calls = tab.calls.slice(callsBefore);
        if (expected === 'download') {
          assert.match((await download).suggestedFilename(), /^image-.+\.png$/);
          assert.deepEqual(calls, []);
        } else if (expected === 'clipboard') {
          // Writing to the clipboard completes later than the click.
          await tab.page.waitForFunction(async (expected) => (await navigator.clipboard.readText()) === expected, pic, { timeout: 20000 });
          assert.deepEqual(calls, []);
        } else {
          const [cmd, pick, value] = expected;
          assert.deepEqual(calls.map((c) => [c.cmd, pick(c.args)]), [[cmd, value]]);
        }
      });
    }
  } finally {
    await tab.close();
  }
});

test('Escape and a click elsewhere hide the menu', PER_TEST, async () => {
  const tab = await openMenuPage();
  try {
    for (const hide of [() => tab.page.keyboard.press('Escape'), () => tab.page.click('#plain')]) {
      await tab.page.click('#page-link', { button: 'right' });
      assert.notEqual(await readMenu(tab.page), null);
      await hide();
      assert.equal(await readMenu(tab.page), null);
    }
    assert.deepEqual(tab.invokes('plugin:shell|open'), []);
  } finally {
    await tab.close();
  }
});
