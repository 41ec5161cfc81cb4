// Find panel benchmark: how fast the first match is highlighted on a large page, next to the browser's own
// window.find on the same page, in one Chromium run.
//
// Run manually from the repository's root (needs `npm install` in tests/page-scripts once):
//   node bench/find-panel/run.mjs [--runs N] [--kib SIZE]
//
// The page holds about 1 MiB of generated text with a few thousand occurrences of a common word and a single
// occurrence of a rare word near its end (which makes the search walk the whole page). For each word it reports
// the median over the runs of:
//   - typed: from the last keystroke in the panel's input to the active highlight being registered, and to the
//     counter showing the final count; this includes the panel's 120 ms typing debounce, so it is also shown
//     with the debounce taken off;
//   - direct: toviFind.search() from the call to the active highlight and to its return (the final count);
//   - window.find: the browser's own find from the call to the first match selected, and to the last match
//     (the browser's find has no count, so the reference count walks every match one call at a time).
// Target: the first highlight within 100 ms of the search starting.
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const requireFromTests = createRequire(path.join(root, 'tests/page-scripts/package.json'));
let chromium;
try {
  ({ chromium } = requireFromTests('playwright-core'));
} catch (error) {
  console.error('playwright-core is missing: run `npm install` in tests/page-scripts first.');
  process.exit(1);
}

const args = process.argv.slice(2);
function option(name, fallback) {
  const at = args.indexOf(name);
  return at >= 0 && args[at + 1] ? Number(args[at + 1]) : fallback;
}
const RUNS = option('--runs', 7);
const TARGET_BYTES = option('--kib', 1024) * 1024;
const SEARCH_DEBOUNCE_MS = 120;
const COMMON_WORD = 'lantern';
const RARE_WORD = 'quokkaphile';

// A deterministic page: paragraphs of filler words, some in inline markup, with the common word at about
// one word in 50 and the rare word once, near the end.
function generatePage() {
  const filler = ['river', 'stone', 'market', 'window', 'garden', 'paper', 'signal', 'orchard', 'copper',
    'harbour', 'meadow', 'thread', 'winter', 'candle', 'bridge', 'folder', 'silver', 'compass'];
  let seed = 12345;
  const random = () => {
    seed = (seed * 1103515245 + 12345) >>> 0;
    return seed / 2 ** 32;
  };
  const paragraphs = [];
  let bytes = 0;
  let common = 0;
  while (bytes < TARGET_BYTES) {
    const words = [];
    for (let i = 0; i < 60; i++) {
      let word = random() < 0.02 ? COMMON_WORD : filler[Math.floor(random() * filler.length)];
      if (word === COMMON_WORD) common++;
      if (random() < 0.05) word = `<b>${word}</b>`;
      words.push(word);
    }
    const text = words.join(' ');
    paragraphs.push(`<p>${text}.</p>`);
    bytes += text.length;
  }
  paragraphs.splice(paragraphs.length - 3, 0, `<p>A single ${RARE_WORD} lives here.</p>`);
  return { html: `<!doctype html><html><body>${paragraphs.join('\n')}</body></html>`, bytes, common };
}

// Records when the find panel registers its active highlight; installed before the find script.
const PROBE = `
window.__bench = { activeAt: 0, lastInputAt: 0 };
(function () {
  const registry = Object.getPrototypeOf(CSS.highlights);
  const set = registry.set;
  registry.set = function (name, value) {
    const result = set.call(this, name, value);
    if (name === 'tovi-find-active' && !window.__bench.activeAt) window.__bench.activeAt = performance.now();
    return result;
  };
  document.addEventListener('input', () => { window.__bench.lastInputAt = performance.now(); }, true);
})();
`;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function resetPanel(page) {
  return page.evaluate(() => {
    document.querySelector('#tovi-find-panel input').value = '';
    toviFind.search('');
    window.__bench.activeAt = 0;
  });
}

// The counter text the typed search must reach, e.g. "1000+".
async function expectedTotal(page, word) {
  const total = await page.evaluate((w) => {
    const state = toviFind.search(w);
    return `${state.matchCount}${state.truncated ? '+' : ''}`;
  }, word);
  await resetPanel(page);
  return total;
}

async function measureTyped(page, word) {
  await page.evaluate(() => toviFind.open());
  const total = await expectedTotal(page, word);
  await page.focus('#tovi-find-panel input');
  await page.keyboard.type(word);
  const result = await page.evaluate((expected) => new Promise((resolve, reject) => {
    // The counter changes in the same task as the highlight; an observer sees it at the end of that task.
    const counter = document.querySelector('[data-tovi-find-counter]');
    const finish = () => {
      observer.disconnect();
      clearTimeout(timeout);
      resolve({
        highlight: window.__bench.activeAt - window.__bench.lastInputAt,
        count: performance.now() - window.__bench.lastInputAt,
      });
    };
    const observer = new MutationObserver(() => {
      if (counter.textContent.endsWith(`/${expected}`) && window.__bench.activeAt) finish();
    });
    const timeout = setTimeout(() => reject(new Error('the typed search did not finish')), 5000);
    if (counter.textContent.endsWith(`/${expected}`) && window.__bench.activeAt) finish();
    else observer.observe(counter, { childList: true, characterData: true, subtree: true });
  }), total);
  await resetPanel(page);
  return result;
}

async function measureDirect(page, word) {
  return page.evaluate((w) => {
    toviFind.search('');
    window.__bench.activeAt = 0;
    const started = performance.now();
    const state = toviFind.search(w);
    const done = performance.now();
    return {
      highlight: window.__bench.activeAt - started,
      count: done - started,
      matchCount: `${state.matchCount}${state.truncated ? '+' : ''}`,
    };
  }, word);
}

async function measureWindowFind(page, word) {
  return page.evaluate((w) => {
    toviFind.close();
    const selection = getSelection();
    selection.removeAllRanges();
    window.scrollTo(0, 0);
    const started = performance.now();
    window.find(w, false, false, false);
    const first = performance.now() - started;
    let count = 1;
    while (window.find(w, false, false, false) && count < 100000) count++;
    const all = performance.now() - started;
    selection.removeAllRanges();
    return { highlight: first, count: all, matchCount: String(count) };
  }, word);
}

function format(ms) {
  return `${ms.toFixed(1).padStart(7)} ms`;
}

const page = generatePage();
const findScript = fs.readFileSync(path.join(root, 'page-scripts/find-panel.js'), 'utf8');
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [],
});
try {
  const tab = await browser.newPage({ viewport: { width: 1280, height: 900 } });
  await tab.route('http://bench.test/', (route) => route.fulfill({ contentType: 'text/html', body: page.html }));
  await tab.addInitScript('window.toviConfig = { enable_find: true };');
  await tab.addInitScript(PROBE);
  await tab.addInitScript(findScript);
  await tab.goto('http://bench.test/');
  await tab.evaluate(() => document.body.offsetHeight);

  const loadAverage = () => os.loadavg().map((value) => value.toFixed(2)).join(' ');
  console.log(`load average at start: ${loadAverage()}`);
  console.log(`page: ${(page.bytes / 1024).toFixed(0)} KiB of text, "${COMMON_WORD}" ${page.common} times, ` +
    `"${RARE_WORD}" once near the end; median of ${RUNS} runs`);
  for (const word of [COMMON_WORD, RARE_WORD]) {
    const typed = [];
    const direct = [];
    const native = [];
    for (let run = 0; run < RUNS; run++) {
      typed.push(await measureTyped(tab, word));
      direct.push(await measureDirect(tab, word));
      native.push(await measureWindowFind(tab, word));
    }
    const m = (list, key) => median(list.map((r) => r[key]));
    console.log(`\nquery "${word}" (find panel count ${direct[0].matchCount}, window.find count ${native[0].matchCount})`);
    console.log(`  typed, from last keystroke      first highlight ${format(m(typed, 'highlight'))}   final count ${format(m(typed, 'count'))}`);
    console.log(`  typed, debounce (${SEARCH_DEBOUNCE_MS} ms) taken off first highlight ${format(m(typed, 'highlight') - SEARCH_DEBOUNCE_MS)}   final count ${format(m(typed, 'count') - SEARCH_DEBOUNCE_MS)}`);
    console.log(`  toviFind.search()               first highlight ${format(m(direct, 'highlight'))}   final count ${format(m(direct, 'count'))}`);
    console.log(`  window.find (reference)         first match     ${format(m(native, 'highlight'))}   last match  ${format(m(native, 'count'))}`);
  }
  console.log(`\nload average at end: ${loadAverage()}`);
  console.log('target: first highlight within 100 ms of the search starting');
} finally {
  await browser.close();
}
