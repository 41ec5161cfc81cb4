// The harness itself: scripts share one global scope, frames get the right scripts, the fake shell
// records calls and answers as told, a dead browser fails fast. Other test files rely on these properties.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { startHarness, PAGE_OBJECT_NAME, PER_TEST } from './harness/index.mjs';

let h;
before(async () => {
  h = await startHarness();
});
after(() => h?.close());

const childFrame = (page) => page.frames().find((f) => f !== page.mainFrame());

test('scripts share one global scope; configuration in every frame, page object in the main frame only', PER_TEST, async () => {
  const tab = await h.open('/frame-host.html', { before: ['const HARNESS_PROBE = 41;'] });
  try {
    const top = await tab.page.evaluate((name) => ({
      probe: HARNESS_PROBE + 1,
      url: window.toviConfig.url,
      shell: typeof window[name]?.invoke,
      styleFunction: typeof window.__TOVI_INJECT_STYLE__,
    }), PAGE_OBJECT_NAME);
    assert.equal(top.probe, 42);
    assert.equal(top.url, h.site.url('/'));
    assert.equal(top.shell, 'function');

    const frame = childFrame(tab.page);
    assert.ok(frame.url().startsWith(h.site.otherOrigin), 'the frame is cross-origin');
    const inFrame = await frame.evaluate((name) => ({
      url: window.toviConfig.url,
      shell: typeof window[name],
      styleFunction: typeof window.__TOVI_INJECT_STYLE__,
      toast: typeof window.toviToast,
    }), PAGE_OBJECT_NAME);
    assert.deepEqual(inFrame, { url: h.site.url('/'), shell: 'undefined', styleFunction: 'undefined', toast: 'undefined' });
  } finally {
    await tab.close();
  }
});

test('fake shell records invoke calls and answers with values and rejections', PER_TEST, async () => {
  const tab = await h.open('/index.html', {
    shell: { replies: { answer: { value: { ok: 1 } }, refuse: { error: 'Command refuse not allowed by ACL' }, echo: (args) => args } },
  });
  try {
    const results = await tab.page.evaluate(async (name) => {
      const shell = window[name];
      const settle = (p) => p.then((value) => ({ value }), (error) => ({ error }));
      return [
        await settle(shell.invoke('answer', { a: 1 })),
        await settle(shell.invoke('refuse')),
        await settle(shell.invoke('echo', { x: [1, 2] })),
        await settle(shell.invoke('unknown')),
      ];
    }, PAGE_OBJECT_NAME);
    assert.deepEqual(results, [
      { value: { ok: 1 } },
      { error: 'Command refuse not allowed by ACL' },
      { value: { x: [1, 2] } },
      { value: null },
    ]);
    // Beside the main script's own start-up zoom.
    const calls = tab.calls.filter((c) => c.cmd !== 'set_zoom');
    assert.deepEqual(calls.map((c) => [c.cmd, c.args]), [['answer', { a: 1 }], ['refuse', {}], ['echo', { x: [1, 2] }], ['unknown', {}]]);
  } finally {
    await tab.close();
  }
});

test('fake window remembers fullscreen; page object or window can be left out', PER_TEST, async () => {
  const tab = await h.open('/index.html');
  try {
    const state = await tab.page.evaluate(async (name) => {
      const win = window[name].window.getCurrentWindow();
      await win.setFullscreen(true);
      return win.isFullscreen();
    }, PAGE_OBJECT_NAME);
    assert.equal(state, true);
    assert.deepEqual(tab.windowCalls.map((c) => c.method), ['setFullscreen', 'isFullscreen']);
  } finally {
    await tab.close();
  }

  const bare = await h.open('/index.html', { shell: false });
  const noWindow = await h.open('/index.html', { shell: { window: false } });
  try {
    assert.equal(await bare.page.evaluate((name) => typeof window[name], PAGE_OBJECT_NAME), 'undefined');
    assert.equal(await noWindow.page.evaluate((name) => typeof window[name].window, PAGE_OBJECT_NAME), 'undefined');
  } finally {
    await bare.close();
    await noWindow.close();
  }
});

// The browser processes this test process started (Chromium's own helpers are its children).
function chromiumChildren() {
  return readdirSync('/proc').filter((name) => /^\d+$/.test(name)).filter((pid) => {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      return parent === process.pid && readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('chrom');
    } catch {
      return false;
    }
  }).map(Number);
}

test('a browser that dies fails the next open at once, with its last output', PER_TEST, async () => {
  const before = new Set(chromiumChildren());
  const own = await startHarness();
  try {
    const tab = await own.open('/index.html');
    await tab.close();
    const started = chromiumChildren().filter((pid) => !before.has(pid));
    assert.equal(started.length, 1, 'the Chromium of this test');
    for (const pid of started) process.kill(pid, 'SIGKILL');
    await new Promise((resolve) => own.browser.isConnected() ? own.browser.once('disconnected', resolve) : resolve());
    const at = Date.now();
    await assert.rejects(own.open('/index.html'), /Chromium exited during the tests; its last output:/);
    assert.ok(Date.now() - at < 1000, 'failed at once');
  } finally {
    await own.close();
  }
});
