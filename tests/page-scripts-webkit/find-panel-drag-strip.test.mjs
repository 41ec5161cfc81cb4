// The program built with the find panel on and without window decorations: the find panel driven by
// keys, also on a page that changes all the time, the drag strip at the top of the page acting on the
// real window, and both put back when the page replaces its body.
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

/** Opens `path`, opens the panel with Ctrl+F, types `query` and waits until the counter shows `counter`. */
async function findWithKeys(path, query, counter) {
  const driver = await app.open(path);
  await driver.perform(chord(Key.CONTROL, 'f'));
  await app.waitUntil('the panel, focused', async () => (await panel())?.focused === true);
  await driver.perform([{ type: 'key', id: 'keyboard', actions: [...query].flatMap((c) => [{ type: 'keyDown', value: c }, { type: 'keyUp', value: c }]) }]);
  await app.waitUntil(`the counter at ${counter}`, async () => (await panel())?.counter === counter);
  return driver;
}

test('Ctrl+F opens the panel, typing counts the matches, Enter steps, Escape closes', STEP, async () => {
  const driver = await findWithKeys('/find.html', 'alpha', '1/3');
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

const strip = () => app.driver.execute(() => {
  const element = document.getElementById('tovi-top-dom');
  if (!element || element.parentNode !== document.body) return null;
  const box = element.getBoundingClientRect();
  return { top: box.top, fullWidth: box.width === document.documentElement.clientWidth };
});

/** Presses the drag strip with the real X pointer, moves it by (dx, dy) and waits for the window to follow. */
async function dragStripBy(dx, dy) {
  // Without a window manager GTK moves the window itself while the button is held.
  const before = app.xPosition();
  const half = [Math.round(dx / 2), Math.round(dy / 2)].map(String);
  await app.xdotool('#tovi-top-dom', ['mousedown', '1', 'sleep', '0.3', 'mousemove_relative', '--', ...half,
    'sleep', '0.3', 'mousemove_relative', '--', ...half, 'sleep', '0.3', 'mouseup', '1']);
  await app.waitUntil('the window moved', () => {
    const now = app.xPosition();
    return Math.abs(now.x - before.x - dx) <= 20 && Math.abs(now.y - before.y - dy) <= 20;
  });
}

test('the drag strip sits at the top, and pressing it moves the real window', STEP, async () => {
  const driver = await app.open('/index.html');
  assert.deepEqual(await strip(), { top: 0, fullWidth: true }, 'a drag strip without decorations');
  assert.equal(await driver.execute(() => document.querySelectorAll('#tovi-top-padding-style').length), 1);
  await dragStripBy(120, 80);
});

// Ways in which in-app navigation puts a new page into the document: a new body element in place of
// the old one, as navigation libraries swap it, and new content written into the body.
const BODY_REPLACEMENTS = [
  ['a new body element', (html) => {
    const body = document.createElement('body');
    body.innerHTML = html;
    document.body = body;
  }],
  ['new content in the body', (html) => {
    document.body.innerHTML = html;
  }],
];
const NEXT_PAGE = '<p>alpha and alpha</p><p>alpha again</p><p>and alpha</p>';

test('the find panel and the drag strip come back when the page replaces its body', STEP, async (t) => {
  let direction = -1;
  for (const [name, replace] of BODY_REPLACEMENTS) {
    await t.test(name, async () => {
      const driver = await findWithKeys('/find.html', 'alpha', '1/3');

      // The strip is put back and moves the window; the open panel is put back and counts the matches of
      // the new body.
      await driver.execute(`(${replace})(arguments[0])`, NEXT_PAGE);
      await app.waitUntil('the strip back', async () => (await strip()) !== null);
      assert.deepEqual(await strip(), { top: 0, fullWidth: true });
      await dragStripBy(60 * direction, 40 * direction);
      direction = -direction;
      await app.waitUntil('the panel back, counting the new page', async () => (await panel())?.counter === '1/4');

      // While closed: Ctrl+F shows it again.
      await driver.click(await driver.find('#tovi-find-panel button[aria-label="Close Find"]'));
      await app.waitUntil('the panel closed', async () => (await panel()) === null);
      await driver.execute(`(${replace})(arguments[0])`, '<p>alpha once more</p>');
      await driver.perform(chord(Key.CONTROL, 'f'));
      await app.waitUntil('the panel again, focused, counting', async () => {
        const seen = await panel();
        return seen?.focused === true && seen.counter === '1/1';
      });
      await app.waitUntil('the strip back again', async () => (await strip()) !== null);
    });
  }
});

test('the open panel with nothing typed in it comes back every time the page replaces its body', STEP, async (t) => {
  const pairs = BODY_REPLACEMENTS.flatMap((first) => BODY_REPLACEMENTS.map((second) => [first, second]));
  for (const [[firstName, first], [secondName, second]] of pairs) {
    await t.test(`${firstName}, then ${secondName}`, async () => {
      const driver = await app.open('/find.html');
      await driver.perform(chord(Key.CONTROL, 'f'));
      await app.waitUntil('the panel, focused', async () => (await panel())?.focused === true);
      for (const [time, replace] of [['first', first], ['second', second]]) {
        await driver.execute(`(${replace})(arguments[0])`, NEXT_PAGE);
        await app.waitUntil(`the panel back after the ${time} time`, async () => (await panel()) !== null);
      }
      // And it searches the page it is in.
      await driver.execute(() => toviFind.search('alpha'));
      assert.equal((await panel())?.counter, '1/4');
    });
  }
});

test('the panel opened a second time comes back when the page replaces its body', STEP, async (t) => {
  for (const [name, replace] of BODY_REPLACEMENTS) {
    await t.test(name, async () => {
      const driver = await app.open('/find.html');
      for (const keys of [[Key.CONTROL, 'f'], [Key.ESCAPE], [Key.CONTROL, 'f']]) {
        const open = keys[0] === Key.CONTROL;
        await driver.perform(chord(...keys));
        await app.waitUntil(open ? 'the panel, focused' : 'the panel closed', async () =>
          open ? (await panel())?.focused === true : (await panel()) === null);
      }
      await driver.execute(`(${replace})(arguments[0])`, NEXT_PAGE);
      await app.waitUntil('the panel back', async () => (await panel()) !== null);
    });
  }
});

test('a page that keeps removing the panel and the strip stays responsive', STEP, async () => {
  const driver = await app.open('/find.html');
  await driver.execute(() => {
    toviFind.open();
    window.removals = 0;
    const removeThem = () => {
      for (const id of ['tovi-find-panel', 'tovi-top-dom']) {
        const element = document.getElementById(id);
        if (element) {
          element.remove();
          window.removals++;
        }
      }
    };
    new MutationObserver(removeThem).observe(document.body, { childList: true });
    removeThem();
  });
  // Each comes back at most once a frame: the page's script keeps running between.
  const start = Date.now();
  await app.waitUntil('many removals', async () => (await driver.execute(() => window.removals)) >= 40);
  const perSecond = (await driver.execute(() => window.removals)) / ((Date.now() - start) / 1000);
  assert.ok(perSecond < 400, `${Math.round(perSecond)} removals a second`);
});

// A page that changes all the time: a clock, and eight matches below it.
const LIVE_PAGE = `<!doctype html><html lang="en"><body>
<p id="clock">0</p>
${[1, 2, 3, 4, 5, 6, 7, 8].map((n) => `<p id="n${n}">needle ${n}</p>`).join('\n')}
<script>let ticks = 0; setInterval(() => { document.getElementById('clock').textContent = String(++ticks); }, 400);</script>
</body></html>`;

test('on a live page the active match stays where the user is when the page searches again', STEP, async (t) => {
  app.site.page('/live.html', LIVE_PAGE);
  const cases = [
    // [what the page does, counter after the next search, text around the active match]
    ['only its clock ticks', () => {}, '4/8', 'needle 4'],
    ['it removes the paragraph of the active match', () => document.getElementById('n4').remove(), '4/7', 'needle 5'],
    ['it renders that paragraph anew', () => {
      const again = document.createElement('p');
      again.textContent = 'needle 4';
      document.getElementById('n4').replaceWith(again);
    }, '4/8', 'needle 4'],
    ['it adds a match above', () => {
      const above = document.createElement('p');
      above.textContent = 'needle 0';
      document.body.prepend(above);
    }, '5/9', 'needle 4'],
  ];
  for (const [name, change, counter, active] of cases) {
    await t.test(name, async () => {
      const driver = await findWithKeys('/live.html', 'needle', '1/8');
      for (let i = 0; i < 3; i++) await driver.perform(chord(Key.ENTER));
      await app.waitUntil('the fourth match', async () => (await panel())?.counter === '4/8');

      // The change, and a note of the highlight in place, so that the next search is seen.
      await driver.execute(`window.searchedBefore = CSS.highlights.get('tovi-find-match'); (${change})();`);
      await app.waitUntil('a search after the change', () => driver.execute(() => CSS.highlights.get('tovi-find-match') !== window.searchedBefore));
      const seen = await driver.execute(() => {
        const range = [...CSS.highlights.get('tovi-find-active')][0];
        return range.startContainer.isConnected ? range.startContainer.parentElement.textContent : null;
      });
      assert.deepEqual({ counter: (await panel())?.counter, active: seen }, { counter, active });
    });
  }
});
