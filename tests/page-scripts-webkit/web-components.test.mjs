// Links, downloads, the context menu and the paste fall-back inside a web component's open shadow root,
// with real clicks and keys: what the user clicks or types into is inside the component, while the
// page's listeners see only the component itself.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { startApp, STEP } from './harness/app.mjs';

const COMPONENT_PAGE = (external) => `<!doctype html><html lang="en"><body style="margin: 0">
<app-card></app-card>
<script>
  customElements.define('app-card', class extends HTMLElement {
    constructor() {
      super();
      this.attachShadow({ mode: 'open' }).innerHTML = \`
        <p><a id="out" href="${external}">out</a></p>
        <p><a id="out-blank" href="${external}" target="_blank">out in a new window</a></p>
        <p><a id="zip" href="/files/app.zip">zip file</a></p>
        <p><a id="page-link" href="/other.html">a page</a></p>
        <p><img id="pic" src="/pic.png" width="40" height="40"></p>
        <div id="editor" contenteditable="true" style="min-height: 2em; border: 1px solid"></div>\`;
    }
  });
</script></body></html>`;

let app;
before(async () => {
  app = await startApp();
  app.site.page('/component.html', COMPONENT_PAGE(app.site.otherUrl('/page')));
  app.site.route('/files/app.zip', { body: 'PK zip bytes', type: 'application/zip' });
});
after(() => app?.close());

const inside = (id) => `app-card >>> #${id}`;

test('links in a web component: external ones go to the system browser, files are downloaded', STEP, async (t) => {
  const cases = [
    // [name, link, address handed to the system browser, or the file downloaded]
    ['external, no target', 'out', { opened: app.site.otherUrl('/page') }],
    ['external _blank', 'out-blank', { opened: app.site.otherUrl('/page') }],
    ['a file', 'zip', { file: 'app.zip' }],
  ];
  for (const [name, id, outcome] of cases) {
    await t.test(name, async () => {
      const before = app.opened().length;
      await app.open('/component.html');
      await app.xClick(inside(id));
      if (outcome.opened) {
        await app.waitUntil(`the system browser to get ${outcome.opened}`, () => app.opened().length > before);
        assert.deepEqual(app.opened().slice(before), [outcome.opened]);
      } else {
        await app.waitUntil(`${outcome.file} downloaded`, () => {
          try {
            return readFileSync(path.join(app.downloadDir, outcome.file), 'utf8') === 'PK zip bytes';
          } catch {
            return false;
          }
        });
      }
      await new Promise((resolve) => setTimeout(resolve, 300));
      assert.equal(await app.driver.url(), app.site.url('/component.html'), 'the window stays on the page');
    });
  }
});

test('the context menu of an image and of a link in a web component', STEP, async (t) => {
  const menu = () => app.driver.execute(() => {
    const element = document.getElementById('tovi-context-menu');
    if (!element || element.style.display === 'none') return null;
    return [...element.children].map((item) => item.textContent);
  });
  const cases = [
    ['an image', 'pic', ['Download Image', 'Copy Address', 'Open in Browser']],
    ['a link', 'page-link', ['Copy Address', 'Open in Browser']],
  ];
  for (const [name, id, items] of cases) {
    await t.test(name, async () => {
      await app.open('/component.html');
      await app.xClick(inside(id), 3);
      await app.waitUntil('the menu', async () => (await menu()) !== null);
      assert.deepEqual(await menu(), items);
    });
  }
});

test('Ctrl+V from a clipboard that offers UTF8_STRING alone pastes once into a web component\'s editor', STEP, async () => {
  const driver = await app.open('/component.html');
  const stop = await app.ownClipboard('from an X program', 'UTF8_STRING');
  try {
    await app.xdotool(inside('editor'), ['click', '1', 'key', 'ctrl+v']);
    const text = () => driver.execute(() => document.querySelector('app-card').shadowRoot.getElementById('editor').textContent);
    await app.waitUntil('the paste', async () => (await text()) !== '');
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.equal(await text(), 'from an X program');
  } finally {
    stop();
  }
});
