// The page's own global names against the injected scripts in the real program: the scripts run
// as top-level user scripts in the page's world, so every name they left in the global scope was
// one a page could collide with or take over.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, STEP } from './harness/app.mjs';
import { chord, Key } from './harness/webdriver.mjs';

let app;
before(async () => {
  app = await startApp();
});
after(() => app?.close());

// Names that were the scripts' own tables, state and helpers, declared by a page of its own. Each
// declaration is a script of its own: a clash would be a SyntaxError that stops only that one.
const PAGE = `<!doctype html><body><p>page with names of its own</p>
<script>window.pageRan = [];</script>
<script>let ZOOM_STORAGE_KEY = 'mine'; pageRan.push('ZOOM_STORAGE_KEY');</script>
<script>const shortcuts = {}; pageRan.push('shortcuts');</script>
<script>let DRAG_STRIP_ID = 'mine'; pageRan.push('DRAG_STRIP_ID');</script>
<script>let NON_TEXT_INPUT_TYPES = []; pageRan.push('NON_TEXT_INPUT_TYPES');</script>
<script>class MULTI_PART_PUBLIC_SUFFIXES {} pageRan.push('MULTI_PART_PUBLIC_SUFFIXES');</script>
<script>let clipboardPasteFallbackTarget = 1; pageRan.push('clipboardPasteFallbackTarget');</script>
<script>let zoomOut = 'mine'; pageRan.push('zoomOut');</script>
<script>
  window.taken = [];
  function zoomIn() { taken.push('zoomIn'); }
  function setZoom() { taken.push('setZoom'); }
  function handleShortcut() { taken.push('handleShortcut'); }
  function handleWebShortcut() { taken.push('handleWebShortcut'); }
  function toviShellInvoke() { taken.push('toviShellInvoke'); }
  function setupToviDocument() { taken.push('setupToviDocument'); }
  pageRan.push('functions');
</script></body>`;

test('a page may declare the names the scripts use; its own scripts run and take nothing over', STEP, async () => {
  app.site.page('/own-names.html', PAGE);
  const driver = await app.open('/index.html');
  await driver.execute(() => localStorage.clear());
  await app.open('/own-names.html');
  assert.deepEqual(await driver.execute(() => window.pageRan), ['ZOOM_STORAGE_KEY', 'shortcuts', 'DRAG_STRIP_ID',
    'NON_TEXT_INPUT_TYPES', 'MULTI_PART_PUBLIC_SUFFIXES', 'clipboardPasteFallbackTarget', 'zoomOut', 'functions']);

  const width = () => driver.execute(() => window.innerWidth);
  const full = await width();
  await driver.perform(chord(Key.CONTROL, '='));
  await app.waitUntil('zoom 110%', async () => Math.abs((await width()) - full / 1.1) <= 1);
  assert.equal(await driver.execute(() => localStorage.getItem('htmlZoom')), '110%');
  await driver.perform(chord(Key.CONTROL, '0'));
  await app.waitUntil('zoom 100%', async () => (await width()) === full);
  assert.deepEqual(await driver.execute(() => window.taken), []);
});
