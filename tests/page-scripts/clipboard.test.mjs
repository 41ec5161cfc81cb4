// Main page script: clipboard shortcuts and the text-only paste fallback.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, PER_TEST } from './harness/index.mjs';

let h;
before(async () => {
  h = await startHarness();
});
after(() => h?.close());

// Records, when a key is released, whether its press ended with its default prevented (every listener
// of the press has run by then).
const RECORD_PREVENTED = `document.addEventListener('keydown', (e) => { window.__press = e; });
document.addEventListener('keyup', (e) => {
  const press = window.__press;
  if (press && press.key === e.key && press.ctrlKey && press.key.length === 1) {
    (window.__prevented ??= []).push(press.key + ':' + press.defaultPrevented);
  }
});`;

// Stands in for a web view whose own paste does not happen: the page never sees a paste event.
const SWALLOW_PASTE = `window.addEventListener('paste', (e) => { e.preventDefault(); e.stopImmediatePropagation(); }, true);`;

const prevented = (tab) => tab.page.evaluate(() => (window.__prevented ?? []).splice(0));
const clipboardText = (tab) => tab.page.evaluate(() => navigator.clipboard.readText());
const writeClipboard = (tab, text) => tab.page.evaluate((t) => navigator.clipboard.writeText(t), text);

test('Ctrl+C, Ctrl+X and Ctrl+A in editable fields and selections', PER_TEST, async () => {
  const tab = await h.open('/index.html', { before: [RECORD_PREVENTED] });
  try {
    await tab.page.fill('#input', 'copy me');
    await tab.page.focus('#input');
    await tab.page.keyboard.press('Control+KeyA');
    await tab.page.keyboard.press('Control+KeyC');
    assert.equal(await clipboardText(tab), 'copy me');

    await tab.page.fill('#textarea', 'cut me');
    await tab.page.focus('#textarea');
    await tab.page.keyboard.press('Control+KeyA');
    await tab.page.keyboard.press('Control+KeyX');
    assert.equal(await clipboardText(tab), 'cut me');
    assert.equal(await tab.page.inputValue('#textarea'), '');

    await tab.page.focus('#editable');
    await tab.page.keyboard.press('Control+KeyA');
    assert.equal(await tab.page.evaluate(() => window.getSelection().toString()), 'editable');
    assert.deepEqual(await prevented(tab), ['a:true', 'c:true', 'a:true', 'x:true', 'a:true']);

    // Outside fields: Ctrl+C copies a selection, and is left alone without one; Ctrl+X and Ctrl+A are left alone.
    await tab.page.evaluate(() => {
      document.activeElement.blur();
      window.getSelection().selectAllChildren(document.getElementById('text'));
    });
    await tab.page.keyboard.press('Control+KeyC');
    assert.equal(await clipboardText(tab), 'Some plain text to select and copy.');
    await tab.page.evaluate(() => window.getSelection().removeAllRanges());
    await writeClipboard(tab, 'unchanged');
    await tab.page.keyboard.press('Control+KeyC');
    await tab.page.keyboard.press('Control+KeyX');
    assert.equal(await clipboardText(tab), 'unchanged');
    assert.deepEqual(await prevented(tab), ['c:true', 'c:false', 'x:false']);
  } finally {
    await tab.close();
  }
});

test('paste fallback inserts the clipboard text once when the web view pastes nothing', PER_TEST, async () => {
  const tab = await h.open('/index.html', { before: [SWALLOW_PASTE] });
  try {
    await writeClipboard(tab, 'pasted');
    const fields = ['#input', '#textarea', '#editable'];
    for (const field of fields) {
      await tab.page.focus(field);
      await tab.page.keyboard.press('Control+KeyV');
    }
    await tab.page.waitForFunction(() => document.getElementById('editable').textContent.includes('pasted'));
    assert.deepEqual(
      await tab.page.evaluate(() => [input.value, textarea.value, editable.textContent]),
      ['pasted', 'pasted', 'pastededitable'], // the caret starts at the beginning of the editable element
    );
    // A plain "v" later pastes nothing more.
    await tab.page.focus('#input');
    await tab.page.keyboard.press('KeyV');
    assert.equal(await tab.page.inputValue('#input'), 'pastedv');
  } finally {
    await tab.close();
  }
});

test('paste fallback stays quiet when the web view pasted itself, or the press does not qualify', PER_TEST, async () => {
  const normal = await h.open('/index.html');
  try {
    await writeClipboard(normal, 'once');
    await normal.page.focus('#input');
    await normal.page.keyboard.press('Control+KeyV');
    await normal.page.evaluate(() => new Promise((r) => setTimeout(r, 50)));
    assert.equal(await normal.page.inputValue('#input'), 'once');
  } finally {
    await normal.close();
  }

  const tab = await h.open('/index.html', { before: [SWALLOW_PASTE] });
  try {
    await writeClipboard(tab, 'X');
    const cases = [
      // [focused field, keys]
      ['#readonly', 'Control+KeyV'],
      ['#checkbox', 'Control+KeyV'],
      ['#file', 'Control+KeyV'],
      ['#input', 'Control+Shift+KeyV'],
      ['#input', 'Control+Alt+KeyV'],
    ];
    for (const [field, keys] of cases) {
      await tab.page.focus(field);
      await tab.page.keyboard.press(keys);
    }
    // Focus moved between press and release.
    await tab.page.focus('#input');
    await tab.page.keyboard.down('Control');
    await tab.page.keyboard.down('KeyV');
    await tab.page.focus('#textarea');
    await tab.page.keyboard.up('KeyV');
    await tab.page.keyboard.up('Control');
    await tab.page.evaluate(() => new Promise((r) => setTimeout(r, 50)));
    assert.deepEqual(
      await tab.page.evaluate(() => [readonly.value, input.value, textarea.value]),
      ['fixed', '', ''],
    );
  } finally {
    await tab.close();
  }
});

test('paste fallback expires 5 s after the press', PER_TEST, async () => {
  const tab = await h.open('/index.html', { before: [SWALLOW_PASTE], goto: false });
  try {
    const start = new Date('2026-01-01T00:00:00Z').getTime();
    await tab.page.clock.install({ time: start });
    await tab.page.clock.pauseAt(start + 1000);
    await tab.page.goto(h.site.url('/index.html'));
    await writeClipboard(tab, 'late');
    for (const [field, wait] of [['#input', 5001], ['#textarea', 5000]]) {
      await tab.page.focus(field);
      await tab.page.keyboard.down('Control');
      await tab.page.keyboard.down('KeyV');
      await tab.page.clock.runFor(wait);
      await tab.page.keyboard.up('KeyV');
      await tab.page.keyboard.up('Control');
    }
    await tab.page.waitForFunction(() => textarea.value === 'late');
    assert.equal(await tab.page.inputValue('#input'), '');
  } finally {
    await tab.close();
  }
});
