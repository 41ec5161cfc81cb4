// The find panel: what is matched, the counter and status, stepping and the panel's keys, re-searching when
// the page changes, the mark-element fall-back, and the inert form when the window has find switched off.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { startHarness, PAGE_SCRIPTS_DIR, PER_TEST } from './harness/index.mjs';

const FIND_SCRIPT = readFileSync(path.join(PAGE_SCRIPTS_DIR, 'find-panel.js'), 'utf8');
const FIND = { config: { enable_find: true } };

// Every word that must never be found sits in a place the panel skips.
const FIXTURE = `<!doctype html><html><head><meta charset="utf-8"><title>find</title></head><body>
<p id="a">Alpha beta GAMMA alpha.</p>
<p id="b">aaa</p>
<p id="c">half<b>way</b> there</p>
<p id="d" style="display:none">cssonly</p>
<p id="e">\u0130\u0130 omega</p>
<div hidden>hiddenword</div>
<div aria-hidden="true"><span>ariaword</span></div>
<input value="inputword"><textarea>areaword</textarea><select><option>optionword</option></select>
<div contenteditable="true">editword <span>editinner</span></div>
<div contenteditable="false">plainedit</div>
<script>var scriptword;</script><style>.styleword{}</style><noscript>noscriptword</noscript>
<div id="spacer" style="height:6000px"></div>
<p id="far">alpha at the far end of the page</p>
</body></html>`;

let h;
before(async () => {
  h = await startHarness();
  h.site.page('/find.html', FIXTURE);
});
after(() => h?.close());

// Snapshot plus what the user sees: counter, status, and the highlighted ranges (custom highlights or marks).
function view(page) {
  return page.evaluate(() => {
    const text = (sel) => document.querySelector(sel)?.textContent ?? null;
    const ranges = (name) => (CSS.highlights?.get(name) ? [...CSS.highlights.get(name)].map((r) => r.toString()) : []);
    return {
      state: toviFind.getState(),
      counter: text('[data-tovi-find-counter]'),
      status: text('[data-tovi-find-status]'),
      matched: ranges('tovi-find-match'),
      active: ranges('tovi-find-active'),
      visible: document.getElementById('tovi-find-panel')?.getAttribute('data-visible') ?? null,
    };
  });
}

function waitForCounter(page, expected) {
  return page.waitForFunction(
    (want) => document.querySelector('[data-tovi-find-counter]')?.textContent === want, expected, { timeout: 3000 });
}

test('matches: case-insensitive, no overlaps, skipped parts of the page, counter and status', PER_TEST, async () => {
  const tab = await h.open('/find.html', FIND);
  try {
    await tab.page.evaluate(() => toviFind.open());
    const cases = [
      { query: 'ALPHA', matched: ['Alpha', 'alpha', 'alpha'], counter: '1/3', status: '' },
      { query: 'gamma', matched: ['GAMMA'], counter: '1/1', status: '' },
      { query: 'aa', matched: ['aa'], counter: '1/1', status: '' }, // "aaa" holds one, not two
      { query: 'alpha ', matched: ['Alpha ', 'alpha '], counter: '1/2', status: '' }, // white space counts
      { query: 'cssonly', matched: ['cssonly'], counter: '1/1', status: '' }, // hidden only by CSS
      { query: 'omega', matched: ['omega'], counter: '1/1', status: '' }, // after text that grows when lower-cased
      { query: 'halfway', matched: [], counter: '0/0', status: 'No results' }, // split by markup
      { query: 'zebra', matched: [], counter: '0/0', status: 'No results' },
      { query: 'results', matched: [], counter: '0/0', status: 'No results' }, // the panel's own status text
      ...['hiddenword', 'ariaword', 'inputword', 'areaword', 'optionword', 'editword', 'editinner', 'scriptword',
        'styleword', 'noscriptword'].map((query) => ({ query, matched: [], counter: '0/0', status: 'No results' })),
      { query: 'plainedit', matched: ['plainedit'], counter: '1/1', status: '' },
      { query: '', matched: [], counter: '0/0', status: '' },
    ];
    for (const c of cases) {
      const snapshot = await tab.page.evaluate((q) => toviFind.search(q), c.query);
      const seen = await view(tab.page);
      assert.deepEqual(
        { count: snapshot.matchCount, active: snapshot.activeIndex, matched: seen.matched, counter: seen.counter, status: seen.status },
        { count: c.matched.length, active: c.matched.length ? 0 : -1, matched: c.matched, counter: c.counter, status: c.status },
        `query ${JSON.stringify(c.query)}`);
      assert.deepEqual(seen.active, c.matched.slice(0, 1), `active highlight for ${JSON.stringify(c.query)}`);
    }
    assert.deepEqual(tab.errors, []);
  } finally {
    await tab.close();
  }
});

test('a search stops at 1000 matches and the counter says so', PER_TEST, async () => {
  const tab = await h.open('/find.html', FIND);
  try {
    await tab.page.evaluate(() => toviFind.open());
    for (const [occurrences, counter, truncated] of [[1500, '1/1000+', true], [1000, '1/1000+', true], [999, '1/999', false]]) {
      await tab.page.evaluate((n) => {
        document.getElementById('many')?.remove();
        const p = document.createElement('p');
        p.id = 'many';
        p.textContent = 'kiwi '.repeat(n);
        document.body.append(p);
      }, occurrences);
      const state = await tab.page.evaluate(() => toviFind.search('kiwi'));
      assert.deepEqual({ count: state.matchCount, truncated: state.truncated }, { count: Math.min(occurrences, 1000), truncated },
        `${occurrences} occurrences`);
      assert.equal((await view(tab.page)).counter, counter);
    }
  } finally {
    await tab.close();
  }
});

test('panel keys: Ctrl+F, typing, Enter, Shift+Enter, Escape, Ctrl+G and Ctrl+Shift+G', PER_TEST, async () => {
  const tab = await h.open('/find.html', FIND);
  const { page } = tab;
  try {
    await page.evaluate(() => {
      window.pageKeys = [];
      document.addEventListener('keydown', (e) => {
        if ((e.ctrlKey && e.key !== 'Control' && e.key !== 'Shift' && e.key !== 'Alt') || e.key === 'Enter' || e.key === 'Escape') {
          window.pageKeys.push(e.key);
        }
      });
    });
    await page.keyboard.press('Control+f');
    await page.waitForFunction(() => document.activeElement?.closest('#tovi-find-panel'));
    await page.keyboard.type('alpha');
    await waitForCounter(page, '1/3');
    assert.deepEqual((await view(page)).visible, 'true');

    for (const [key, counter] of [['Enter', '2/3'], ['Enter', '3/3'], ['Enter', '1/3'], ['Shift+Enter', '3/3'], ['Control+g', '1/3'], ['Control+Shift+G', '3/3']]) {
      await page.keyboard.press(key);
      assert.equal((await view(page)).counter, counter, `after ${key}`);
    }
    // The last match is 6000px down the page: stepping to it scrolled it into view.
    assert.ok(await page.evaluate(() => {
      const r = document.getElementById('far').getBoundingClientRect();
      return r.top >= 0 && r.bottom <= innerHeight;
    }), 'active match scrolled into view');

    await page.keyboard.press('Escape');
    let seen = await view(page);
    assert.deepEqual({ visible: seen.visible, isOpen: seen.state.isOpen, count: seen.state.matchCount, matched: seen.matched, query: seen.state.query },
      { visible: null, isOpen: false, count: 0, matched: [], query: 'alpha' });

    // Closed: Ctrl+G has nothing to step through; matches from toviFind.search can be stepped.
    await page.keyboard.press('Control+g');
    assert.equal((await view(page)).state.activeIndex, -1);
    await page.evaluate(() => toviFind.search('alpha'));
    await page.keyboard.press('Control+g');
    assert.deepEqual((await view(page)).active, ['alpha']);
    assert.equal((await view(page)).state.activeIndex, 1);

    // Opening again selects the kept text and searches it anew.
    await page.evaluate(() => toviFind.close());
    await page.keyboard.press('Control+f');
    await page.waitForFunction(() => {
      const input = document.querySelector('#tovi-find-panel input');
      return document.activeElement === input && input.selectionStart === 0 && input.selectionEnd === 5;
    });
    assert.equal((await view(page)).counter, '1/3');

    // The find keys reached the page first (it may take them); the panel's own Enter and Escape did not.
    assert.deepEqual(await page.evaluate(() => window.pageKeys.splice(0)), ['f', 'g', 'G', 'g', 'g', 'f']);
    await page.keyboard.press('Escape');
    await page.locator('#a').click();
    for (const key of ['Control+Shift+F', 'Control+Alt+f', 'Escape']) await page.keyboard.press(key);
    assert.deepEqual(await page.evaluate(() => window.pageKeys), ['F', 'f', 'Escape']);
    seen = await view(page);
    assert.equal(seen.visible, null, 'Escape outside the panel leaves it closed');
  } finally {
    await tab.close();
  }
});

test('Enter with text in the input before any search searches at once, then steps', PER_TEST, async () => {
  const tab = await h.open('/find.html', FIND);
  try {
    await tab.page.evaluate(() => toviFind.open());
    await tab.page.evaluate(() => {
      document.querySelector('#tovi-find-panel input').value = 'alpha'; // no input event: no search scheduled
    });
    await tab.page.focus('#tovi-find-panel input');
    await tab.page.keyboard.press('Enter');
    assert.equal((await view(tab.page)).counter, '2/3');
  } finally {
    await tab.close();
  }
});

test('shortcut decision by keys and user agent', PER_TEST, async () => {
  const mac = await h.open('/find.html', {
    ...FIND,
    context: { userAgent: 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120 Safari/537.36' },
  });
  const other = await h.open('/find.html', FIND);
  try {
    const events = [
      [{ key: 'f', ctrlKey: true }, 'open'],
      [{ key: 'F', ctrlKey: true }, 'open'], // Caps Lock
      [{ key: 'F', ctrlKey: true, shiftKey: true }, ''],
      [{ key: 'g', ctrlKey: true }, 'next'],
      [{ key: 'G', ctrlKey: true, shiftKey: true }, 'previous'],
      [{ key: 'f', ctrlKey: true, altKey: true }, ''],
      [{ key: 'f', ctrlKey: true, metaKey: true }, ''],
      [{ key: 'f', metaKey: true }, ''],
      [{ key: 'f' }, ''],
      [{ key: 'h', ctrlKey: true }, ''],
    ];
    const decide = (tab) => tab.page.evaluate((list) => list.map(([e]) => toviFind.getFindShortcutAction(e)), events);
    assert.deepEqual(await decide(other), events.map(([, action]) => action));
    assert.deepEqual(await decide(mac), events.map(() => ''));

    await mac.page.keyboard.press('Control+f');
    assert.equal(await mac.page.evaluate(() => document.getElementById('tovi-find-panel')), null);
  } finally {
    await mac.close();
    await other.close();
  }
});

test('the counter follows page changes while open, and only then', PER_TEST, async () => {
  const tab = await h.open('/find.html', FIND);
  const { page } = tab;
  const addAlpha = () => page.evaluate(() => document.getElementById('b').append(' alpha'));
  try {
    await page.evaluate(() => toviFind.open());
    await page.evaluate(() => toviFind.search('alpha'));
    await addAlpha();
    await waitForCounter(page, '1/4');

    // The panel's own counter changes must not set off a search that would reset the active match.
    await page.evaluate(() => toviFind.next());
    await page.waitForTimeout(300);
    assert.equal((await view(page)).counter, '2/4');

    await page.evaluate(() => { document.getElementById('a').firstChild.data = 'no more'; });
    await waitForCounter(page, '1/2');

    await page.evaluate(() => toviFind.close());
    await addAlpha();
    await page.waitForTimeout(300);
    assert.equal((await view(page)).state.matchCount, 0, 'closed panel does not watch the page');
  } finally {
    await tab.close();
  }
});

test('without custom highlights, matches are wrapped in mark elements and unwrapped on close', PER_TEST, async () => {
  const tab = await h.open('/find.html', { ...FIND, before: ['delete window.Highlight;'] });
  const { page } = tab;
  const marks = () => page.evaluate(() => [...document.querySelectorAll('mark[data-tovi-find]')]
    .map((m) => (m.hasAttribute('data-tovi-find-active') ? `*${m.textContent}` : m.textContent)));
  try {
    const original = await page.evaluate(() => ({ html: document.getElementById('a').innerHTML, nodes: document.getElementById('a').childNodes.length }));
    await page.evaluate(() => toviFind.open());
    await page.evaluate(() => toviFind.search('alpha'));
    assert.deepEqual(await marks(), ['*Alpha', 'alpha', 'alpha']);
    assert.equal(await page.evaluate(() => document.getElementById('a').textContent), 'Alpha beta GAMMA alpha.');
    await page.evaluate(() => toviFind.previous());
    assert.deepEqual(await marks(), ['Alpha', 'alpha', '*alpha']);
    assert.equal((await view(page)).counter, '3/3');

    await page.evaluate(() => toviFind.close());
    assert.deepEqual(await marks(), []);
    assert.deepEqual(await page.evaluate(() => ({ html: document.getElementById('a').innerHTML, nodes: document.getElementById('a').childNodes.length })), original);
  } finally {
    await tab.close();
  }
});

test('panel stylesheet: one copy, applied also under a strict style policy', PER_TEST, async () => {
  for (const target of ['/find.html', '/csp.html']) {
    const tab = await h.open(target, FIND);
    try {
      const seen = await tab.page.evaluate(() => {
        toviFind.open();
        toviFind.close();
        toviFind.open();
        const panel = document.getElementById('tovi-find-panel');
        const style = getComputedStyle(panel);
        return {
          panels: document.querySelectorAll('#tovi-find-panel').length,
          styles: document.querySelectorAll('#tovi-find-style').length,
          position: style.position,
          display: style.display,
          zIndex: style.zIndex,
        };
      });
      // Under the strict policy the stylesheet may live in an adopted sheet instead of an element.
      assert.ok(seen.styles <= 1, `${target}: ${seen.styles} style elements`);
      assert.deepEqual({ panels: seen.panels, position: seen.position, display: seen.display, zIndex: seen.zIndex },
        { panels: 1, position: 'fixed', display: 'flex', zIndex: '2147483647' }, target);
    } finally {
      await tab.close();
    }
  }
});

test('switched off or loaded twice', PER_TEST, async () => {
  const off = await h.open('/find.html', { config: { enable_find: 'true' } }); // not exactly true
  const twice = await h.open('/find.html', FIND);
  try {
    await off.page.evaluate(() => {
      window.pageKeys = [];
      document.addEventListener('keydown', (e) => window.pageKeys.push(e.key));
    });
    const state = await off.page.evaluate(() => toviFind.open());
    assert.deepEqual(state, { enabled: false, isOpen: false, query: '', matchCount: 0, activeIndex: -1, truncated: false });
    await off.page.keyboard.press('Control+f');
    assert.deepEqual(await off.page.evaluate(() => [document.getElementById('tovi-find-panel'), document.getElementById('tovi-find-style'), window.pageKeys.at(-1)]),
      [null, null, 'f']);

    const same = await twice.page.evaluate((script) => {
      const first = window.toviFind;
      (0, eval)(script);
      return window.toviFind === first;
    }, FIND_SCRIPT);
    assert.equal(same, true);
    await twice.page.evaluate(() => toviFind.search('alpha'));
    await twice.page.keyboard.press('Control+g');
    assert.equal(await twice.page.evaluate(() => toviFind.getState().activeIndex), 1, 'one shortcut listener, one step');
  } finally {
    await off.close();
    await twice.close();
  }
});
