// Notifications and the launcher badge in the real program: the page's Notification and badge calls
// go through the bridge to libnotify and the launcher-entry signal on the session bus, where the
// test plays the desktop.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, STEP } from './harness/app.mjs';

let app;
before(async () => {
  app = await startApp();
});
after(() => app?.close());

test('a notification reaches the desktop and its show and close events reach the page', STEP, async () => {
  const driver = await app.open('/index.html');
  const before = app.notifications.length;
  await driver.execute(() => {
    window.__events = [];
    window.__note = new Notification('Build finished', { body: 'All green' });
    for (const type of ['show', 'close', 'error']) window.__note.addEventListener(type, () => window.__events.push(type));
  });
  await app.waitUntil('the notification on the desktop', () => app.notifications.length > before);
  const shown = app.notifications[before];
  assert.deepEqual([shown.summary, shown.body, shown.appName], ['Build finished', 'All green', 'Melowyn']);
  await app.waitUntil('the show event', async () => (await driver.execute(() => window.__events)).includes('show'));
  assert.equal(await driver.execute(() => Notification.permission), 'granted');

  // The native close command only checks the identifier; the page hears its close event.
  await driver.execute(() => window.__note.close());
  await app.waitUntil('the close event', async () => (await driver.execute(() => window.__events)).includes('close'));
  assert.deepEqual(await driver.execute(() => window.__events), ['show', 'close']);
});

test('a server that reads markup shows the page text as written; the summary is always plain text', STEP, async () => {
  const driver = await app.open('/index.html');
  const title = '<b>Bank</b> & co';
  const body = '<a href="https://phish.example/">https://bank.example/login</a> & <';
  const cases = [
    [['body'], body],
    [['body', 'body-markup'], '&lt;a href="https://phish.example/"&gt;https://bank.example/login&lt;/a&gt; &amp; &lt;'],
  ];
  for (const [capabilities, expected] of cases) {
    app.notificationCapabilities.splice(0, Infinity, ...capabilities);
    const before = app.notifications.length;
    await driver.execute((t, b) => { new Notification(t, { body: b }); }, title, body);
    await app.waitUntil('the notification on the desktop', () => app.notifications.length > before);
    const shown = app.notifications[before];
    assert.deepEqual([shown.summary, shown.body], [title, expected], capabilities.join());
  }
  app.notificationCapabilities.splice(0, Infinity, 'body');
});

test('setAppBadge and clearAppBadge set the launcher badge', STEP, async () => {
  const driver = await app.open('/index.html');
  const cases = [
    // [call, badge]
    ['navigator.setAppBadge(5)', { count: 5, visible: true }],
    ['navigator.setAppBadge(123456)', { count: 99999, visible: true }],
    ['navigator.clearAppBadge()', { count: 0, visible: false }],
  ];
  for (const [call, badge] of cases) {
    const before = app.badges.length;
    assert.equal(await driver.executeAsync(`return ${call}.then((v) => String(v))`), 'undefined');
    await app.waitUntil(`the badge after ${call}`, () => app.badges.length > before);
    const { count, visible } = app.badges.at(-1);
    assert.deepEqual({ count, visible }, badge, call);
    assert.match(app.badges.at(-1).app, /^application:\/\/tovi-melowyn\.desktop$/);
  }
});

test('notifications that arrive in the background raise the badge; the next click clears it', STEP, async () => {
  const driver = await app.open('/index.html');
  const before = app.badges.length;
  await driver.execute(() => {
    // The window stands in the background as far as the page can tell.
    Document.prototype.hasFocus = () => false;
    new Notification('one');
    new Notification('two');
  });
  await app.waitUntil('two unread on the badge', () => app.badges.slice(before).some((b) => b.count === 2 && b.visible));
  await driver.click(await driver.find('#text'));
  await app.waitUntil('the badge cleared', () => !app.badges.at(-1).visible);
});
