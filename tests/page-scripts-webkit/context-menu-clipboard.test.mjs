// The custom context menu and the clipboard shortcuts in the real program: trusted right-clicks and
// key presses, the menu's items carried out by the native commands, copy and paste through the
// system clipboard of the X display.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { startApp, STEP } from './harness/app.mjs';
import { chord, Key } from './harness/webdriver.mjs';

const MENU_PAGE = `<!doctype html><html lang="en"><body style="margin: 0">
<p><a id="zip" href="/files/app.zip">zip file</a></p>
<p><a id="page-link" href="/other.html">a page</a></p>
<p><img id="pic" src="/pic.png" width="40" height="40"></p>
<p><video id="clip" width="160" height="90" style="background: #000">
  <source src="/media/clip.unplayable" type="video/x-unplayable">
  <source src="/media/other.unplayable" type="video/x-unplayable">
</video></p>
<p id="plain">plain text</p>
<p><input id="input" type="text"> <textarea id="area"></textarea></p>
</body></html>`;

let app;
before(async () => {
  app = await startApp();
  app.site.page('/menu.html', MENU_PAGE);
  app.site.route('/files/app.zip', { body: 'PK zip bytes', type: 'application/zip' });
});
after(() => app?.close());

const menu = () => app.driver.execute(() => {
  const element = document.getElementById('tovi-context-menu');
  if (!element || element.style.display === 'none') return null;
  return [...element.children].map((item) => item.textContent);
});

async function chooseFromMenu(selector, item) {
  await app.xClick(selector, 3);
  await app.waitUntil(`the menu on ${selector}`, async () => (await menu()) !== null);
  const items = await menu();
  const index = items.indexOf(item);
  assert.ok(index >= 0, `${item} in ${items}`);
  await app.driver.mouseClick(await app.driver.find(`#tovi-context-menu > :nth-child(${index + 1})`));
  await app.waitUntil('the menu to hide', async () => (await menu()) === null);
  return items;
}

const clipboardText = () => app.clipboardText();

test('menu items download the file, open the address in the browser and copy it', STEP, async (t) => {
  await app.open('/menu.html');
  await t.test('Download File', async () => {
    assert.deepEqual(await chooseFromMenu('#zip', 'Download File'), ['Download File', 'Copy Address', 'Open in Browser']);
    await app.waitUntil('app.zip downloaded', () => {
      try {
        return readFileSync(path.join(app.downloadDir, 'app.zip'), 'utf8') === 'PK zip bytes';
      } catch {
        return false;
      }
    });
    assert.deepEqual(app.downloads(), ['app.zip']);
  });
  await t.test('Open in Browser', async () => {
    const before = app.opened().length;
    await chooseFromMenu('#page-link', 'Open in Browser');
    await app.waitUntil('the system browser', () => app.opened().length > before);
    assert.deepEqual(app.opened().slice(before), [app.site.url('/other.html')]);
  });
  await t.test('Copy Address', async () => {
    await chooseFromMenu('#pic', 'Copy Address');
    await app.waitUntil('the address on the clipboard', async () => (await clipboardText()) === app.site.url('/pic.png'));
  });
  await t.test('plain text keeps the engine menu', async () => {
    await app.driver.execute(() => {
      window.__menus = [];
      window.addEventListener('contextmenu', (event) => {
        window.__menus.push(event.defaultPrevented);
        event.preventDefault(); // no engine menu to grab the pointer
      });
    });
    await app.xClick('#plain', 3);
    await app.waitUntil('the right-click', async () => (await app.driver.execute(() => window.__menus.length)) === 1);
    assert.deepEqual(await app.driver.execute(() => window.__menus), [false]);
    assert.equal(await menu(), null);
  });
});

test('the menu\'s text cannot be selected; a video with no source the engine can play gets the menu for its first source', STEP, async () => {
  await app.open('/menu.html');
  await app.xClick('#page-link', 3);
  await app.waitUntil('the menu', async () => (await menu()) !== null);
  assert.deepEqual(await app.driver.execute(() => {
    const element = document.getElementById('tovi-context-menu');
    return [element, element.firstElementChild].map((e) => getComputedStyle(e).webkitUserSelect);
  }), ['none', 'none']);
  await app.driver.perform(chord(Key.ESCAPE));
  await app.waitUntil('the menu to hide', async () => (await menu()) === null);

  assert.equal(await app.driver.execute(() => document.getElementById('clip').currentSrc), '');
  const before = app.opened().length;
  assert.deepEqual(await chooseFromMenu('#clip', 'Open in Browser'), ['Download Video', 'Copy Address', 'Open in Browser']);
  await app.waitUntil('the system browser', () => app.opened().length > before);
  assert.deepEqual(app.opened().slice(before), [app.site.url('/media/clip.unplayable')]);
});

test('Ctrl+A, Ctrl+C, Ctrl+X and Ctrl+V in text fields go through the system clipboard', STEP, async () => {
  const driver = await app.open('/menu.html');
  const input = await driver.find('#input');
  const area = await driver.find('#area');
  await driver.sendKeys(input, 'hello there');
  await driver.perform(chord(Key.CONTROL, 'a'));
  await driver.perform(chord(Key.CONTROL, 'c'));
  await app.waitUntil('the copy', async () => (await clipboardText()) === 'hello there');
  await driver.perform(chord(Key.CONTROL, 'x'));
  await app.waitUntil('the cut', async () => (await driver.execute(() => document.getElementById('input').value)) === '');

  await driver.mouseClick(area);
  await driver.perform(chord(Key.CONTROL, 'v'));
  await app.waitUntil('the paste', async () => (await driver.execute(() => document.getElementById('area').value)) !== '');
  // Pasted once, whichever of the engine and the fall-back did it.
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.equal(await driver.execute(() => document.getElementById('area').value), 'hello there');
});

const PASTE_PAGE = `<!doctype html><html lang="en"><body>
<p><input id="input"> <textarea id="area"></textarea></p>
<div id="editor" contenteditable="true" style="min-height: 2em"></div>
<div id="handled" contenteditable="true" style="min-height: 2em"></div>
<div id="quiet" contenteditable="true" style="min-height: 2em"></div>
<script>
  // An editor in a dialog that keeps its keys from the page's global shortcuts.
  quiet.addEventListener('keydown', (event) => event.stopPropagation());
  // An editor that carries out every paste itself.
  handled.addEventListener('paste', (event) => {
    event.preventDefault();
    document.execCommand('insertText', false, '[page]');
  });
</script></body></html>`;

test('Ctrl+V pastes the text once in every kind of field, whatever formats the clipboard\'s owner offers', STEP, async () => {
  app.site.page('/paste.html', PASTE_PAGE);
  const driver = await app.open('/paste.html');
  const content = (selector) => driver.execute((css) => {
    const field = document.querySelector(css);
    return 'value' in field ? field.value : field.textContent;
  }, selector);
  // The one target the owner offers: UTF8_STRING alone is what terminals and many X programs offer.
  const owners = ['UTF8_STRING', 'STRING', 'text/plain', 'text/plain;charset=utf-8'];
  const fields = [
    // [field, what it holds after the paste]
    ['#input', 'from an X program'],
    ['#area', 'from an X program'],
    ['#editor', 'from an X program'],
    ['#handled', '[page]'], // the page's own paste; no second one
    ['#quiet', 'from an X program'],
  ];
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const pasted = [];
  for (const target of owners) {
    const stop = await app.ownClipboard('from an X program', target);
    try {
      for (const [field] of fields) {
        await driver.execute((css) => {
          const element = document.querySelector(css);
          if ('value' in element) element.value = '';
          else element.textContent = '';
        }, field);
        await app.xdotool(field, ['click', '1', 'key', 'ctrl+v']);
        const deadline = Date.now() + 3000;
        while ((await content(field)) === '' && Date.now() < deadline) await sleep(50);
        // Once, whichever of the engine, the page and the fall-back pasted.
        await sleep(300);
        pasted.push([target, field, await content(field)]);
      }
    } finally {
      stop();
    }
  }
  const expected = owners.flatMap((target) => fields.map(([field, text]) => [target, field, text]));
  assert.deepEqual(pasted, expected);
});
