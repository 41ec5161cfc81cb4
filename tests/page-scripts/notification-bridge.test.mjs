// Notification and badge bridge: window.Notification, navigator.setAppBadge/clearAppBadge, the focus
// stand-in for clicks and the automatic unread badge, with native answers in any order.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, PER_TEST } from './harness/index.mjs';

// Other work may load the machine heavily; waits for something that must happen are generous.
const PATIENT = { timeout: 20000 };

let h;
before(async () => {
  h = await startHarness();
});
after(() => h?.close());

// Run before the bridge: a controllable clock and document focus, and helpers that record events.
const PAGE_CONTROLS = `
  (() => {
    const realNow = Date.now;
    window.__timeShift = 0;
    Date.now = () => realNow() + window.__timeShift;
    window.__hasFocus = true;
    Document.prototype.hasFocus = function () { return window.__hasFocus; };
    window.__events = [];
    window.__notes = [];
    window.__make = (title, options) => {
      const n = new Notification(title, options);
      for (const type of ['show', 'close', 'click', 'error']) {
        n.addEventListener(type, (event) => window.__events.push([n.title, type, event.target === n]));
      }
      window.__notes.push(n);
      return n;
    };
  })();`;

// The native side's answer: its identifier rule and argument check, then the outcome.
function nativeSend(args) {
  const { id, body } = args.params;
  if (id.length < 1 || id.length > 64) throw 'Notification id must be 1-64 characters';
  if (!/^[A-Za-z0-9_-]+$/.test(id)) throw "Notification id must be alphanumeric, '-' or '_'";
  if (typeof body !== 'string') throw 'invalid args `params` for command `send_notification`: expected a string';
  return { nativeClick: false, suppressed: false };
}

// Holds every send_notification answer until the test releases it.
function gatedSend(outcome = { nativeClick: false, suppressed: false }) {
  const held = [];
  const reply = (args) => new Promise((resolve, reject) => held.push({ title: args.params.title, resolve, reject }));
  const release = (title) => {
    const i = held.findIndex((entry) => entry.title === title);
    held.splice(i, 1)[0].resolve(outcome);
  };
  return { reply, release, held };
}

async function openBridge(options = {}) {
  const tab = await h.open('/index.html', { ...options, before: [PAGE_CONTROLS] });
  if (!options.shell?.replies?.send_notification) tab.reply('send_notification', nativeSend);
  return tab;
}

const waitForEvents = (tab, type, count) => tab.page.waitForFunction(
  ([t, n]) => window.__events.filter(([, seen]) => seen === t).length >= n, [type, count], PATIENT);
const events = (tab) => tab.page.evaluate(() => window.__events);
const cmds = (tab, cmd) => tab.invokes(cmd).map((c) => c.args);
// Lets answers, the calls they cause and zero-delay timers run: each flush is a round trip through the
// fake shell after every call made so far.
async function settle(tab) {
  await tab.page.waitForTimeout(30);
  for (let i = 0; i < 3; i += 1) await tab.flush();
  await tab.page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
}

test('notifications send title, body, icon and an identifier the native side accepts', PER_TEST, async () => {
  const tab = await openBridge();
  try {
    const origin = h.site.origin;
    const cases = [
      // [title, options, expected title, body, icon]
      ['Only a title', undefined, 'Only a title', '', ''],
      ['With body', { body: 'Hello', icon: '/icon.png' }, 'With body', 'Hello', `${origin}/icon.png`],
      [undefined, { icon: 'https://cdn.example.org/i.png' }, '', '', 'https://cdn.example.org/i.png'],
      [42, { icon: '//cdn.example.org/i.png', body: null }, '42', '', 'http://cdn.example.org/i.png'],
    ];
    await tab.page.evaluate((list) => list.forEach(([title, options]) => window.__make(title, options)), cases.map((c) => c.slice(0, 2)));
    await tab.waitForCall('send_notification', { ...PATIENT, count: cases.length });
    const sent = cmds(tab, 'send_notification').map((a) => a.params);
    sent.forEach((params, i) => {
      const [, , title, body, icon] = cases[i];
      assert.match(params.id, new RegExp(`^tovi-${i + 1}-[0-9a-z]{1,8}$`));
      assert.deepEqual({ title: params.title, body: params.body, icon: params.icon }, { title, body, icon });
    });
    assert.equal(new Set(sent.map((p) => p.id)).size, cases.length);
    await settle(tab);
    assert.deepEqual((await events(tab)).map(([, type]) => type), ['show', 'show', 'show', 'show']);
    const props = await tab.page.evaluate(() => {
      const n = window.__notes[0];
      return { keys: Object.keys(n).sort(), dir: n.dir, data: n.data, silent: n.silent, idHidden: !Object.keys(n).includes('_id') && typeof n._id === 'string' };
    });
    assert.equal(props.dir, 'auto');
    assert.equal(props.data, null);
    assert.equal(props.silent, false);
    assert.equal(props.idHidden, true);
  } finally {
    await tab.close();
  }
});

test('a notification the native side refuses gets an error event and is dropped', PER_TEST, async (t) => {
  const cases = [
    ['a body that is not a string', { body: 42 }, nativeSend],
    ['a page that may not call the command', {}, () => { throw 'Command send_notification not allowed by ACL'; }],
  ];
  for (const [name, options, reply] of cases) {
    await t.test(name, async () => {
      const tab = await openBridge({ shell: { replies: { send_notification: reply } } });
      try {
        await tab.page.evaluate((o) => { window.__make('Refused', o); }, options);
        await settle(tab);
        await tab.page.evaluate(() => window.__notes[0].close());
        await settle(tab);
        assert.deepEqual(await events(tab), [['Refused', 'error', true]]);
        assert.deepEqual(tab.invokes('close_notification'), []);
        assert.deepEqual(tab.invokes('increment_dock_badge'), []);
      } finally {
        await tab.close();
      }
    });
  }
});

test('closing: same tag replaces, close twice is one close, the 201st pushes out the oldest', PER_TEST, async () => {
  const tab = await openBridge();
  try {
    await tab.page.evaluate(() => { window.__make('first', { tag: 'chat' }); });
    await settle(tab);
    const syncEvents = await tab.page.evaluate(() => {
      window.__make('second', { tag: 'chat' });
      return window.__events.filter(([, type]) => type === 'close').length;
    });
    assert.equal(syncEvents, 0, 'the close event comes later, not inside the constructor');
    await settle(tab);
    const [firstId, secondId] = cmds(tab, 'send_notification').map((a) => a.params.id);
    const notificationCalls = tab.calls.map((c) => c.cmd).filter((cmd) => cmd.endsWith('_notification'));
    assert.deepEqual(notificationCalls, ['send_notification', 'close_notification', 'send_notification']);
    assert.deepEqual(cmds(tab, 'close_notification'), [{ id: firstId }]);
    assert.deepEqual((await events(tab)).filter(([, type]) => type === 'close'), [['first', 'close', true]]);

    await tab.page.evaluate(() => { window.__notes[1].close(); window.__notes[1].close(); });
    await settle(tab);
    assert.deepEqual(cmds(tab, 'close_notification'), [{ id: firstId }, { id: secondId }]);
    assert.equal((await events(tab)).filter(([title, type]) => title === 'second' && type === 'close').length, 1);

    const closedBefore = tab.invokes('close_notification').length;
    await tab.page.evaluate(() => { for (let i = 0; i < 200; i += 1) new Notification(`bulk ${i}`); });
    await tab.waitForCall('send_notification', { ...PATIENT, count: 202 });
    await settle(tab);
    assert.equal(tab.invokes('close_notification').length, closedBefore, '200 live notifications are kept');
    await tab.page.evaluate(() => { new Notification('bulk 200'); });
    await tab.waitForCall('send_notification', { ...PATIENT, count: 203 });
    await settle(tab);
    const bulkIds = cmds(tab, 'send_notification').slice(2).map((a) => a.params.id);
    assert.deepEqual(cmds(tab, 'close_notification').slice(closedBefore), [{ id: bulkIds[0] }]);
  } finally {
    await tab.close();
  }
});

test('a notification closed before its answer is withdrawn again and never shown', PER_TEST, async () => {
  const gate = gatedSend();
  const tab = await openBridge({ shell: { replies: { send_notification: gate.reply } } });
  try {
    await tab.page.evaluate(() => { window.__make('early close').close(); });
    await tab.waitForCall('send_notification', PATIENT);
    gate.release('early close');
    await tab.waitForCall('close_notification', { ...PATIENT, count: 2 });
    const id = cmds(tab, 'send_notification')[0].params.id;
    assert.deepEqual(cmds(tab, 'close_notification'), [{ id }, { id }]);
    assert.deepEqual((await events(tab)).map(([, type]) => type), ['close']);
    assert.deepEqual(tab.invokes('increment_dock_badge'), []);
  } finally {
    await tab.close();
  }
});

test('answers in any order: only the newest background notification can be clicked by a focus', PER_TEST, async (t) => {
  for (const order of [['A', 'B'], ['B', 'A']]) {
    await t.test(`answers ${order.join(' then ')}`, async () => {
      const gate = gatedSend();
      const tab = await openBridge({ shell: { replies: { send_notification: gate.reply } } });
      try {
        await tab.page.evaluate(() => { window.__hasFocus = false; window.__make('A'); window.__make('B'); });
        await tab.waitForCall('send_notification', { ...PATIENT, count: 2 });
        for (const [i, title] of order.entries()) {
          gate.release(title);
          await waitForEvents(tab, 'show', i + 1);
        }
        await settle(tab);
        await tab.page.evaluate(() => window.dispatchEvent(new Event('focus')));
        await settle(tab);
        assert.deepEqual((await events(tab)).filter(([, type]) => type === 'click'), [['B', 'click', true]]);
        assert.equal(tab.invokes('increment_dock_badge').length, 2);
      } finally {
        await tab.close();
      }
    });
  }
});

test('focus as a click: within 60 seconds, in the background, before any interaction', PER_TEST, async (t) => {
  const cases = [
    // [name, document focused when raised, milliseconds until the focus, clicked in the page first, clicked]
    ['focus after 30 s', false, 30000, false, true],
    ['focus after 61 s', false, 61000, false, false],
    ['raised while the document had the focus', true, 1000, false, false],
    ['the user clicked in the page first', false, 1000, true, false],
  ];
  for (const [name, focused, delay, clickFirst, clicked] of cases) {
    await t.test(name, async () => {
      const tab = await openBridge();
      try {
        await tab.page.evaluate((f) => { window.__hasFocus = f; window.__make('message'); }, focused);
        await settle(tab);
        if (clickFirst) await tab.page.mouse.click(5, 5);
        await tab.page.evaluate((ms) => {
          window.__timeShift = ms;
          window.dispatchEvent(new Event('focus'));
          window.dispatchEvent(new Event('focus'));
        }, delay);
        const clicks = (await events(tab)).filter(([, type]) => type === 'click');
        assert.equal(clicks.length, clicked ? 1 : 0, 'one focus counts at most once');
      } finally {
        await tab.close();
      }
    });
  }
});

test('automatic badge: unread notifications raise it, the next click or key press clears it', PER_TEST, async (t) => {
  await t.test('three unread, focus alone, then a click', async () => {
    const tab = await openBridge();
    try {
      await tab.page.evaluate(() => { window.__hasFocus = false; for (const n of [1, 2, 3]) window.__make(`n${n}`); });
      await tab.waitForCall('increment_dock_badge', { ...PATIENT, count: 3 });
      await tab.page.evaluate(() => window.dispatchEvent(new Event('focus')));
      await settle(tab);
      assert.deepEqual(tab.invokes('clear_dock_badge'), []);
      await tab.page.mouse.click(5, 5);
      await tab.page.mouse.click(5, 5);
      await settle(tab);
      assert.equal(tab.invokes('clear_dock_badge').length, 1);
    } finally {
      await tab.close();
    }
  });

  await t.test('a key press clears it too', async () => {
    const tab = await openBridge();
    try {
      await tab.page.evaluate(() => window.__make('n'));
      await tab.waitForCall('increment_dock_badge', PATIENT);
      await tab.page.keyboard.press('Shift');
      await settle(tab);
      assert.equal(tab.invokes('clear_dock_badge').length, 1);
    } finally {
      await tab.close();
    }
  });

  await t.test('answered after the user clicked: shown, not counted', async () => {
    const gate = gatedSend();
    const tab = await openBridge({ shell: { replies: { send_notification: gate.reply } } });
    try {
      await tab.page.evaluate(() => window.__make('read'));
      await tab.waitForCall('send_notification', PATIENT);
      await tab.page.mouse.click(5, 5);
      gate.release('read');
      await waitForEvents(tab, 'show', 1);
      await settle(tab);
      assert.deepEqual(await events(tab), [['read', 'show', true]]);
      await tab.page.mouse.click(5, 5);
      await settle(tab);
      assert.deepEqual(tab.invokes('increment_dock_badge'), []);
      assert.deepEqual(tab.invokes('clear_dock_badge'), []);
    } finally {
      await tab.close();
    }
  });
});

test('badge across windows: a copy suppressed here still lets this page clear the shared badge', PER_TEST, async () => {
  const shown = await openBridge();
  const suppressed = await openBridge({ shell: { replies: { send_notification: { value: { nativeClick: false, suppressed: true } } } } });
  try {
    for (const tab of [shown, suppressed]) {
      await tab.page.evaluate(() => { window.__hasFocus = false; window.__make('same message'); });
    }
    await shown.waitForCall('increment_dock_badge', PATIENT);
    await settle(suppressed);
    assert.deepEqual(suppressed.invokes('increment_dock_badge'), [], 'the window that showed it counted it');
    assert.deepEqual(await events(suppressed), []);

    // No click can come for the suppressed copy; closing it withdraws nothing.
    await suppressed.page.evaluate(() => { window.dispatchEvent(new Event('focus')); window.__notes[0].close(); });
    await suppressed.page.mouse.click(5, 5);
    await settle(suppressed);
    assert.deepEqual(await events(suppressed), []);
    assert.deepEqual(suppressed.invokes('close_notification'), []);
    assert.equal(suppressed.invokes('clear_dock_badge').length, 1);
  } finally {
    await shown.close();
    await suppressed.close();
  }
});

test('setAppBadge and clearAppBadge', PER_TEST, async (t) => {
  const cases = [
    // [argument list, expected [command, args] or null, rejected with the TypeError]
    // (whole counts, the cap and clearing run against the real badge: ../page-scripts-webkit/)
    [[2.7], ['set_dock_badge', { count: 2 }]],
    [[0], ['clear_dock_badge', {}]],
    [[-1], ['clear_dock_badge', {}]],
    [[], ['set_dock_badge_label', { label: '•' }]],
    [['3'], null, true],
    [[NaN], null, true],
    [[Infinity], null, true],
  ];
  const tab = await openBridge();
  try {
    for (const [args, expected, rejects = false] of cases) {
      await t.test(`setAppBadge(${args.map(String).join(', ')})`, async () => {
        const before = tab.calls.length;
        const result = await tab.page.evaluate((a) => navigator.setAppBadge(...a).then(
          (value) => ({ value: value === undefined ? 'undefined' : value }),
          (error) => ({ error: `${error.name}: ${error.message}` })), args);
        await tab.flush();
        const calls = tab.calls.slice(before).map((c) => [c.cmd, c.args]);
        if (rejects) {
          assert.deepEqual(result, { error: 'TypeError: Badge count must be a finite number.' });
          assert.deepEqual(calls, []);
        } else {
          assert.deepEqual(result, { value: 'undefined' });
          assert.deepEqual(calls, [expected]);
        }
      });
    }
  } finally {
    await tab.close();
  }
});

test('a page that manages its badge turns automatic badging off until it clears it', PER_TEST, async () => {
  const tab = await openBridge({ shell: { replies: { set_dock_badge: { error: 'Main window not found' } } } });
  try {
    const resolved = await tab.page.evaluate(() => navigator.setAppBadge(5).then(() => true));
    assert.equal(resolved, true, 'a rejected badge command still resolves');
    await tab.page.evaluate(() => window.__make('while managed'));
    await settle(tab);
    await tab.page.mouse.click(5, 5);
    await settle(tab);
    assert.deepEqual(tab.invokes('increment_dock_badge'), []);
    assert.deepEqual(tab.invokes('clear_dock_badge'), []);

    await tab.page.evaluate(() => navigator.clearAppBadge());
    await tab.page.evaluate(() => window.__make('automatic again'));
    await tab.waitForCall('increment_dock_badge', PATIENT);
    assert.equal(tab.invokes('clear_dock_badge').length, 1);
  } finally {
    await tab.close();
  }
});

test('permission, event handler properties and routed clicks', PER_TEST, async () => {
  const tab = await openBridge();
  try {
    const permission = await tab.page.evaluate(async () => {
      let fromCallback;
      const fromPromise = await Notification.requestPermission((value) => { fromCallback = value; });
      Notification.permission = 'denied';
      window.__make('still sent');
      return [fromCallback, fromPromise, Notification.permission];
    });
    assert.deepEqual(permission, ['granted', 'granted', 'denied']);
    await tab.waitForCall('send_notification', PATIENT);
    await settle(tab);

    const runs = await tab.page.evaluate(() => {
      const n = window.__notes[0];
      const ran = [];
      const first = () => ran.push('first');
      n.onclick = first;
      n.onclick = () => ran.push('second');
      window.__toviNotificationClick(n._id);
      window.__toviNotificationClick(n._id);
      n.onclick = null;
      window.__toviNotificationClick(n._id);
      window.__toviNotificationClick('tovi-99-unknown');
      return { ran, handler: n.onclick, firstWasReplaced: n.onclick !== first };
    });
    assert.deepEqual(runs, { ran: ['second', 'second'], handler: null, firstWasReplaced: true });
    // The listener added with addEventListener saw all three routed clicks.
    assert.equal((await events(tab)).filter(([, type]) => type === 'click').length, 3);
  } finally {
    await tab.close();
  }
});

test('without the shell page object the engine keeps its own interfaces', PER_TEST, async () => {
  const tab = await h.open('/index.html', { shell: false });
  try {
    const state = await tab.page.evaluate(() => ({
      name: typeof Notification === 'function' ? Notification.name : typeof Notification,
      click: typeof window.__toviNotificationClick,
    }));
    assert.deepEqual(state, { name: 'Notification', click: 'undefined' });
  } finally {
    await tab.close();
  }
});
