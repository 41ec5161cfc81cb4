// The look of pages in the real program: the site stylesheet (also under a strict style policy),
// toasts (also where the page enforces Trusted Types), and the theme watcher, whose native command changes the colour scheme the engine gives
// the page.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, STEP } from './harness/app.mjs';

let app;
before(async () => {
  app = await startApp();
  app.site.route('/files/report.pdf', { body: '%PDF-1.4 report', type: 'application/pdf' });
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

// The toasts on the page: their text, where they are, and whether one is still there.
const toasts = () => app.driver.execute(() => [...document.body.children]
  .filter((element) => element.style.zIndex === '999999')
  .map((toast) => {
    const box = toast.getBoundingClientRect();
    return { text: toast.textContent, elements: toast.children.length, right: innerWidth - box.right, bottom: innerHeight - box.bottom };
  }));

test('a toast shows its text at the bottom right and goes away, also where the page enforces Trusted Types', STEP, async (t) => {
  app.site.page('/trusted-types.html', '<!doctype html><body><p>strict page</p></body>',
    { 'Content-Security-Policy': "require-trusted-types-for 'script'" });
  for (const page of ['/index.html', '/trusted-types.html']) {
    await t.test(page, async () => {
      const driver = await app.open(page);
      if (page === '/trusted-types.html') {
        const enforced = await driver.execute(() => {
          try {
            document.createElement('div').innerHTML = 'x';
            return false;
          } catch (error) {
            return error instanceof TypeError;
          }
        });
        assert.equal(enforced, true, 'the engine enforces the policy');
      }
      // Text that looks like markup is shown as it is written.
      await driver.execute(() => window.toviToast('<b>Saved</b> & done'));
      assert.deepEqual(await toasts(), [{ text: '<b>Saved</b> & done', elements: 0, right: 28, bottom: 24 }]);
      await app.waitUntil('the toast gone', async () => (await toasts()).length === 0);

      // A download started on the page: the program's own toasts.
      await driver.execute(() => {
        const link = document.createElement('a');
        link.id = 'report';
        link.href = '/files/report.pdf';
        link.textContent = 'report';
        document.body.prepend(link);
      });
      await driver.click(await driver.find('#report'));
      await app.waitUntil('the toast of the saved download', async () =>
        (await toasts()).some((toast) => toast.text === 'Download successful, saved to download directory~'));
    });
  }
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
