// Keyboard shortcuts of the main page script in the real program: WebDriver key presses reach the
// page's listeners, and the native commands change the real web view (zoom, history, reload).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, STEP } from './harness/app.mjs';
import { chord, Key } from './harness/webdriver.mjs';

let app;
before(async () => {
  app = await startApp();
});
after(() => app?.close());

const press = (...keys) => app.driver.perform(chord(...keys));

// Opens index.html with nothing stored for its origin, at 100 %. zoomed(factor) checks that the web
// view shows that zoom factor: the layout viewport shrinks in CSS pixels as the zoom grows.
async function openUnzoomed() {
  const driver = await app.open('/index.html');
  await driver.execute(() => localStorage.clear());
  await app.open('/index.html');
  const width = () => driver.execute(() => window.innerWidth);
  const full = await width();
  return { driver, zoomed: (factor) => async () => Math.abs((await width()) - full / factor) <= 1 };
}

test('zoom keys change the web view zoom and remember the level for the origin', STEP, async () => {
  const { driver, zoomed } = await openUnzoomed();
  const cases = [
    // [keys, stored level, zoom factor of the web view]
    [[Key.CONTROL, '='], '110%', 1.1],
    [[Key.CONTROL, '='], '120%', 1.2],
    [[Key.CONTROL, '-'], '110%', 1.1],
    [[Key.CONTROL, '0'], '100%', 1],
  ];
  for (const [keys, level, factor] of cases) {
    await press(...keys);
    await app.waitUntil(`zoom ${level}`, zoomed(factor));
    assert.equal(await driver.execute(() => localStorage.getItem('htmlZoom')), level);
  }

  // A new document of the origin starts at the stored level.
  await press(Key.CONTROL, '=');
  await app.waitUntil('zoom 110%', zoomed(1.1));
  await app.open('/other.html');
  await app.waitUntil('the stored zoom at start', zoomed(1.1));
  await press(Key.CONTROL, '0');
  await app.waitUntil('zoom 100%', zoomed(1));
});

test('an origin with nothing stored is shown at 100 %, and coming back shows the stored level again', STEP, async () => {
  const { driver, zoomed } = await openUnzoomed();
  for (let step = 0; step < 5; step += 1) await press(Key.CONTROL, '=');
  await app.waitUntil('zoom 150%', zoomed(1.5));

  await app.open(app.site.otherUrl('/other.html'));
  await app.waitUntil('another origin at 100%', zoomed(1));
  await press(Key.CONTROL, '[');
  await app.waitUntil('back on the first origin', async () => (await driver.url()) === app.site.url('/index.html'));
  await app.waitUntil('its 150% again', zoomed(1.5));

  // The origin's level removed (as signing out may do): its next document is at 100% again.
  await driver.execute(() => localStorage.clear());
  await app.open('/other.html');
  await app.waitUntil('100% with nothing stored', zoomed(1));
});

test('Ctrl+[ and Ctrl+] go back and forward, Ctrl+R reloads', STEP, async () => {
  const driver = await app.open('/index.html');
  await app.open('/other.html');
  const at = (page) => async () => (await driver.url()) === app.site.url(page);
  await press(Key.CONTROL, '[');
  await app.waitUntil('back to index.html', at('/index.html'));
  await press(Key.CONTROL, ']');
  await app.waitUntil('forward to other.html', at('/other.html'));
  await driver.execute(() => {
    window.__beforeReload = true;
  });
  await press(Key.CONTROL, 'r');
  await app.waitUntil('a reload', async () =>
    (await driver.execute(() => document.readyState === 'complete' && window.__beforeReload === undefined)));
  assert.equal(await driver.url(), app.site.url('/other.html'));
});

test('F11 toggles the real window fullscreen, and the page does not see the key', STEP, async () => {
  const driver = await app.open('/index.html');
  await driver.execute(() => {
    window.__keys = [];
    document.body.addEventListener('keydown', (event) => window.__keys.push(event.key));
  });
  const fullscreen = () => driver.executeAsync(() => window.__TOVI__.window.getCurrentWindow().isFullscreen());
  assert.equal(await fullscreen(), false);
  await press(Key.F11);
  await app.waitUntil('fullscreen', fullscreen);
  await press(Key.F11);
  await app.waitUntil('fullscreen left', async () => !(await fullscreen()));
  assert.deepEqual(await driver.execute(() => window.__keys), []);
});

const FIELDS_PAGE = `<!doctype html><html lang="en"><body style="margin: 0">
<textarea id="area">one
two</textarea> <input id="field" value="text"> <div id="editor" contenteditable="true">draft</div>
<div style="height: 4000px"></div>
</body></html>`;

test('a key the page handled, and history and scroll keys in text fields, stay the page\'s', STEP, async () => {
  app.site.page('/fields.html', FIELDS_PAGE);
  const fieldsUrl = app.site.url('/fields.html');
  // What each shortcut does when it acts: Ctrl+ArrowDown goes to the end of the page (in a field the
  // engine itself scrolls a line or two).
  const acted = {
    '[': async (driver) => (await driver.url()) !== fieldsUrl,
    '=': (driver) => driver.execute(() => localStorage.getItem('htmlZoom') === '110%'),
    [Key.ARROW_DOWN]: (driver) => driver.execute(() => window.scrollY > 2000),
  };
  const cases = [
    // [key with Ctrl, focused element, where the page prevents the key's default (none: null), acts]
    ['=', null, ['keydown', 'document'], false], // the page zooms by itself
    ['=', null, ['keyup', 'window'], false], // on release, from a listener added after the scripts'
    ['[', '#editor', ['keydown', 'target'], false], // an editor's own Ctrl+[
    ['[', null, ['keydown', 'document'], false],
    ['[', '#area', null, false],
    ['[', '#editor', null, false],
    [Key.ARROW_DOWN, '#area', null, false], // moves the caret, not the page
    [Key.ARROW_DOWN, '#field', null, false],
    ['=', '#area', null, true],
    ['=', '#editor', ['keydown', 'target'], false],
    [Key.ARROW_DOWN, null, null, true],
    ['[', null, null, true],
  ];
  const wrongly = [];
  for (const [key, focus, prevent, acts] of cases) {
    const name = `Ctrl+${key === Key.ARROW_DOWN ? 'ArrowDown' : key} in ${focus ?? 'the page'}, prevented: ${prevent}`;
    await app.open('/index.html');
    const driver = await app.open('/fields.html');
    await driver.execute((selector, [type, where] = []) => {
      localStorage.removeItem('htmlZoom');
      if (selector) document.querySelector(selector).focus();
      window.released = false;
      if (type) {
        const target = where === 'target' ? document.activeElement : window[where];
        target.addEventListener(type, (event) => event.ctrlKey && event.preventDefault());
      }
      window.addEventListener('keyup', () => { window.released = true; });
    }, focus, prevent ?? []);
    await driver.perform(chord(Key.CONTROL, key));
    if (acts) {
      await app.waitUntil(name, () => acted[key](driver));
      continue;
    }
    await app.waitUntil(`${name}: the release`, async () =>
      (await acted[key](driver)) || driver.execute(() => window.released === true));
    // The actions are asynchronous (a native command, a navigation): give them time to show.
    await new Promise((resolve) => setTimeout(resolve, 500));
    if (await acted[key](driver)) wrongly.push(name);
  }
  assert.deepEqual(wrongly, [], 'shortcuts that acted on a key left to the page');
  await press(Key.CONTROL, '0');
});
