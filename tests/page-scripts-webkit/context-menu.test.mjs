// The custom context menu in the real program: a real right click on links and videos.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, STEP } from './harness/app.mjs';

let app;
before(async () => {
  app = await startApp();
});
after(() => app?.close());

/**
 * A right-button press in the middle of the element: the engine raises the context menu on the press.
 * The release is left out, as the driver reports it as a left-button release and click, which close
 * the menu again; release() ends the press once the test is done with the menu.
 */
async function rightPress(element) {
  await app.driver.perform([{
    type: 'pointer',
    id: 'mouse',
    parameters: { pointerType: 'mouse' },
    actions: [
      { type: 'pointerMove', origin: { 'element-6066-11e4-a52e-4f735466cecf': element }, x: 0, y: 0 },
      { type: 'pointerDown', button: 2 },
    ],
  }]);
}
const release = () => app.driver.releaseActions();

const shownMenu = () => app.driver.execute(() => {
  const menu = document.getElementById('tovi-context-menu');
  if (!menu || menu.style.display === 'none') return null;
  return { items: Array.from(menu.children, (item) => item.textContent), userSelect: getComputedStyle(menu).webkitUserSelect,
    itemUserSelect: getComputedStyle(menu.firstElementChild).webkitUserSelect };
});

test('the menu on a link: its text cannot be selected', STEP, async () => {
  app.site.page('/menu-link.html', '<!doctype html><body><p><a id="link" href="/files/report.pdf">report</a></p></body>');
  await app.open('/menu-link.html');
  try {
    await rightPress(await app.driver.find('#link'));
    const menu = await app.waitUntil('the custom menu', shownMenu);
    assert.deepEqual(menu, { items: ['Download File', 'Copy Address', 'Open in Browser'], userSelect: 'none', itemUserSelect: 'none' });
  } finally {
    await release();
  }
});

test('a video with only sources the engine cannot play gets the custom menu for its first source', STEP, async () => {
  app.site.page('/menu-video.html', `<!doctype html><body>
    <video id="video" width="320" height="180" style="background:#000">
      <source src="/media/clip.unplayable" type="video/x-unplayable">
      <source src="/media/other.unplayable" type="video/x-unplayable">
    </video></body>`);
  await app.open('/menu-video.html');
  const video = await app.driver.find('#video');
  assert.equal(await app.driver.execute(() => document.getElementById('video').currentSrc), '');
  try {
    await rightPress(video);
    const menu = await app.waitUntil('the custom menu', shownMenu);
    assert.deepEqual(menu.items, ['Download Video', 'Copy Address', 'Open in Browser']);
    // The menu acts on the first source's address.
    await app.driver.execute(() => document.querySelector('#tovi-context-menu > div:last-child').click());
  } finally {
    await release();
  }
  await app.waitUntil('the system browser', () => app.opened().length > 0);
  assert.deepEqual(app.opened(), [app.site.url('/media/clip.unplayable')]);
});
