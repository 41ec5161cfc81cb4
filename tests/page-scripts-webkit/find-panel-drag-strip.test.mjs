// The program built with the find panel on and without window decorations: the find panel driven by
// keys, and the drag strip at the top of the page acting on the real window.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, variant, STEP } from './harness/app.mjs';
import { chord, Key } from './harness/webdriver.mjs';

const FIND_PAGE = `<!doctype html><html lang="en"><body>
<p id="a">alpha one</p><p>beta</p><p>Alpha two</p>
<input id="field" value="alpha in a field">
<div style="height: 4000px"></div><p id="far">alpha far away</p>
</body></html>`;

let app;
before(async () => {
  app = await startApp({ executable: variant('find-frameless') });
  app.site.page('/find.html', FIND_PAGE);
});
after(() => app?.close());

const panel = () => app.driver.execute(() => {
  const element = document.getElementById('tovi-find-panel');
  if (!element || getComputedStyle(element).display === 'none' || element.hidden) return null;
  return {
    counter: element.querySelector('[data-tovi-find-counter]').textContent,
    focused: document.activeElement === element.querySelector('input'),
  };
});

test('Ctrl+F opens the panel, typing counts the matches, Enter steps, Escape closes', STEP, async () => {
  const driver = await app.open('/find.html');
  await driver.perform(chord(Key.CONTROL, 'f'));
  await app.waitUntil('the panel, focused', async () => (await panel())?.focused === true);
  await driver.perform([{ type: 'key', id: 'keyboard', actions: [...'alpha'].flatMap((c) => [{ type: 'keyDown', value: c }, { type: 'keyUp', value: c }]) }]);
  await app.waitUntil('three matches', async () => (await panel())?.counter === '1/3');
  for (const [keys, counter] of [[[Key.ENTER], '2/3'], [[Key.ENTER], '3/3'], [[Key.SHIFT, Key.ENTER], '2/3']]) {
    await driver.perform(chord(...keys));
    await app.waitUntil(`counter ${counter}`, async () => (await panel())?.counter === counter);
  }
  await driver.perform(chord(Key.ENTER));
  await app.waitUntil('the far match in view', async () => driver.execute(() => {
    const box = document.getElementById('far').getBoundingClientRect();
    return box.top >= 0 && box.bottom <= innerHeight;
  }));
  await driver.perform(chord(Key.ESCAPE));
  await app.waitUntil('the panel closed', async () => (await panel()) === null);
});

test('a page that handles Ctrl+F itself keeps it; in a text field Ctrl+F opens the panel', STEP, async () => {
  const driver = await app.open('/find.html');
  await driver.execute(() => {
    window.pageFinds = 0;
    document.addEventListener('keydown', (event) => {
      if (event.ctrlKey && event.key === 'f') {
        event.preventDefault();
        window.pageFinds += 1;
      }
    });
  });
  await driver.perform(chord(Key.CONTROL, 'f'));
  await app.waitUntil('the page\'s own find', () => driver.execute(() => window.pageFinds === 1));
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.equal(await panel(), null);

  await app.open('/find.html');
  await driver.execute(() => document.getElementById('field').focus());
  await driver.perform(chord(Key.CONTROL, 'f'));
  await app.waitUntil('the panel, focused', async () => (await panel())?.focused === true);
  await driver.perform(chord(Key.ESCAPE));
  await app.waitUntil('the panel closed', async () => (await panel()) === null);
});

test('a match inside the lower-case form of one character is not counted', STEP, async () => {
  // U+0130 (İ) becomes two code units when lower-cased: "i" and a combining dot.
  app.site.page('/dotted.html', '<!doctype html><meta charset="utf-8"><body><p>\u0130x and \u0130i</p></body>');
  const driver = await app.open('/dotted.html');
  const cases = [
    // [query, matches, text of the active match]
    ['i', 1, 'i'],
    ['x', 1, 'x'],
    ['i\u0307', 2, '\u0130'],
    ['\u0307x', 1, '\u0130x'],
  ];
  for (const [query, matches, active] of cases) {
    const found = await driver.execute((q) => {
      const state = toviFind.search(q);
      const highlight = CSS.highlights.get('tovi-find-active');
      return [state.matchCount, highlight ? String([...highlight][0]) : null];
    }, query);
    assert.deepEqual(found, [matches, active], JSON.stringify(query));
  }
});

test('the drag strip sits at the top, and pressing it moves the real window', STEP, async () => {
  const driver = await app.open('/index.html');
  const strip = await driver.execute(() => {
    const element = document.getElementById('tovi-top-dom');
    if (!element) return null;
    const box = element.getBoundingClientRect();
    return { top: box.top, width: box.width, spacing: document.querySelectorAll('#tovi-top-padding-style').length };
  });
  assert.ok(strip, 'a drag strip without decorations');
  assert.deepEqual(strip, { top: 0, width: await driver.execute(() => document.documentElement.clientWidth), spacing: 1 });
  // Without a window manager GTK moves the window itself while the button is held.
  const before = app.xPosition();
  await app.xdotool('#tovi-top-dom', ['mousedown', '1', 'sleep', '0.3', 'mousemove_relative', '--', '120', '80',
    'sleep', '0.3', 'mousemove_relative', '--', '10', '10', 'sleep', '0.3', 'mouseup', '1']);
  await app.waitUntil('the window moved', () => {
    const now = app.xPosition();
    return now.x > before.x + 50 && now.y > before.y + 30;
  });
});
