// Notifications and the launcher badge in the real program: the page's Notification and badge calls
// go through the bridge to the notification server and the launcher-entry signal on the session bus, where the
// test plays the desktop.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, STEP } from './harness/app.mjs';

let app;
before(async () => {
  app = await startApp();
});
after(() => app?.close());

// Makes the next server read markup or not, lets it take the name, and waits until the program asked it
// what it can do (`capabilitiesAfter` ms pass before the answer).
async function replaceServer(capabilities, options = {}) {
  app.notificationCapabilities.splice(0, Infinity, ...capabilities);
  const asked = app.capabilityQuestions();
  await app.restartNotificationServer(options);
  await app.waitUntil('the new server asked what it can do', () => app.capabilityQuestions() > asked);
}

// Raises a notification from the page and gives what reached the desktop.
async function raise(driver, title, body) {
  const before = app.notifications.length;
  await driver.execute((t, b) => { new Notification(t, { body: b }); }, title, body);
  await app.waitUntil('the notification on the desktop', () => app.notifications.length > before);
  return app.notifications[before];
}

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
    // The program asks a server what it can do when the server takes its name.
    await replaceServer(capabilities);
    const shown = await raise(driver, title, body);
    assert.deepEqual([shown.summary, shown.body], [title, expected], capabilities.join());
  }
  await replaceServer(['body']);
});

// Raises two notifications while `silence` keeps the server from answering; keys typed meanwhile land
// at once, the page's timers keep time, and both calls fail after the deadline.
async function raiseWithASilentServer(silence) {
  const driver = await app.open('/index.html');
  await silence();
  try {
    await driver.execute(() => {
      const field = document.createElement('input');
      field.id = 'typed';
      field.style.cssText = 'position: fixed; top: 20px; left: 20px; z-index: 1000';
      document.body.append(field);
      const ticks = { last: performance.now(), longest: 0 };
      window.__ticks = ticks;
      setInterval(() => {
        const now = performance.now();
        ticks.longest = Math.max(ticks.longest, now - ticks.last);
        ticks.last = now;
      }, 50);
      window.__answers = [];
      window.__waited = [];
      const asked = performance.now();
      const heard = (text) => {
        window.__answers.push(text);
        window.__waited.push(performance.now() - asked);
      };
      for (const id of ['silent-1', 'silent-2']) {
        window.__TOVI__.invoke('send_notification', { params: { id, title: 'Anyone there?', body: '', icon: '' } })
          .then(() => heard('resolved'), (error) => heard(String(error?.message ?? error)));
      }
    });
    for (const text of ['abc', 'xyz']) {
      await new Promise((resolve) => setTimeout(resolve, 1500));
      await app.xdotool('#typed', ['click', '1', 'type', text]);
      await app.waitUntil(`"${text}" in the field within a second`,
        async () => (await driver.execute(() => document.getElementById('typed').value)).endsWith(text), { timeout: 1000 });
    }
    await app.waitUntil('both calls answered', async () => (await driver.execute(() => window.__answers)).length === 2,
      { timeout: 25000 });
    assert.deepEqual(await driver.execute(() => window.__answers),
      Array(2).fill('Failed to show notification: the notification server did not answer within 10 s'));
    // The deadline holds for every question the program asks the server, what it can do included.
    for (const waited of await driver.execute(() => window.__waited)) {
      assert.ok(waited < 12000, `the page heard of the time-out after ${Math.round(waited)} ms`);
    }
    const longest = await driver.execute(() => window.__ticks.longest);
    assert.ok(longest < 1000, `a 50 ms timer of the page waited ${Math.round(longest)} ms`);
  } finally {
    // The next count of questions starts after the restarted server was asked.
    await replaceServer(['body']);
  }
  return driver;
}

test('a notification server that hangs holds up neither keys nor timers; the call fails after a deadline', { timeout: 90000 }, async () => {
  await raiseWithASilentServer(() => app.silenceNotificationServer());
});

test('a new notification server that never answers is no different; one that answers is asked what it can do once', { timeout: 90000 }, async () => {
  const asked = app.capabilityQuestions();
  const driver = await raiseWithASilentServer(() => app.restartNotificationServer({ silent: true }));
  // Asked once when it took the name, and again by nobody until the next server takes it.
  await app.waitUntil('the answering server asked what it can do', () => app.capabilityQuestions() > asked + 1);
  const answering = app.capabilityQuestions();
  const before = app.notifications.length;
  await driver.execute(() => { for (const title of ['One', 'Two']) new Notification(title); });
  await app.waitUntil('both on the desktop', () => app.notifications.length === before + 2);
  assert.equal(app.capabilityQuestions(), answering);
});

const MARKED_UP = '<b>done</b> & dusted';
const ESCAPED = '&lt;b&gt;done&lt;/b&gt; &amp; dusted';

test('a notification raised while a new server is still to say what it can do follows the new server', STEP, async () => {
  const driver = await app.open('/index.html');
  // The program talks to the server from the first notification on.
  await raise(driver, 'First', '');
  await replaceServer(['body', 'body-markup']);
  try {
    // The new server reads no markup and takes a moment to say so: the old one's rule no longer holds.
    await replaceServer(['body'], { capabilitiesAfter: 1500 });
    assert.equal((await raise(driver, 'Plain', MARKED_UP)).body, MARKED_UP);
  } finally {
    await replaceServer(['body']);
  }
});

test('notifications waiting on a silent server go to the server that replaces it, by its rule', STEP, async () => {
  const driver = await app.open('/index.html');
  await raise(driver, 'First', '');
  await replaceServer(['body'], { silent: true });
  try {
    const before = app.notifications.length;
    await driver.execute((body) => {
      window.__answers = [];
      for (const id of ['waiting-1', 'waiting-2']) {
        window.__TOVI__.invoke('send_notification', { params: { id, title: id, body, icon: '' } })
          .then(() => window.__answers.push('resolved'), (error) => window.__answers.push(String(error?.message ?? error)));
      }
    }, MARKED_UP);
    await new Promise((resolve) => setTimeout(resolve, 1000));
    app.notificationCapabilities.splice(0, Infinity, 'body', 'body-markup');
    await app.restartNotificationServer();
    // Well before the silent server's deadline: the new server is asked at once.
    await app.waitUntil('both on the new server', () => app.notifications.length === before + 2, { timeout: 5000 });
    assert.deepEqual(app.notifications.slice(before).map((shown) => shown.body), [ESCAPED, ESCAPED]);
    await app.waitUntil('both calls answered', async () => (await driver.execute(() => window.__answers)).length === 2,
      { timeout: 5000 });
    assert.deepEqual(await driver.execute(() => window.__answers), ['resolved', 'resolved']);
  } finally {
    await replaceServer(['body']);
  }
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
