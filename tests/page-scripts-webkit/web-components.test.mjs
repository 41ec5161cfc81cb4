// Links (mailto: and tel: too), downloads, the context menu and the paste fall-back inside a web
// component's open shadow root, and in a component inside another, with real clicks and keys: what the
// user clicks or types into is inside the component, while the page's listeners see only the component.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { startApp, STEP } from './harness/app.mjs';

const COMPONENT_PAGE = (external) => `<!doctype html><html lang="en"><body style="margin: 0">
<p><a id="mail-light" href="mailto:light@example.org">mail, outside the component</a></p>
<app-card></app-card>
<app-form></app-form>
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
        <p><a id="mail" href="mailto:inside@example.org">mail</a> <a id="phone" href="tel:+15550100">phone</a></p>
        <div id="editor" contenteditable="true" style="min-height: 2em; border: 1px solid"></div>\`;
    }
  });
  // A field two components deep: a form component whose field is a component of its own.
  customElements.define('app-field', class extends HTMLElement {
    constructor() {
      super();
      this.attachShadow({ mode: 'open' }).innerHTML =
        '<div id="editor" contenteditable="true" style="min-height: 2em; border: 1px solid"></div>';
    }
  });
  customElements.define('app-form', class extends HTMLElement {
    constructor() {
      super();
      this.attachShadow({ mode: 'open' }).innerHTML = '<app-field></app-field>';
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

test('links in a web component: external ones and mailto: and tel: go to the system, files are downloaded', STEP, async (t) => {
  const cases = [
    // [name, link, address handed to the system's handler, or the file downloaded]
    ['external, no target', inside('out'), { opened: app.site.otherUrl('/page') }],
    ['external _blank', inside('out-blank'), { opened: app.site.otherUrl('/page') }],
    ['a file', inside('zip'), { file: 'app.zip' }],
    ['mailto:, outside the component', '#mail-light', { opened: 'mailto:light@example.org' }],
    ['mailto:', inside('mail'), { opened: 'mailto:inside@example.org' }],
    ['tel:', inside('phone'), { opened: 'tel:+15550100' }],
  ];
  for (const [name, link, outcome] of cases) {
    await t.test(name, async () => {
      const before = app.opened().length;
      await app.open('/component.html');
      await app.xClick(link);
      if (outcome.opened) {
        await app.waitUntil(`the system to get ${outcome.opened}`, () => app.opened().length > before);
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

test('Ctrl+V from a clipboard that offers UTF8_STRING alone pastes once into a web component\'s editor', STEP, async (t) => {
  const cases = [
    // [name, the editor]
    ['one component deep', inside('editor')],
    ['two components deep', 'app-form >>> app-field >>> #editor'],
  ];
  for (const [name, editor] of cases) {
    await t.test(name, async () => {
      const driver = await app.open('/component.html');
      const stop = await app.ownClipboard('from an X program', 'UTF8_STRING');
      try {
        await app.xdotool(editor, ['click', '1', 'key', 'ctrl+v']);
        const text = () => driver.execute((css) => css.split(' >>> ')
          .reduce((root, part) => (root.shadowRoot ?? root).querySelector(part), document).textContent, editor);
        const deadline = Date.now() + 3000;
        while (Date.now() < deadline && (await text()) === '') await new Promise((resolve) => setTimeout(resolve, 50));
        await new Promise((resolve) => setTimeout(resolve, 300));
        assert.equal(await text(), 'from an X program');
      } finally {
        stop();
      }
    });
  }
});
