// Sign-in links, window.open and links in frames in the real program: what stays in the window, what
// gets a window of the application, and what the system browser gets.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, STEP } from './harness/app.mjs';

let app;
before(async () => {
  app = await startApp();
  app.site.page('/login', '<p id="login">sign in here</p>');
});
after(() => app?.close());

test('a sign-in link stays in the window, whatever its target', STEP, async () => {
  const driver = await app.open('/index.html');
  const signin = app.site.otherUrl('/login');
  const before = app.opened().length;
  await driver.execute((href) => {
    document.body.prepend(Object.assign(document.createElement('a'), { id: 'signin', href, target: '_blank', textContent: 'sign in' }));
  }, signin);
  await driver.click(await driver.find('#signin'));
  await app.waitUntil('the sign-in page in the window', async () => (await driver.url()) === signin);
  assert.equal((await driver.windowHandles()).length, 1);
  assert.deepEqual(app.opened().slice(before), []);
});

test('window.open: external to the system browser, internal in place, blank as a window of its own', STEP, async () => {
  const driver = await app.open('/index.html');
  const external = app.site.otherUrl('/page');
  const before = app.opened().length;
  assert.equal(await driver.execute((url) => window.open(url), external), null);
  await app.waitUntil('the system browser', () => app.opened().length > before);
  assert.deepEqual(app.opened().slice(before), [external]);

  await driver.execute(() => {
    window.open('/other.html');
  });
  await app.waitUntil('the internal page in place', async () => (await driver.url()) === app.site.url('/other.html'));

  const main = await driver.windowHandle();
  await driver.execute(() => {
    window.__popup = window.open();
    window.__popup.document.title = 'pop-up';
  });
  const handles = await app.waitUntil('a second window', async () => {
    const all = await driver.windowHandles();
    return all.length === 2 && all;
  });
  const popup = handles.find((handle) => handle !== main);
  await driver.switchToWindow(popup);
  assert.equal(await driver.title(), 'pop-up');
  assert.equal(await driver.execute(() => window.opener !== null), true);
  // The page closes its pop-up, as a finished sign-in does.
  await driver.switchToWindow(main);
  await driver.execute(() => window.__popup.close());
  await app.waitUntil('the pop-up closed', async () => (await driver.windowHandles()).length === 1);
  assert.deepEqual(await driver.windowHandles(), [main]);
});

test('links in a frame of another site: external ones reach the system browser', STEP, async () => {
  const driver = await app.open('/frame-host.html');
  const before = app.opened().length;
  await driver.switchToFrame(await driver.find('#frame'));
  await driver.click(await driver.find('#external'));
  await app.waitUntil('the system browser', () => app.opened().length > before);
  assert.deepEqual(app.opened().slice(before), ['https://example.org/page']);
  assert.equal(await driver.execute(() => location.href), app.site.otherUrl('/frame.html'));
  await driver.switchToFrame(null);
  assert.equal(await driver.url(), app.site.url('/frame-host.html'));
});
