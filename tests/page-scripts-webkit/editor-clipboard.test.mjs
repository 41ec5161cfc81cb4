// Clipboard keys in pages that handle them themselves, as code editors and terminals do, pressed as real
// X keys with another X program owning the clipboard: an editor's copy and cut of the whole line when
// nothing is selected, a terminal's own Ctrl+C, Ctrl+X and Ctrl+V, keys a page takes without touching the
// field, and Ctrl+A in a real code editor.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { startApp, STEP } from './harness/app.mjs';

const require = createRequire(import.meta.url);

const EDITOR_PAGE = `<!doctype html><html lang="en"><body>
<textarea id="code" rows="4" cols="30"></textarea>
<div id="lines" contenteditable="true" style="min-height: 4em"></div>
<textarea id="terminal" rows="2" cols="30"></textarea>
<input id="own-paste">
<textarea id="taken" rows="2" cols="30"></textarea>
<script>
  // A code editor's copy and cut: with nothing selected they take the whole line, as CodeMirror and
  // Monaco do. The script's own command fires no such event without a selection; the engine's key does.
  function lineOfTextArea(field) {
    const value = field.value;
    const start = value.lastIndexOf('\\n', field.selectionStart - 1) + 1;
    const end = value.indexOf('\\n', field.selectionStart);
    return { start, end: end === -1 ? value.length : end + 1 };
  }
  function copyOrCutLine(event) {
    const selection = getSelection();
    if (event.target === code ? code.selectionStart !== code.selectionEnd : !selection.isCollapsed) return;
    event.preventDefault();
    if (event.target === code) {
      const { start, end } = lineOfTextArea(code);
      event.clipboardData.setData('text/plain', code.value.slice(start, end));
      if (event.type === 'cut') code.setRangeText('', start, end, 'start');
      return;
    }
    let line = selection.anchorNode;
    while (line.parentNode !== lines) line = line.parentNode;
    event.clipboardData.setData('text/plain', line.textContent + '\\n');
    if (event.type === 'cut') line.remove();
  }
  for (const editor of [code, lines]) {
    editor.addEventListener('copy', copyOrCutLine);
    editor.addEventListener('cut', copyOrCutLine);
  }

  // A terminal: Ctrl+C, Ctrl+X and Ctrl+V go to the program in it as control characters.
  terminal.addEventListener('keydown', (event) => {
    if (!event.ctrlKey || !['c', 'x', 'v'].includes(event.key)) return;
    event.preventDefault();
    terminal.value += '^' + event.key.toUpperCase();
  });
  // A grid's cell editor: Ctrl+A, Ctrl+C and Ctrl+X act on the grid's cells, and the field's own value and
  // selection stay as they are.
  window.takenKeys = [];
  taken.addEventListener('keydown', (event) => {
    if (!event.ctrlKey || !['a', 'c', 'x'].includes(event.key)) return;
    event.preventDefault();
    takenKeys.push(event.key);
  });
  // A field that carries out Ctrl+V itself, from the asynchronous clipboard.
  document.getElementById('own-paste').addEventListener('keydown', (event) => {
    if (!event.ctrlKey || event.key !== 'v') return;
    event.preventDefault();
    const field = event.target;
    navigator.clipboard.readText().then((text) => field.setRangeText(text, field.selectionStart, field.selectionEnd, 'end'));
  });
</script></body></html>`;

let app;
before(async () => {
  app = await startApp();
  app.site.page('/editor.html', EDITOR_PAGE);
});
after(() => app?.close());

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Each field filled, and the caret or selection for the case put in place (run in the page).
function prepare(selector, where) {
  const field = document.querySelector(selector);
  document.getElementById('code').value = 'first line\nsecond line\nthird line';
  document.getElementById('lines').innerHTML = '<div>first line</div><div>second line</div><div>third line</div>';
  document.getElementById('terminal').value = 'selected text';
  document.getElementById('own-paste').value = '';
  document.getElementById('taken').value = 'first line\nsecond line';
  window.takenKeys = [];
  field.focus();
  if (field === document.getElementById('lines')) {
    getSelection().collapse(field.children[1].firstChild, where);
  } else if (where === 'all') {
    field.select();
  } else if (where === 'word') {
    const at = field.value.indexOf('second');
    field.setSelectionRange(at, at + 'second'.length);
  } else {
    const at = where === 'end' ? field.value.length : field.value.indexOf('second') + where;
    field.setSelectionRange(at, at);
  }
}

function content(selector) {
  const field = document.querySelector(selector);
  return 'value' in field ? field.value : [...field.children].map((line) => line.textContent).join('|');
}

/**
 * Presses `keys` (xdotool names) in the field `selector` with the caret at `where`; gives what the field
 * and the clipboard then hold: the `expected` ones, or after a while what there is.
 */
async function pressIn(selector, where, keys, expected) {
  await app.xClick(selector);
  await app.driver.execute(`(${prepare})(arguments[0], arguments[1])`, selector, where);
  await app.xdotool(selector, ['key', keys]);
  const seen = async () => ({
    content: await app.driver.execute(`return (${content})(arguments[0])`, selector),
    ...('clipboard' in expected ? { clipboard: await app.clipboardText() } : {}),
  });
  const deadline = Date.now() + 3000;
  while (Date.now() < deadline && !isDeepEqual(await seen(), expected)) await sleep(50);
  await sleep(300); // and nothing more happens
  return seen();
}

function isDeepEqual(a, b) {
  try {
    assert.deepEqual(a, b);
    return true;
  } catch {
    return false;
  }
}

// What the page reads from the clipboard (text/plain) is also offered as UTF-8 text by X programs.
const TEXT = 'text/plain;charset=utf-8';

test('editors copy and cut the whole line when nothing is selected; a terminal keeps its own keys', STEP, async (t) => {
  await app.open('/editor.html');
  const cases = [
    // [name, field, caret (offset in "second line", 'end' or 'all'), keys, clipboard, field after]
    ['Ctrl+C in a text area', '#code', 3, 'ctrl+c', 'second line\n', 'first line\nsecond line\nthird line'],
    ['Ctrl+X in a text area', '#code', 3, 'ctrl+x', 'second line\n', 'first line\nthird line'],
    ['Ctrl+C in an editable element', '#lines', 3, 'ctrl+c', 'second line\n', 'first line|second line|third line'],
    ['Ctrl+X in an editable element', '#lines', 3, 'ctrl+x', 'second line\n', 'first line|third line'],
    ['Ctrl+C the terminal takes, text selected', '#terminal', 'all', 'ctrl+c', 'KEEPME', 'selected text^C'],
    ['Ctrl+X the terminal takes, text selected', '#terminal', 'all', 'ctrl+x', 'KEEPME', 'selected text^X'],
  ];
  for (const [name, field, where, keys, clipboard, after] of cases) {
    await t.test(name, async () => {
      const stop = await app.ownClipboard('KEEPME', TEXT);
      try {
        await app.waitUntil('the page to read KEEPME', async () => (await app.clipboardText()) === 'KEEPME');
        assert.deepEqual(await pressIn(field, where, keys, { content: after, clipboard }), { content: after, clipboard });
      } finally {
        stop();
      }
    });
  }
});

test('a page that carries out Ctrl+V itself gets no second paste', STEP, async (t) => {
  await app.open('/editor.html');
  const cases = [
    // [name, field, caret, the one target the clipboard's owner offers, what the field holds after Ctrl+V]
    ['a terminal, which gets ^V alone', '#terminal', 'end', 'UTF8_STRING', 'selected text^V'],
    ['a field that reads the clipboard itself', '#own-paste', 'end', TEXT, 'from an X program'],
  ];
  for (const [name, field, where, target, after] of cases) {
    await t.test(name, async () => {
      const stop = await app.ownClipboard('from an X program', target);
      try {
        assert.deepEqual(await pressIn(field, where, 'ctrl+v', { content: after }), { content: after });
      } finally {
        stop();
      }
    });
  }
});

test('a key the page takes leaves the field, its selection and the clipboard as the page leaves them', STEP, async (t) => {
  await app.open('/editor.html');
  const selection = () => app.driver.execute(() => {
    const field = document.getElementById('taken');
    return field.value.slice(field.selectionStart, field.selectionEnd);
  });
  for (const key of ['a', 'c', 'x']) {
    await t.test(`Ctrl+${key.toUpperCase()}`, async () => {
      const stop = await app.ownClipboard('KEEPME', TEXT);
      try {
        await app.waitUntil('the page to read KEEPME', async () => (await app.clipboardText()) === 'KEEPME');
        const after = 'first line\nsecond line';
        assert.deepEqual(await pressIn('#taken', 'word', `ctrl+${key}`, { content: after, clipboard: 'KEEPME' }),
          { content: after, clipboard: 'KEEPME' });
        assert.deepEqual(await app.driver.execute(() => window.takenKeys), [key]);
        assert.equal(await selection(), 'second');
      } finally {
        stop();
      }
    });
  }
});

// Ctrl+A where the page leaves the key to the program, and in CodeMirror 5, which keeps the focus in a
// hidden text area and carries out Ctrl+A itself unless the key arrives prevented.
const SELECT_ALL_PAGE = `<!doctype html><html lang="en"><head>
<link rel="stylesheet" href="/codemirror/codemirror.css">
<script src="/codemirror/codemirror.js"></script>
</head><body>
<input id="input" value="first line">
<div id="editable" contenteditable="true"><div>first line</div><div>second line</div></div>
<div id="cm"></div>
<script>
  const editor = CodeMirror(document.getElementById('cm'), { value: 'first line\\nsecond line\\nthird line' });
  editor.setSize(null, 80);
  window.textOf = (id) => id === 'cm' ? editor.getValue() : 'value' in document.getElementById(id)
    ? document.getElementById(id).value : document.getElementById(id).textContent;
</script></body></html>`;

test('Ctrl+A then typing replaces the whole text: fields, editable elements and CodeMirror 5', STEP, async (t) => {
  const codemirror = path.dirname(require.resolve('codemirror/lib/codemirror.js'));
  for (const name of ['codemirror.js', 'codemirror.css']) {
    app.site.route(`/codemirror/${name}`, { body: readFileSync(path.join(codemirror, name)), type: name.endsWith('.js') ? 'text/javascript' : 'text/css' });
  }
  app.site.page('/select-all.html', SELECT_ALL_PAGE);
  const cases = [
    // [name, what is clicked, the text's id]
    ['a text field', '#input', 'input'],
    ['an editable element', '#editable', 'editable'],
    ['CodeMirror 5', '#cm .CodeMirror-lines', 'cm'],
  ];
  for (const [name, selector, id] of cases) {
    await t.test(name, async () => {
      await app.open('/select-all.html');
      await app.xClick(selector);
      await app.xdotool(selector, ['key', 'ctrl+a', 'key', 'z']);
      const text = () => app.driver.execute((which) => window.textOf(which), id);
      const deadline = Date.now() + 3000;
      while (Date.now() < deadline && (await text()) !== 'z') await sleep(50);
      assert.equal(await text(), 'z');
    });
  }
});
