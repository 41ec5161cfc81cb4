// Link utilities, sign-in detection and the subframe link bridge.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, PER_TEST } from './harness/index.mjs';

let h;
before(async () => {
  h = await startHarness();
});
after(() => h?.close());

// Records, in the top-level page, every message a frame posts to it.
const RECORD_FRAME_MESSAGES = `if (window.top === window) {
  window.__frameMessages = [];
  window.addEventListener('message', (event) => window.__frameMessages.push(event.data));
}`;

test('normalizePopupUrl and getRootDomain', PER_TEST, async () => {
  const tab = await h.open('/index.html');
  try {
    const popup = await tab.page.evaluate(() =>
      [undefined, '', '   ', null, ' /x ', 5].map((value) => normalizePopupUrl(value)));
    assert.deepEqual(popup, ['about:blank', 'about:blank', 'about:blank', null, ' /x ', 5]);

    const cases = [
      ['', ''], [null, ''], [undefined, ''],
      ['localhost', 'localhost'], ['LOCALHOST.', 'localhost.'],
      ['App.Example.COM', 'example.com'], ['example.com.', 'example.com'], ['a.b.example.org', 'example.org'],
      ['co.uk', 'co.uk'], ['shop.example.co.uk', 'example.co.uk'],
      ['alice.github.io', 'alice.github.io'], ['shop.co.nz', 'co.nz'],
      ['10.0.1.5', '1.5'],
    ];
    const roots = await tab.page.evaluate((hosts) => hosts.map((host) => getRootDomain(host)), cases.map(([host]) => host));
    assert.deepEqual(roots, cases.map(([, root]) => root));
  } finally {
    await tab.close();
  }
});

test('internal-address matcher: host rule, pattern rule, invalid pattern', PER_TEST, async () => {
  const tab = await h.open('/index.html');
  try {
    const cases = [
      // [pattern, url, base, internal]
      ['', 'https://app.example.com/x', 'https://example.com/', true],
      ['', 'http://mail.example.com:8080/', 'https://www.example.com/', true],
      ['', 'https://example.org/', 'https://example.com/', false],
      ['', '/relative', 'https://example.com/', false],
      ['', 'https://alice.github.io/', 'https://bob.github.io/', false],
      ['', 'https://shop.co.nz/', 'https://news.co.nz/', true],
      ['', 'http://10.0.1.5/', 'http://192.168.1.5/', true],
      ['', 'mailto:a@example.com', 'https://example.com/', false],
      ['', 'mailto:a@example.com', 'mailto:b@example.org', true],
      ['^https://app\\.example\\.com/', 'https://app.example.com/x', 'https://elsewhere.org/', true],
      ['^https://app\\.example\\.com/', 'https://example.com/', 'https://example.com/', false],
      ['^mailto:', 'mailto:a@example.com', 'https://example.com/', true],
      ['example', 'https://x.org/?q=example', 'https://y.org/', true],
      ['(', 'https://app.example.com/', 'https://example.com/', true],
      ['(', 'https://example.org/', 'https://example.com/', false],
    ];
    const results = await tab.page.evaluate((list) =>
      list.map(([pattern, url, base]) => createInternalUrlMatcher(pattern)(url, base)), cases);
    assert.deepEqual(results, cases.map((c) => c[3]));
    const invalid = tab.console.filter((m) => m.text.startsWith('[Tovi] Invalid internal_url_regex pattern:'));
    assert.equal(invalid.length, 2, 'reported once per matcher made from the invalid pattern');
    assert.equal(invalid[0].type, 'error');
  } finally {
    await tab.close();
  }
});

test('sign-in addresses and sign-in pop-ups', PER_TEST, async () => {
  const tab = await h.open('/index.html');
  try {
    const cases = [
      ['https://accounts.google.com/o/oauth2/v2/auth', true],
      ['https://accounts.google.de/', true],
      ['https://accounts.google.co.uk/', true],
      ['https://accounts.google.com.br/', true],
      ['https://accounts.google.example/', false],
      ['https://login.microsoftonline.com/common', true],
      ['https://appleid.apple.com/', true],
      ['https://example.com/Login', true],
      ['https://example.com/tenant/oauth2/authorize', true],
      ['https://example.com/login-tips', false],
      ['https://example.com/settings/sso/providers', false],
      ['https://example.com/sso/startpage', true],
      ['https://example.com/saml2/acs', true],
      ['https://example.com/adfs/ls', true],
      ['https://example.com/adfs/lsx', false],
      ['https://example.com/page?next=/login', false],
      ['https://www.facebook.com/v19.0/dialog/oauth', true],
      ['https://facebook.com/dialog', true],
      ['https://www.facebook.com/a/b/dialog', false],
      ['https://acme.okta.com/app', true],
      ['https://notokta.com/', false],
      ['https://okta.com.evil.org/', false],
      ['/login', true], // relative to the document
      ['http://[', false],
    ];
    const results = await tab.page.evaluate((urls) => urls.map((url) => matchesAuthUrl(url)), cases.map(([url]) => url));
    assert.deepEqual(results, cases.map(([, expected]) => expected));

    const detected = tab.console.filter((m) => m.text.startsWith('[Tovi] OAuth URL detected:'));
    assert.equal(detected.length, cases.filter(([, expected]) => expected).length);
    assert.ok(detected.some((m) => m.text === '[Tovi] OAuth URL detected: /login'), 'logs the address as passed');

    const popups = await tab.page.evaluate(() => [
      isAuthPopup('https://example.com/', 'login'),
      isAuthPopup('https://example.com/', 'Login'),
      isAuthPopup('https://example.com/signin', 'Login'),
      window.isAuthLink('https://example.com/oauth'),
      window.isAuthPopup === isAuthPopup && window.matchesAuthUrl === matchesAuthUrl,
    ]);
    assert.deepEqual(popups, [true, false, true, true, true]);
  } finally {
    await tab.close();
  }
});

// Opens the frame host page, recording the messages frames post to the top page.
async function openFramed(options = {}) {
  const tab = await h.open('/frame-host.html', { ...options, before: [RECORD_FRAME_MESSAGES] });
  const frame = tab.page.frames().find((f) => f !== tab.page.mainFrame());
  // Records whether a click got through to the window uncancelled; keeps the frame where it is.
  await frame.evaluate(() => {
    window.__clicks = [];
    window.addEventListener('click', (event) => {
      window.__clicks.push(event.defaultPrevented ? 'cancelled' : 'passed');
      event.preventDefault();
    });
  });
  // Messages from one frame arrive in order: once the marker is in, everything before it is too.
  const messages = async () => {
    await frame.evaluate(() => window.top.postMessage('marker', '*'));
    await tab.page.waitForFunction(() => window.__frameMessages.includes('marker'));
    return tab.page.evaluate(() => {
      const seen = window.__frameMessages.filter((m) => m !== 'marker');
      window.__frameMessages = [];
      return seen;
    });
  };
  const clicks = () => frame.evaluate(() => window.__clicks.splice(0));
  return { tab, frame, messages, clicks };
}

const forwarded = (url) => [{ type: 'tovi:frame-external-link', url }];

test('subframe window.open: external destinations are forwarded, the rest keep the engine\'s own', PER_TEST, async () => {
  const { tab, frame, messages } = await openFramed();
  try {
    const cases = [
      // [url, name, forwarded, returns a window]
      ['https://example.org/a', undefined, true, false],
      ['https://example.org/a', '', true, false],
      ['https://example.org/a', '_BLANK', true, false],
      ['https://example.org/a', '_new', false, true],
      ['https://example.org/a', 'report', false, true],
      [undefined, undefined, false, true],
      [h.site.url('/other.html'), undefined, false, true],
      ['https://example.org/oauth2/authorize', undefined, false, true],
      ['https://example.org/a', 'login', false, true],
      ['javascript:void 0', undefined, false, true],
    ];
    for (const [url, name, isForwarded, returnsWindow] of cases) {
      const label = `${url} ${name}`;
      const result = await frame.evaluate(([u, n]) => {
        const opened = u === undefined ? window.open() : window.open(u, n);
        const got = opened !== null && typeof opened === 'object';
        if (got) opened.close();
        return { got, blank: got ? null : opened };
      }, [url, name]);
      assert.equal(result.got, returnsWindow, label);
      assert.deepEqual(await messages(), isForwarded ? forwarded(url) : [], label);
    }
  } finally {
    await tab.close();
  }
});

test('subframe clicks: external links forwarded, the rest left to the frame', PER_TEST, async () => {
  const { tab, frame, messages, clicks } = await openFramed();
  try {
    const cases = [
      // [selector, forwarded url or null, what the window's own click listener sees]
      ['#external', 'https://example.org/page', []],
      ['#external-blank', 'https://example.org/page', []],
      ['#internal', null, ['passed']],
      ['#relative', `${h.site.otherOrigin}/other.html`, []], // the frame's own site is not the application
      ['#signin', null, ['passed']],
      ['#fragment', null, ['passed']],
      ['#script', null, ['passed']],
      ['#named', null, ['passed']],
      ['#download', null, ['passed']],
      ['#mailto', 'mailto:someone@example.org', ['cancelled']],
    ];
    for (const [selector, url, seen] of cases) {
      await frame.click(selector);
      assert.deepEqual(await messages(), url ? forwarded(url) : [], selector);
      assert.deepEqual(await clicks(), seen, selector);
    }
  } finally {
    await tab.close();
  }
});

test('subframe protocol links: the page may take them; odd targets and download links are left alone', PER_TEST, async () => {
  const { tab, frame, messages, clicks } = await openFramed();
  try {
    await frame.evaluate(() => {
      const add = (id, href, attrs = {}) => {
        const a = Object.assign(document.createElement('a'), { id, href, textContent: id });
        for (const [k, v] of Object.entries(attrs)) a.setAttribute(k, v);
        document.body.append(a, ' ');
        return a;
      };
      add('taken', 'mailto:a@example.org').addEventListener('click', (e) => e.preventDefault());
      add('upper', 'MAILTO:b@example.org');
      add('top', 'mailto:c@example.org', { target: '_top' });
      add('dl', 'tel:+1', { download: '' });
      add('phone', 'tel:+49301234');
    });
    const cases = [
      ['#taken', null],
      ['#upper', 'mailto:b@example.org'],
      ['#top', null],
      ['#dl', null],
      ['#phone', 'tel:+49301234'],
    ];
    for (const [selector, url] of cases) {
      await frame.click(selector);
      assert.deepEqual(await messages(), url ? forwarded(url) : [], selector);
      await clicks();
    }
  } finally {
    await tab.close();
  }
});

test('subframe bridge follows force_internal_navigation and internal_url_regex', PER_TEST, async () => {
  const forced = await openFramed({ config: { force_internal_navigation: true } });
  try {
    await forced.frame.click('#external');
    await forced.frame.click('#mailto');
    const opened = await forced.frame.evaluate(() => {
      const w = window.open('https://example.org/x');
      if (w) w.close();
      return w !== null;
    });
    assert.equal(opened, true);
    assert.deepEqual(await forced.messages(), []);
    assert.deepEqual(await forced.clicks(), ['passed', 'passed']);
  } finally {
    await forced.tab.close();
  }

  // A pattern decides alone: here example.org counts as internal, the application's own host does not.
  const patterned = await openFramed({ config: { internal_url_regex: '^https://example\\.org/' } });
  try {
    await patterned.frame.click('#external');
    await patterned.frame.click('#internal');
    assert.deepEqual(await patterned.messages(), forwarded(h.site.url('/other.html')));
  } finally {
    await patterned.tab.close();
  }
});
