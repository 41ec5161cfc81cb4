// The look of pages in the real program: the site stylesheet (also under a strict style policy),
// toasts, and the theme watcher, whose native command changes the colour scheme the engine gives
// the page.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, STEP } from './harness/app.mjs';

let app;
before(async () => {
  app = await startApp();
});
after(() => app?.close());

test('the content stylesheet applies once, also where inline style is forbidden', STEP, async (t) => {
  for (const page of ['/index.html', '/csp.html']) {
    await t.test(page, async () => {
      const driver = await app.open(page);
      const seen = await driver.execute(() => {
        const probe = document.createElement('div');
        probe.className = 'copyright';
        document.body.append(probe);
        return {
          display: getComputedStyle(probe).display,
          elements: document.querySelectorAll('#tovi-content-style').length,
          topSpacing: document.querySelectorAll('#tovi-top-padding-style').length,
        };
      });
      assert.equal(seen.display, 'none');
      // Under the policy the stylesheet goes into an adopted sheet instead of an element.
      assert.equal(seen.elements, page === '/csp.html' ? 0 : 1);
      assert.equal(seen.topSpacing, 0, 'no top spacing with the title bar shown');
    });
  }
});

test('a toast shows its markup at the bottom right and goes away', STEP, async () => {
  const driver = await app.open('/index.html');
  await driver.execute(() => window.toviToast('<b id="toast-text">Saved</b>'));
  const shown = await driver.execute(() => {
    const toast = document.getElementById('toast-text').parentElement;
    const box = toast.getBoundingClientRect();
    return { text: toast.textContent, right: window.innerWidth - box.right, bottom: window.innerHeight - box.bottom };
  });
  assert.deepEqual(shown, { text: 'Saved', right: 28, bottom: 24 });
  await app.waitUntil('the toast gone', async () => (await driver.execute(() => !document.getElementById('toast-text'))));
});

test('a dark or light page sets the colour scheme the engine reports', STEP, async () => {
  const driver = await app.open('/index.html');
  const dark = () => driver.execute(() => matchMedia('(prefers-color-scheme: dark)').matches);
  assert.equal(await dark(), false);
  await driver.execute(() => document.documentElement.classList.add('dark'));
  await app.waitUntil('the dark scheme', dark);
  await driver.execute(() => {
    document.documentElement.classList.remove('dark');
    document.body.setAttribute('data-theme', 'light');
  });
  await app.waitUntil('the light scheme', async () => !(await dark()));
});
