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

test('zoom keys change the web view zoom and remember the level for the origin', STEP, async () => {
  const driver = await app.open('/index.html');
  await driver.execute(() => localStorage.clear());
  await app.open('/index.html');
  const width = () => driver.execute(() => window.innerWidth);
  const full = await width();
  const cases = [
    // [keys, stored level, zoom factor of the web view]
    [[Key.CONTROL, '='], '110%', 1.1],
    [[Key.CONTROL, '='], '120%', 1.2],
    [[Key.CONTROL, '-'], '110%', 1.1],
    [[Key.CONTROL, '0'], '100%', 1],
  ];
  for (const [keys, level, factor] of cases) {
    await press(...keys);
    // The layout viewport shrinks in CSS pixels as the zoom grows.
    await app.waitUntil(`zoom ${level}`, async () => Math.abs((await width()) - full / factor) <= 1);
    assert.equal(await driver.execute(() => localStorage.getItem('htmlZoom')), level);
  }

  // A new document of the origin starts at the stored level.
  await press(Key.CONTROL, '=');
  await app.waitUntil('zoom 110%', async () => Math.abs((await width()) - full / 1.1) <= 1);
  await app.open('/other.html');
  await app.waitUntil('the stored zoom at start', async () => Math.abs((await width()) - full / 1.1) <= 1);
  await press(Key.CONTROL, '0');
  await app.waitUntil('zoom 100%', async () => (await width()) === full);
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
