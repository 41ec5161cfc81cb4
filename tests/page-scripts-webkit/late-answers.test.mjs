// Calls answered long after they were made, as downloads that take a while and a notification server that
// never answers give them: each answer reaches the page, and the calls made right after it are answered too.
// The engine drops the JavaScript context it reads the page's messages in after some idle seconds; answers
// given past that edge must not bring the program down.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startApp } from './harness/app.mjs';

let app;
before(async () => {
  app = await startApp();
});
after(() => app?.close());

const SLOW_MS = 12000;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Answers after SLOW_MS with `status` and a small body; a request cut meanwhile ends quietly.
function slowly(status) {
  return async (req, res) => {
    await sleep(SLOW_MS);
    if (res.destroyed) return;
    res.writeHead(status, { 'Content-Type': 'application/octet-stream' });
    res.end(status === 200 ? 'late bytes' : 'no');
  };
}

// Runs `cycle` (the text of a function of the page that returns a promise of its answers) `count` times in the page,
// each cycle followed half a second after its last answer by light calls, and returns what each cycle heard.
async function inCycles(driver, count, cycle) {
  const heard = [];
  for (let round = 0; round < count; round += 1) {
    await driver.execute((body) => {
      window.__cycle = { done: false };
      const invoke = window.__TOVI__.invoke;
      const settle = (promise) => promise.then(() => 'resolved', (error) => String(error?.message ?? error));
      // eslint-disable-next-line no-new-func
      const run = new Function('invoke', 'settle', body);
      run(invoke, settle).then(async (answers) => {
        await new Promise((resolve) => setTimeout(resolve, 500));
        const light = await Promise.all([
          settle(invoke('set_dock_badge', { count: 3 })),
          settle(invoke('clear_dock_badge')),
          settle(invoke('set_zoom', { percent: 100 })),
        ]);
        window.__cycle = { done: true, answers, light };
      });
    }, `return (${cycle})(invoke, settle);`);
    const outcome = await app.waitUntil(`the answers of cycle ${round + 1}`, async () => {
      const state = await driver.execute(() => window.__cycle);
      return state.done ? state : null;
    }, { timeout: SLOW_MS + 15000 });
    heard.push(outcome);
  }
  return heard;
}

// One download saved and several failing, each answered SLOW_MS after it starts: the answers of the failed
// ones carry texts, which is what made late answers fatal.
const LATE_DOWNLOADS = [['saved.bin', 200], ['missing.bin', 404], ['broken.bin', 500], ['forbidden.bin', 403],
  ['gone.bin', 410], ['busy.bin', 503]];

test('downloads answered after the engine went idle, with failure texts, then more calls: every answer arrives',
  { timeout: 5 * (SLOW_MS + 15000) + 30000 }, async () => {
    for (const [name, status] of LATE_DOWNLOADS) app.site.route(`/late/${name}`, slowly(status));
    const driver = await app.open('/index.html');
    const heard = await inCycles(driver, 5, `async (invoke, settle) => Promise.all(${JSON.stringify(LATE_DOWNLOADS)}
      .map(([name]) => settle(invoke('download_file', { params: {
        url: new URL('/late/' + name, location.href).href, filename: name,
        user_agent: navigator.userAgent, page_url: location.href } }))))`);
    for (const [round, { answers, light }] of heard.entries()) {
      LATE_DOWNLOADS.forEach(([name, status], index) => {
        if (status === 200) assert.equal(answers[index], 'resolved', `${name}, cycle ${round + 1}`);
        else assert.match(answers[index], new RegExp(String(status)), `${name}, cycle ${round + 1}`);
      });
      assert.deepEqual(light, ['resolved', 'resolved', 'resolved'], `cycle ${round + 1}`);
    }
  });

test('notifications answered by their deadline while the server never answers, then more calls: every answer arrives',
  { timeout: 3 * (SLOW_MS + 15000) + 30000 }, async () => {
    const driver = await app.open('/index.html');
    await app.silenceNotificationServer();
    try {
      const heard = await inCycles(driver, 3, `async (invoke, settle) => Promise.all(['late-1', 'late-2']
        .map((id) => settle(invoke('send_notification', { params: { id, title: 'Anyone there?', body: '', icon: '' } }))))`);
      for (const [round, { answers, light }] of heard.entries()) {
        assert.deepEqual(answers,
          Array(2).fill('Failed to show notification: the notification server did not answer within 10 s'),
          `cycle ${round + 1}`);
        assert.deepEqual(light, ['resolved', 'resolved', 'resolved'], `cycle ${round + 1}`);
      }
    } finally {
      await app.restartNotificationServer();
    }
  });
