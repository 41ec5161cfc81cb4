// Link routing and downloads in the real program: a trusted click on a link, decided by the page
// scripts as the shell injects them, carried out by the real bridge and native commands (the
// system browser is a recorder installed for the test user; downloads land in its download folder).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { startApp, STEP } from './harness/app.mjs';

let app;
before(async () => {
  app = await startApp();
  app.site.route('/files/report.pdf', { body: '%PDF-1.4 report', type: 'application/pdf' });
  app.site.route('/export', { body: 'a,b\n1,2\n', type: 'text/csv' });
});
after(() => app?.close());

/** Puts a link with these attributes at the top of a fresh test page and clicks it for real. */
async function clickLink(attributes) {
  await app.open('/index.html');
  await app.driver.execute((attrs) => {
    const anchor = document.createElement('a');
    anchor.id = 'probe-link';
    anchor.textContent = 'probe link';
    for (const [name, value] of Object.entries(attrs)) anchor.setAttribute(name, value);
    document.body.prepend(anchor);
  }, attributes);
  await app.driver.click(await app.driver.find('#probe-link'));
}

test('links: internal ones stay in the window, external ones go to the system browser', STEP, async (t) => {
  const external = app.site.otherUrl('/page');
  const cases = [
    // [name, attributes, address handed to the system browser, or null when the window follows]
    ['internal, no target', { href: '/other.html' }, null],
    ['internal _blank stays in this window', { href: '/other.html', target: '_blank' }, null],
    ['external, no target', { href: external }, external],
    ['external _blank', { href: external, target: '_blank' }, external],
    ['internal _new', { href: '/other.html', target: '_new' }, app.site.url('/other.html')],
    ['mailto:', { href: 'mailto:someone@example.org' }, 'mailto:someone@example.org'],
  ];
  for (const [name, attributes, opened] of cases) {
    await t.test(name, async () => {
      const before = app.opened().length;
      await clickLink(attributes);
      if (opened === null) {
        await app.waitUntil('the window to follow the link', async () => (await app.driver.url()).endsWith('/other.html'));
        assert.equal((await app.driver.windowHandles()).length, 1);
      } else {
        await app.waitUntil(`the system browser to get ${opened}`, () => app.opened().length > before);
        assert.deepEqual(app.opened().slice(before), [opened]);
        assert.equal(await app.driver.url(), app.site.url('/index.html'));
      }
      assert.deepEqual(app.opened().slice(before + (opened ? 1 : 0)), []);
    });
  }
});

test('downloads: by the download command, and by the engine where the page leaves it', STEP, async (t) => {
  const saved = (name) => path.join(app.downloadDir, name);
  const cases = [
    // [name, attributes, file name, content]
    ['a document link, through the download command', { href: '/files/report.pdf' }, 'report.pdf', '%PDF-1.4 report'],
    ['a download attribute names the file', { href: '/export', download: 'table.csv' }, 'table.csv', 'a,b\n1,2\n'],
    ['another origin, through the engine', { href: app.site.otherUrl('/files/report.pdf'), download: 'theirs.pdf' },
      'theirs.pdf', '%PDF-1.4 report'],
  ];
  for (const [name, attributes, file, content] of cases) {
    await t.test(name, async () => {
      await clickLink(attributes);
      await app.waitUntil(`${file} in the download folder`, () => {
        try {
          return readFileSync(saved(file), 'utf8') === content;
        } catch {
          return false;
        }
      });
      assert.equal(await app.driver.url(), app.site.url('/index.html'));
    });
  }
  assert.deepEqual(app.downloads().sort(), ['report.pdf', 'table.csv', 'theirs.pdf']);
});
