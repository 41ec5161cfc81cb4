// How much the injected page scripts add to DOMContentLoaded of a typical page (target: under 5 ms).
// Runs in one browser: the same page loaded alternately without and with the scripts, medians compared.
// Needs the page-script test dependencies: (cd tests/page-scripts && npm ci)
// Usage: node bench/page-scripts/dom-content-loaded.mjs [loads per variant, default 40]
import os from 'node:os';
import { startHarness } from '../../tests/page-scripts/harness/index.mjs';

const LOADS = Number(process.argv[2] ?? 40);
const TARGET_MS = 5;

// A typical application page: navigation, a list of cards with links and images, a form, some inline script.
function typicalPage() {
  const cards = Array.from({ length: 200 }, (_, i) => `
    <article class="card" data-id="${i}">
      <h3><a href="/item/${i}">Item ${i}</a></h3>
      <p>Description of item ${i} with <em>some</em> inline <strong>markup</strong> and a
         <a href="https://example.org/ref/${i}">reference</a>.</p>
      <button type="button">Open</button>
    </article>`).join('');
  return `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Typical page</title>
<style>body{font:14px sans-serif;margin:0}.card{padding:8px;border-bottom:1px solid #ddd}nav a{margin:0 6px}</style>
<script>window.appState = { ready: false }; document.addEventListener('DOMContentLoaded', () => { window.appState.ready = true; });</script>
</head><body>
<nav>${Array.from({ length: 20 }, (_, i) => `<a href="/section/${i}">Section ${i}</a>`).join('')}</nav>
<main>${cards}</main>
<form><input name="q" placeholder="Search"><textarea name="note"></textarea><button>Send</button></form>
</body></html>`;
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

// Marks taken around the injected scripts (the fake shell stands in for the shell's own object and
// runs in both variants, so it is not counted).
const MARK_BEFORE = 'window.__benchScriptsStart = performance.now();';
const MARK_AFTER = 'window.__benchScriptsEnd = performance.now();';

async function measure(page) {
  return page.evaluate(() => {
    const entry = performance.getEntriesByType('navigation')[0];
    return {
      domContentLoaded: entry.domContentLoadedEventEnd - entry.startTime,
      handlers: entry.domContentLoadedEventEnd - entry.domContentLoadedEventStart,
      scripts: window.__benchScriptsEnd - window.__benchScriptsStart,
    };
  });
}

const h = await startHarness();
try {
  h.site.page('/typical.html', typicalPage());
  const marks = { before: [MARK_BEFORE], after: [MARK_AFTER] };
  const variants = {
    'without scripts': await h.open('/typical.html', { ...marks, pageScripts: false }),
    'with scripts': await h.open('/typical.html', marks),
    'with scripts and find panel': await h.open('/typical.html', { ...marks, config: { enable_find: true } }),
  };
  const samples = Object.fromEntries(Object.keys(variants).map((name) => [name, []]));
  // Warm up each variant once, then alternate so that drift in the machine affects all alike.
  for (const tab of Object.values(variants)) await tab.page.reload({ waitUntil: 'load' });
  for (let i = 0; i < LOADS; i++) {
    for (const [name, tab] of Object.entries(variants)) {
      await tab.page.reload({ waitUntil: 'load' });
      samples[name].push(await measure(tab.page));
    }
  }
  // Added time = evaluating the scripts at document start + their DOMContentLoaded listeners. The
  // whole DOMContentLoaded time is printed too; it carries the noise of the machine's load.
  const stat = (name, key) => median(samples[name].map((sample) => sample[key]));
  const baseHandlers = stat('without scripts', 'handlers');
  const baseDcl = stat('without scripts', 'domContentLoaded');
  console.log(`DOMContentLoaded of a typical page, medians of ${LOADS} loads each (Chromium ${h.browser.version()}, load average ${os.loadavg()[0].toFixed(1)}):`);
  console.log(`  ${'variant'.padEnd(30)} ${'DOMContentLoaded'.padStart(16)} ${'scripts'.padStart(9)} ${'listeners'.padStart(10)} ${'added'.padStart(9)}`);
  let addedDefault = 0;
  for (const name of Object.keys(samples)) {
    const added = name === 'without scripts' ? 0 : stat(name, 'scripts') + stat(name, 'handlers') - baseHandlers;
    if (name === 'with scripts') addedDefault = added;
    console.log(`  ${name.padEnd(30)} ${stat(name, 'domContentLoaded').toFixed(2).padStart(13)} ms ${
      (name === 'without scripts' ? '-' : stat(name, 'scripts').toFixed(2)).padStart(6)} ms ${
      stat(name, 'handlers').toFixed(2).padStart(7)} ms ${added.toFixed(2).padStart(6)} ms` +
      (name === 'without scripts' ? '' : `   (whole DOMContentLoaded ${(stat(name, 'domContentLoaded') - baseDcl).toFixed(2)} ms later)`));
  }
  console.log(addedDefault < TARGET_MS ? `OK: the scripts add ${addedDefault.toFixed(2)} ms, under ${TARGET_MS} ms`
    : `OVER TARGET: the scripts add ${addedDefault.toFixed(2)} ms, target ${TARGET_MS} ms`);
  for (const tab of Object.values(variants)) await tab.close();
} finally {
  await h.close();
}
