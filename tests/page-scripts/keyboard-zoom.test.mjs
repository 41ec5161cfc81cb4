// Main page script: web shortcuts, history and reload, zoom, F11, the input-method guard and the drag strip.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, PER_TEST } from './harness/index.mjs';

let h;
before(async () => {
  h = await startHarness();
});
after(() => h?.close());

async function until(condition, what) {
  const deadline = Date.now() + 3000;
  while (!condition()) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 10));
  }
}

const stored = (tab) => tab.page.evaluate(() => localStorage.getItem('htmlZoom'));
const zoomCalls = (tab) => tab.invokes('set_zoom').map((c) => c.args.percent);

test('zoom keys step the stored level within 30..200 and send it', PER_TEST, async () => {
  const cases = [
    // [stored level, keys, percent sent] (plain steps run in the real web view: ../page-scripts-webkit/)
    [null, 'Control+Shift+Equal', 110], // the key that gives "+"
    ['200%', 'Control+Equal', 200],
    ['35%', 'Control+Minus', 30],
    ['30%', 'Control+Minus', 30],
    ['33.5%', 'Control+Equal', 43.5],
    ['big', 'Control+Equal', 110],
    ['250%', 'Control+Equal', 200],
  ];
  const tab = await h.open('/index.html');
  try {
    for (const [level, keys, percent] of cases) {
      await tab.page.evaluate((value) => (value === null ? localStorage.clear() : localStorage.setItem('htmlZoom', value)), level);
      const before = tab.invokes('set_zoom').length;
      await tab.page.keyboard.press(keys);
      const call = await tab.waitForCall('set_zoom', { count: before + 1 });
      assert.deepEqual(call.args, { percent }, `${level} ${keys}`);
      assert.equal(await stored(tab), `${percent}%`, `${level} ${keys}`);
    }
  } finally {
    await tab.close();
  }
});

test('start-up zoom: stored level first, else a configured level other than 100 (stored), else 100', PER_TEST, async () => {
  const cases = [
    // [configured zoom, percent sent at start, whether it is stored]
    [150, 150, true],
    [250, 250, true],
    [100, 100, false],
    [0, 100, false],
  ];
  for (const [zoom, percent, kept] of cases) {
    const tab = await h.open('/index.html', { config: { zoom } });
    try {
      await tab.waitForCall('set_zoom');
      assert.deepEqual(zoomCalls(tab), [percent], `zoom ${zoom}`);
      if (!kept) {
        assert.equal(await stored(tab), null, `zoom ${zoom}`);
        continue;
      }
      assert.equal(await stored(tab), `${percent}%`);
      // A later document of the origin uses the stored level, whatever the configuration says.
      await tab.page.evaluate(() => localStorage.setItem('htmlZoom', '120%'));
      await tab.page.reload();
      await tab.waitForCall('set_zoom', { count: 2 });
      assert.deepEqual(zoomCalls(tab), [percent, 120]);
    } finally {
      await tab.close();
    }
  }
});

test('the stored zoom belongs to its origin', PER_TEST, async () => {
  const tab = await h.open('/index.html');
  try {
    await tab.waitForCall('set_zoom');
    await tab.page.keyboard.press('Control+Equal');
    await tab.waitForCall('set_zoom', { count: 2 });
    await tab.page.goto(h.site.otherUrl('/other.html'));
    await tab.waitForCall('set_zoom', { count: 3 });
    assert.equal(await stored(tab), null);
    await tab.page.goto(h.site.url('/other.html'));
    await tab.waitForCall('set_zoom', { count: 4 });
    // Nothing stored there: 100 %, not the level of the origin before.
    assert.deepEqual(zoomCalls(tab), [100, 110, 100, 110]);
  } finally {
    await tab.close();
  }
});

test('zoom is stored when set_zoom is refused or the page object is absent', PER_TEST, async () => {
  const refused = await h.open('/index.html', { shell: { replies: { set_zoom: { error: 'Command set_zoom not allowed by ACL' } } } });
  const bare = await h.open('/index.html', { shell: false });
  try {
    for (const tab of [refused, bare]) {
      await tab.page.keyboard.press('Control+Equal');
      await tab.page.keyboard.press('Control+Equal');
      await tab.page.waitForFunction(() => localStorage.getItem('htmlZoom') === '120%');
      assert.deepEqual(tab.errors, []);
    }
    assert.deepEqual(zoomCalls(refused), [100, 110, 120]);
  } finally {
    await refused.close();
    await bare.close();
  }
});

test('refused local storage does not stop the rest of the setup', PER_TEST, async () => {
  const denyStorage = `Object.defineProperty(window, 'localStorage', { get() { throw new DOMException('denied', 'SecurityError'); } });`;
  const tab = await h.open('/index.html', { before: [denyStorage], config: { zoom: 150 } });
  try {
    await tab.waitForConsole('SecurityError');
    // The input-method guard is set up after the zoom.
    const reached = await tab.page.evaluate(() => {
      let seen = false;
      document.body.addEventListener('keydown', () => { seen = true; });
      document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'Process', bubbles: true }));
      return seen;
    });
    assert.equal(reached, false);
  } finally {
    await tab.close();
  }
});

test('shortcuts act on key release with Ctrl only, by exact key', PER_TEST, async () => {
  const tab = await h.open('/index.html');
  try {
    await tab.page.keyboard.down('Control');
    await tab.page.keyboard.down('BracketLeft');
    await tab.flush();
    assert.deepEqual(tab.invokes('webview_navigate'), [], 'nothing on key press');
    await tab.page.keyboard.up('BracketLeft');
    await tab.page.keyboard.up('Control');
    await tab.waitForCall('webview_navigate');

    await tab.page.keyboard.press('Control+BracketRight');
    await tab.page.keyboard.press('Control+KeyR');
    await tab.page.keyboard.press('Control+Shift+KeyR'); // key "R": no shortcut
    await tab.page.keyboard.press('Alt+BracketLeft');
    await tab.page.keyboard.press('BracketLeft');
    await tab.flush();
    assert.deepEqual(tab.invokes('webview_navigate').map((c) => c.args.action), ['back', 'forward', 'reload']);

    await tab.page.keyboard.press('Control+ArrowDown');
    await tab.page.waitForFunction(() => window.scrollY > 1000);
    await tab.page.keyboard.press('Control+ArrowUp');
    await tab.page.waitForFunction(() => window.scrollY === 0);
  } finally {
    await tab.close();
  }
});

test('history and reload fall back to the page when the native command is refused or absent', PER_TEST, async () => {
  const refused = await h.open('/index.html', { shell: { replies: { webview_navigate: { error: 'Command webview_navigate not allowed by ACL' } } } });
  try {
    await refused.page.goto(h.site.url('/other.html'));
    await refused.page.keyboard.press('Control+BracketLeft');
    await refused.page.waitForURL(h.site.url('/index.html'));
    await refused.page.keyboard.press('Control+BracketRight');
    await refused.page.waitForURL(h.site.url('/other.html'));
    await refused.page.evaluate(() => { window.__before = true; });
    await refused.page.keyboard.press('Control+KeyR');
    await refused.page.waitForFunction(() => window.__before === undefined && document.readyState === 'complete');
    assert.equal(refused.invokes('webview_navigate').length, 3);
  } finally {
    await refused.close();
  }

  const bare = await h.open('/index.html', { shell: false });
  try {
    await bare.page.goto(h.site.url('/other.html'));
    await bare.page.keyboard.press('Control+BracketLeft');
    await bare.page.waitForURL(h.site.url('/index.html'));
  } finally {
    await bare.close();
  }
});

// Records which keydown events reach the page's own listener on the body.
const recordBodyKeys = (tab) => tab.page.evaluate(() => {
  window.__keys = [];
  document.body.addEventListener('keydown', (e) => window.__keys.push(e.key));
});
const bodyKeys = (tab) => tab.page.evaluate(() => window.__keys.splice(0));
const windowMethods = (tab) => tab.windowCalls.map((c) => (c.method === 'setFullscreen' ? `setFullscreen(${c.args[0]})` : c.method));

test('F11 toggles the window fullscreen once per press, hidden from the page', PER_TEST, async () => {
  const tab = await h.open('/index.html');
  try {
    await recordBodyKeys(tab);
    await tab.page.keyboard.press('F11');
    await tab.flush();
    // Held down: repeats are ignored.
    await tab.page.keyboard.down('F11');
    await tab.page.keyboard.down('F11');
    await tab.page.keyboard.down('F11');
    await tab.page.keyboard.up('F11');
    // Made by the page: ignored, and the page sees it.
    await tab.page.evaluate(() => document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'F11', bubbles: true })));
    await until(() => tab.windowCalls.length >= 4, 'two toggles');
    await tab.flush();
    assert.deepEqual(windowMethods(tab), ['isFullscreen', 'setFullscreen(true)', 'isFullscreen', 'setFullscreen(false)']);
    // Only the handled presses are hidden: the page sees the two repeats and its own event.
    assert.deepEqual(await bodyKeys(tab), ['F11', 'F11', 'F11']);
    assert.equal(tab.windowState.fullscreen, false);
  } finally {
    await tab.close();
  }
});

test('F11 leaves element fullscreen first; without a window handle the key goes to the page', PER_TEST, async () => {
  const tab = await h.open('/index.html');
  try {
    await tab.page.evaluate(() => {
      document.getElementById('section').addEventListener('click', (e) => e.currentTarget.requestFullscreen());
    });
    await tab.page.click('#section');
    await tab.page.waitForFunction(() => document.fullscreenElement !== null);
    await tab.page.keyboard.press('F11');
    await tab.page.waitForFunction(() => document.fullscreenElement === null);
    await tab.flush();
    assert.deepEqual(windowMethods(tab), ['isFullscreen']);
  } finally {
    await tab.close();
  }

  const failing = await h.open('/index.html', { shell: { windowReplies: { isFullscreen: { error: 'window gone' } } } });
  try {
    await failing.page.keyboard.press('F11');
    const warning = await failing.waitForConsole('[Tovi] Failed to toggle native fullscreen:');
    assert.equal(warning.type, 'warning');
    assert.match(warning.text, /window gone/);
  } finally {
    await failing.close();
  }

  const windowless = await h.open('/index.html', { shell: { window: false } });
  try {
    await recordBodyKeys(windowless);
    await windowless.page.keyboard.press('F11');
    assert.deepEqual(await bodyKeys(windowless), ['F11']);
  } finally {
    await windowless.close();
  }
});

test('with web shortcuts disabled, F11 and Ctrl shortcuts are the page\'s; the rest still works', PER_TEST, async () => {
  h.site.page('/strip.html', '<!doctype html><body><div id="tovi-top-dom" style="position:fixed;top:0;left:0;width:100%;height:20px"></div><input id="input" value="abc"></body>');
  const tab = await h.open('/strip.html', { config: { disabled_web_shortcuts: true } });
  try {
    await recordBodyKeys(tab);
    await tab.page.keyboard.press('F11');
    await tab.page.keyboard.press('Control+Equal');
    await tab.page.focus('#input');
    await tab.page.keyboard.press('Control+KeyA');
    assert.equal(await tab.page.evaluate(() => [input.selectionStart, input.selectionEnd].join()), '0,3');
    await tab.page.mouse.click(200, 10);
    await tab.flush();
    assert.deepEqual(tab.calls.map((c) => [c.cmd, c.args]), [['set_zoom', { percent: 100 }]], 'the start-up zoom alone');
    assert.deepEqual(windowMethods(tab), ['startDragging']);
    assert.deepEqual((await bodyKeys(tab)).filter((key) => key !== 'Control'), ['F11', '=', 'a']);
    const guarded = await tab.page.evaluate(() => {
      let seen = false;
      document.body.addEventListener('keydown', () => { seen = true; });
      document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'Process', bubbles: true }));
      return seen;
    });
    assert.equal(guarded, false, 'input-method guard still on');
  } finally {
    await tab.close();
  }
});

test('drag strip: made only without a title bar, drags on a plain primary press, double click toggles fullscreen', PER_TEST, async () => {
  const plain = await h.open('/index.html');
  const immersive = await h.open('/index.html', { config: { hide_window_decorations: true } });
  try {
    assert.equal(await plain.page.evaluate(() => document.getElementById('tovi-top-dom')), null);
    assert.equal(await immersive.page.evaluate(() =>
      document.querySelectorAll('#tovi-top-dom').length === 1 && document.body.lastElementChild.id === 'tovi-top-dom'), true);
  } finally {
    await plain.close();
    await immersive.close();
  }

  // A page that brings its own strip keeps it (no second one) and gets the behaviour, title bar or not.
  h.site.page('/own-strip.html', '<!doctype html><body><div id="tovi-top-dom" style="position:fixed;top:0;left:0;width:100%;height:20px"></div><p id="text">text</p></body>');
  const tab = await h.open('/own-strip.html', { config: { hide_window_decorations: true } });
  try {
    assert.equal(await tab.page.evaluate(() => document.querySelectorAll('#tovi-top-dom').length), 1);
    const drags = () => tab.windowCalls.filter((c) => c.method === 'startDragging').length;

    await tab.page.mouse.click(100, 10, { button: 'right' });
    await tab.page.mouse.move(100, 10);
    await tab.page.mouse.down({ button: 'left' });
    await tab.page.mouse.down({ button: 'right' }); // both pressed: no second drag
    await tab.page.mouse.up({ button: 'right' });
    await tab.page.mouse.up({ button: 'left' });
    await tab.flush();
    assert.equal(drags(), 1);

    await tab.page.mouse.dblclick(100, 10);
    await until(() => tab.windowState.fullscreen, 'fullscreen');
    await tab.flush();
    assert.equal(drags(), 2, 'the second press of a double click starts no drag');
    assert.equal(tab.windowState.fullscreen, true);

    await tab.page.evaluate(() => document.getElementById('tovi-top-dom').dispatchEvent(new Event('touchstart')));
    await tab.flush();
    assert.equal(drags(), 3);
    assert.equal(await tab.page.evaluate(() => window.getSelection().toString()), '', 'pressing selects nothing');
  } finally {
    await tab.close();
  }
});
