// Links that embedded frames hand to the top-level page, in the real program: a frame of another
// origin may cause the system browser to open only in answer to the user.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, STEP } from './harness/app.mjs';

let app;
before(async () => {
  app = await startApp();
});
after(() => app?.close());

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

test('a frame of another origin opens an external link the user clicks, and nothing on its own, saying why', STEP, async () => {
  const external = 'https://example.org/clicked';
  // At load, the frame posts twenty links itself, as an advertisement might; later the user clicks one.
  app.site.page('/noisy-frame.html', `<!doctype html><body>
    <a id="out" href="${external}">out</a>
    <script>
      for (let i = 0; i < 20; i++) {
        parent.postMessage({ type: 'tovi:frame-external-link', url: 'https://example.org/unasked/' + i }, '*');
      }
      setTimeout(() => parent.postMessage({ type: 'tovi:frame-external-link', url: 'https://example.org/later' }, '*'), 300);
      parent.postMessage({ type: 'frame-posted' }, '*');
    </script></body>`);
  app.site.page('/frame-host.html', `<!doctype html><body>
    <script>window.framePosted = false;
      window.warnings = [];
      const warn = console.warn.bind(console);
      console.warn = (...parts) => { warnings.push(parts.join(' ')); warn(...parts); };
      addEventListener('message', (e) => { if (e.data && e.data.type === 'frame-posted') framePosted = true; });</script>
    <iframe id="frame" src="${app.site.otherUrl('/noisy-frame.html')}"></iframe></body>`);
  const driver = await app.open('/frame-host.html');
  await app.waitUntil('the frame to post', () => driver.execute(() => window.framePosted));
  await sleep(800); // the late message too, and time for any open to reach the recorder
  assert.deepEqual(app.opened(), []);
  const unasked = [...Array.from({ length: 20 }, (_, i) => `https://example.org/unasked/${i}`), 'https://example.org/later'];
  assert.deepEqual(await driver.execute(() => window.warnings), unasked.map(
    (url) => `[Tovi] A frame asked to open ${url}, refused: no user action in the last few seconds`));

  await driver.switchToFrame(await driver.find('#frame'));
  await driver.click(await driver.find('#out'));
  await driver.switchToFrame(null);
  await app.waitUntil('the clicked link in the system browser', () => app.opened().length > 0);
  await sleep(300);
  assert.deepEqual(app.opened(), [external]);
  assert.equal((await driver.execute(() => window.warnings)).length, unasked.length);
  assert.equal(await driver.url(), app.site.url('/frame-host.html'));
});

test('links inside a web component in a frame of the page\'s own origin follow the frame link rules', STEP, async (t) => {
  const external = app.site.otherUrl('/page');
  app.site.page('/component-frame.html', `<!doctype html><body>
    <app-links></app-links>
    <script>
      customElements.define('app-links', class extends HTMLElement {
        constructor() {
          super();
          this.attachShadow({ mode: 'open' }).innerHTML = \`
            <p><a id="out" href="${external}">out</a></p>
            <p><a id="mail" href="mailto:frame@example.org">mail</a></p>
            <p><a id="inside" href="/other.html">a page of the application</a></p>\`;
        }
      });
    </script></body>`);
  app.site.page('/component-frame-host.html', `<!doctype html><body style="margin: 0">
    <iframe id="frame" src="/component-frame.html" style="width: 600px; height: 300px"></iframe></body>`);
  const cases = [
    // [name, link, address handed to the system, or null when the frame follows the link]
    ['another origin goes to the system browser', 'out', external],
    ['mailto: goes to the mail handler', 'mail', 'mailto:frame@example.org'],
    ['the application\'s own page opens in the frame', 'inside', null],
  ];
  for (const [name, id, opened] of cases) {
    await t.test(name, async () => {
      const before = app.opened().length;
      const driver = await app.open('/component-frame-host.html');
      const frameUrl = () => driver.execute(() => document.getElementById('frame').contentWindow.location.href);
      await app.waitUntil('the frame', async () => (await frameUrl()) === app.site.url('/component-frame.html'));
      await app.xClick(`#frame >>> app-links >>> #${id}`);
      if (opened === null) {
        await app.waitUntil('the frame to follow the link', async () => (await frameUrl()) === app.site.url('/other.html'));
      } else {
        await app.waitUntil(`the system to get ${opened}`, () => app.opened().length > before);
        await sleep(300);
        assert.equal(await frameUrl(), app.site.url('/component-frame.html'), 'the frame stays on its page');
      }
      assert.deepEqual(app.opened().slice(before), opened === null ? [] : [opened]);
      assert.equal(await driver.url(), app.site.url('/component-frame-host.html'));
    });
  }
});
