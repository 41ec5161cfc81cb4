// Style injection, toast and theme watcher.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, PER_TEST } from './harness/index.mjs';

let h;
before(async () => {
  h = await startHarness();
});
after(() => h?.close());

// Fake timers that only move when the test says so.
async function pausedClock(page) {
  const start = new Date('2026-01-01T00:00:00Z').getTime();
  await page.clock.install({ time: start });
  await page.clock.pauseAt(start + 1000);
}

test('style function adds one stylesheet per id and returns what is already there', PER_TEST, async () => {
  const tab = await h.open('/index.html');
  try {
    const seen = await tab.page.evaluate(() => {
      const inject = window.__TOVI_INJECT_STYLE__;
      const styles = () => document.querySelectorAll('style').length;
      const first = inject('#text { color: rgb(1, 2, 3); }', 'probe-style');
      const second = inject('#text { color: rgb(9, 9, 9); }', 'probe-style');
      const before = styles();
      inject('#text { margin-left: 7px; }');
      inject('#text { margin-left: 7px; }');
      const unrelated = inject('#text { color: rgb(4, 4, 4); }', 'title');
      return {
        element: first instanceof HTMLStyleElement && first.parentNode === document.head,
        same: first === second,
        color: getComputedStyle(document.getElementById('text')).color,
        withoutId: styles() - before,
        unrelated: unrelated === document.getElementById('title') && styles() === before + 2,
      };
    });
    assert.deepEqual(seen, { element: true, same: true, color: 'rgb(1, 2, 3)', withoutId: 2, unrelated: true });
  } finally {
    await tab.close();
  }
});

test('under a policy that blocks inline style the CSS lands in an adopted sheet', PER_TEST, async () => {
  const tab = await h.open('/csp.html');
  try {
    const seen = await tab.page.evaluate(() => {
      const inject = window.__TOVI_INJECT_STYLE__;
      const existing = new CSSStyleSheet();
      document.adoptedStyleSheets = [existing];
      const sheet = inject('#text { color: rgb(1, 2, 3); }', 'probe-style');
      const again = inject('#text { color: rgb(5, 5, 5); }', 'probe-style');
      const result = {
        sheet: sheet instanceof CSSStyleSheet,
        last: document.adoptedStyleSheets.at(-1) === sheet && document.adoptedStyleSheets[0] === existing,
        styleElements: document.querySelectorAll('style').length,
        color: getComputedStyle(document.getElementById('text')).color,
        again: again === sheet,
      };
      // The page drops the sheet: the next call adds the CSS anew.
      document.adoptedStyleSheets = [existing];
      const renewed = inject('#text { color: rgb(6, 6, 6); }', 'probe-style');
      result.renewed = renewed instanceof CSSStyleSheet && renewed !== sheet && document.adoptedStyleSheets.includes(renewed);
      result.renewedColor = getComputedStyle(document.getElementById('text')).color;
      return result;
    });
    assert.deepEqual(seen, {
      sheet: true, last: true, styleElements: 0, color: 'rgb(1, 2, 3)', again: true, renewed: true, renewedColor: 'rgb(6, 6, 6)',
    });
    assert.deepEqual(tab.errors, []);
  } finally {
    await tab.close();
  }
});

test('under that policy CSS with an import rule stays in the blocked element', PER_TEST, async () => {
  const tab = await h.open('/csp.html');
  try {
    const cases = [
      // [css, keeps the element because of an import rule]
      ['@import url(x.css); p { color: red }', true],
      ['@IMPORT "x.css";', true],
      ['@\\69mport "x.css";', true],
      ['@\\000069 mport "x.css";', true],
      ['@im\\port "x.css";', true],
      ['p::after { content: "open } @import url(y.css);', true], // an unterminated string hides nothing
      ['/* @import "x.css"; */ p { color: red }', false],
      ['p::after { content: "@import" }', false],
      ["p::after { content: '\\' @import' }", false],
      ['\\@import "x.css";', false],
      ['@importx "x.css"; p { color: red }', false],
      ['@media screen { p { color: red } }', false],
    ];
    const results = await tab.page.evaluate((list) => list.map(([css]) => {
      const result = window.__TOVI_INJECT_STYLE__(css);
      if (result instanceof HTMLStyleElement) {
        const blocked = result.isConnected && result.sheet === null;
        result.remove();
        return blocked ? 'element' : 'unexpected live element';
      }
      return result instanceof CSSStyleSheet ? 'sheet' : 'nothing';
    }), cases);
    assert.deepEqual(results.map((r, i) => [cases[i][0], r]), cases.map(([css, keeps]) => [css, keeps ? 'element' : 'sheet']));
  } finally {
    await tab.close();
  }
});

test('toast: defined at DOMContentLoaded, shows its text as written, stacks, gone after 3.5 s', PER_TEST, async () => {
  h.site.page('/early.html', '<!doctype html><html><head><script>window.__early = typeof window.toviToast;</script></head><body></body></html>');
  const early = await h.open('/early.html');
  try {
    assert.equal(await early.page.evaluate(() => window.__early), 'undefined');
  } finally {
    await early.close();
  }

  for (const path of ['/index.html', '/csp.html']) {
    const tab = await h.open(path, { goto: false });
    try {
      await pausedClock(tab.page);
      await tab.page.goto(h.site.url(path));
      const shown = await tab.page.evaluate(() => {
        window.toviToast('<b>Download</b> started');
        window.toviToast('second');
        window.toviToast('third');
        const boxes = [...document.body.children].slice(-3);
        const rects = boxes.map((b) => { const r = b.getBoundingClientRect(); return `${r.right},${r.bottom}`; });
        const style = getComputedStyle(boxes[0]);
        const expected = document.createElement('div');
        expected.style.cssText = 'max-width:60%;min-width: 80px;padding:0 12px;height: 32px;color: rgb(255, 255, 255);' +
          'line-height: 32px;text-align: center;border-radius: 8px;position: fixed; bottom:24px;right: 28px;' +
          'z-index: 999999;background: rgba(0, 0, 0,.8);font-size: 13px;';
        return {
          styleText: boxes.every((b) => b.style.cssText === expected.style.cssText),
          text: [boxes[0].textContent, boxes[0].children.length],
          sameSpot: new Set(rects).size === 1,
          look: [style.position, style.bottom, style.right, style.height, style.zIndex, style.color, style.backgroundColor],
          right: innerWidth - boxes[0].getBoundingClientRect().right,
        };
      });
      assert.deepEqual(shown, {
        styleText: true,
        text: ['<b>Download</b> started', 0],
        sameSpot: true,
        look: ['fixed', '24px', '28px', '32px', '999999', 'rgb(255, 255, 255)', 'rgba(0, 0, 0, 0.8)'],
        right: 28,
      }, path);
      const count = () => tab.page.evaluate(() => [...document.body.querySelectorAll(':scope > div')].filter((d) => d.style.zIndex === '999999').length);
      await tab.page.clock.runFor(3000);
      assert.equal(await tab.page.evaluate(() => [...document.body.children].at(-1).style.opacity), '0', 'fading');
      assert.equal(await count(), 3);
      await tab.page.clock.runFor(500);
      assert.equal(await count(), 0, path);
    } finally {
      await tab.close();
    }
  }
});

// Opens a page (a fixture path, or markup) under the paused page clock; the first theme test has not run yet.
async function openThemed(pageOrHtml, options = {}) {
  let path = pageOrHtml;
  if (!pageOrHtml.startsWith('/')) {
    path = '/themed.html';
    h.site.page(path, pageOrHtml);
  }
  const tab = await h.open(path, { ...options, goto: false });
  await pausedClock(tab.page);
  await tab.page.goto(h.site.url(path));
  return tab;
}

const modes = (tab) => tab.invokes('update_theme_mode').map((c) => c.args.mode);

test('theme watcher reads explicit markers of the root and the body only', PER_TEST, async () => {
  const cases = [
    ['<html class="dark"><body class="light">', ['dark']],
    ['<html><body data-theme="light">', ['light']],
    ['<html style="color-scheme: dark"><body>', ['dark']],
    ['<html><body class="dark">', ['dark']],
    ['<html data-theme="Dark"><body>', []],
    ['<html class="darkmode"><body>', []],
    ['<html><body style="color-scheme: dark">', []],
    ['<html><body><div class="dark">', []],
  ];
  for (const [markup, expected] of cases) {
    const tab = await openThemed(`<!doctype html>${markup}<p>theme</p></body></html>`);
    try {
      await tab.page.clock.runFor(499);
      await tab.flush();
      assert.deepEqual(modes(tab), [], `${markup}: not before 500 ms`);
      await tab.page.clock.runFor(1);
      if (expected.length) await tab.waitForCall('update_theme_mode');
      await tab.flush();
      assert.deepEqual(modes(tab), expected, markup);
    } finally {
      await tab.close();
    }
  }
});

test('theme watcher debounces page changes and follows the system scheme at once', PER_TEST, async () => {
  const tab = await openThemed('/theme-dark.html');
  try {
    await tab.page.clock.runFor(500);
    await tab.waitForCall('update_theme_mode');
    for (let i = 0; i < 4; i++) {
      await tab.page.evaluate(() => document.documentElement.classList.toggle('busy'));
      await tab.page.clock.runFor(50);
    }
    await tab.page.evaluate(() => document.body.setAttribute('data-unwatched', '1'));
    await tab.page.clock.runFor(149);
    await tab.flush();
    assert.equal(modes(tab).length, 1, 'nothing before 200 ms after the last change');
    await tab.page.clock.runFor(1);
    await tab.waitForCall('update_theme_mode', { count: 2 });
    await tab.page.evaluate(() => document.documentElement.classList.replace('dark', 'light'));
    await tab.page.clock.runFor(200);
    await tab.waitForCall('update_theme_mode', { count: 3 });

    await tab.page.emulateMedia({ colorScheme: 'dark' });
    await tab.waitForCall('update_theme_mode', { count: 4 });
    await tab.page.clock.runFor(1000);
    await tab.flush();
    assert.deepEqual(modes(tab), ['dark', 'dark', 'light', 'light']);
  } finally {
    await tab.close();
  }
});

test('theme watcher without the page object, or with the command refused', PER_TEST, async () => {
  const bare = await openThemed('<!doctype html><html class="dark"><body><p>theme</p></body></html>', { shell: false });
  try {
    await bare.page.clock.runFor(1000);
    assert.deepEqual(bare.errors, []);
  } finally {
    await bare.close();
  }
  const refused = await openThemed('<!doctype html><html class="dark"><body><p>theme</p></body></html>', {
    shell: { replies: { update_theme_mode: { error: 'Command update_theme_mode not allowed by ACL' } } },
  });
  try {
    await refused.page.clock.runFor(500);
    await refused.waitForCall('update_theme_mode');
    await refused.page.evaluate(() => document.documentElement.classList.toggle('x'));
    await refused.page.clock.runFor(200);
    await refused.waitForCall('update_theme_mode', { count: 2 });
  } finally {
    await refused.close();
  }
});
