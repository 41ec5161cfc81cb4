// Link routing of the top-level page: anchor clicks, window.open, forwarded frame links and downloads.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, PER_TEST } from './harness/index.mjs';

// Other work may load the machine heavily; waits for something that must happen are generous.
const PATIENT = { timeout: 20000 };

let h;
before(async () => {
  h = await startHarness();
  h.site.route('/files/report.pdf', { body: '%PDF-1.4 test', type: 'application/pdf' });
  h.site.page('/login', '<p id="login">sign in here</p>');
});
after(() => h?.close());

// A page-level listener that runs after every script listener: it records whether the click reached
// the page (not stopped) and whether its default was cancelled, then cancels it so the page stays.
const CLICK_PROBE = `
  window.__probe = [];
  window.addEventListener('click', (event) => {
    const anchor = event.target.closest('a');
    if (!anchor || anchor.id !== 'probe-link') return;
    window.__probe.push({ prevented: event.defaultPrevented, target: anchor && anchor.target });
    event.preventDefault();
  });`;

// Replaces the page's window.open before the scripts take it, recording what reaches it.
const OPEN_RECORDER = `
  window.__opened = [];
  window.__openResult = { recorder: true };
  window.open = function (...args) {
    window.__opened.push(args.map((a) => (a === undefined ? null : String(a))));
    return window.__openResult;
  };`;

// Makes the platform text a Windows one, where sign-in pop-ups are real pop-ups.
const WINDOWS_PLATFORM = `
  Object.defineProperty(Navigator.prototype, 'userAgentData', { get: () => undefined, configurable: true });
  Object.defineProperty(Navigator.prototype, 'platform', { get: () => 'Win32', configurable: true });`;

async function openProbed(options) {
  const tab = await h.open('/index.html', options);
  await tab.page.evaluate(CLICK_PROBE);
  return tab;
}

async function clickLink(tab, attrs) {
  const before = tab.calls.length;
  await tab.page.evaluate((attributes) => {
    document.getElementById('probe-link')?.remove();
    const anchor = document.createElement('a');
    anchor.id = 'probe-link';
    anchor.textContent = 'probe link';
    for (const [name, value] of Object.entries(attributes)) anchor.setAttribute(name, value);
    document.body.prepend(anchor);
  }, attrs);
  await tab.page.click('#probe-link');
  await tab.flush();
  const probe = await tab.page.evaluate(() => window.__probe.pop());
  return {
    outcome: probe === undefined ? 'stopped' : probe.prevented ? 'prevented' : 'passed',
    target: probe?.target,
    calls: tab.calls.slice(before).map((c) => [c.cmd, c.args]),
  };
}

// Cases that show a fault not mended yet: they run, and report, without failing the suite.
const KNOWN_FAULTS = {
  'internal _blank keeps its target with new_window':
    "the opener plugin's link script, injected first, sends the _blank link the routing left alone to the system browser",
};

test('anchor clicks: target rules, downloads and links left to the page', PER_TEST, async (t) => {
  const external = h.site.otherUrl('/page');
  const open = (url) => [['plugin:shell|open', url]];
  // An address without a file name of its own gets a time-stamped one.
  const STAMPED = /^image-\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d-\d{3}Z\.png$/;
  const download = (url, name = STAMPED) => [['download_file', url, name]];
  const cases = [
    // [name, config, anchor attributes, outcome, calls, target after the click]
    // (The main paths run in the real program: ../page-scripts-webkit/link-routing.test.mjs.)
    ['internal _blank keeps its target with new_window', { new_window: true }, { href: '/other.html', target: '_blank' }, 'passed', [], '_blank'],
    ['external _BLANK in capitals too', {}, { href: external, target: '_BLANK' }, 'stopped', open(external)],
    ['external _self', {}, { href: external, target: '_self' }, 'stopped', open(external)],
    ['external named frame is left alone', {}, { href: external, target: 'child' }, 'passed', []],
    ['javascript: link', {}, { href: 'javascript:void 0' }, 'passed', []],
    ['fragment with a leading space', {}, { href: ' #section' }, 'passed', []],
    ['external pdf with _blank opens instead', {}, { href: h.site.otherUrl('/report.pdf'), target: '_blank' }, 'stopped', open(h.site.otherUrl('/report.pdf'))],
    ['download query on a png is media, not a download', {}, { href: '/pic.png?download=1' }, 'passed', []],
    ['attachment query', {}, { href: '/export?attachment' }, 'stopped', download(h.site.url('/export?attachment'))],
    ['download folder', {}, { href: '/files/download/42' }, 'stopped', download(h.site.url('/files/download/42'))],
    ['script asset is no download', {}, { href: '/assets/app.js' }, 'passed', []],
    ['empty download attribute alone is no download', {}, { href: '/page', download: '' }, 'passed', []],
    ['data: download is left to the web view', {}, { href: 'data:text/plain,hello', download: 'a.txt' }, 'passed', []],
    ['external media address is left to the web view', {}, { href: h.site.otherUrl('/pic.png') }, 'passed', []],
    ['forced: external, no target, stays', { force_internal_navigation: true }, { href: external }, 'passed', []],
    ['forced: mailto: is left to the web view', { force_internal_navigation: true }, { href: 'mailto:a@b.org' }, 'passed', []],
    ['forced: internal pdf still downloads', { force_internal_navigation: true }, { href: '/files/report.pdf' }, 'stopped', download(h.site.url('/files/report.pdf'), 'report.pdf')],
  ];
  const tabs = new Map();
  try {
    for (const [name, config, attrs, outcome, calls, target] of cases) {
      await t.test(name, { todo: KNOWN_FAULTS[name] }, async () => {
        const key = JSON.stringify(config);
        if (!tabs.has(key)) tabs.set(key, await openProbed({ config }));
        const result = await clickLink(tabs.get(key), attrs);
        assert.equal(result.outcome, outcome);
        assert.equal(result.calls.length, calls.length, JSON.stringify(result.calls));
        result.calls.forEach(([cmd, args], i) => {
          const [expectedCmd, url, name] = calls[i];
          assert.equal(cmd, expectedCmd);
          if (cmd === 'plugin:shell|open') {
            assert.deepEqual(args, { path: url });
          } else {
            assert.equal(args.params.url, url);
            if (name instanceof RegExp) assert.match(args.params.filename, name);
            else assert.equal(args.params.filename, name);
          }
        });
        if (target !== undefined) assert.equal(result.target, target);
      });
    }
  } finally {
    for (const tab of tabs.values()) await tab.close();
  }
});

test('a download request carries the page context', PER_TEST, async () => {
  const tab = await openProbed({ context: { locale: 'de-DE' } });
  try {
    await clickLink(tab, { href: '/files/report.pdf' });
    const ua = await tab.page.evaluate(() => navigator.userAgent);
    assert.deepEqual(tab.invokes('download_file')[0].args, {
      params: {
        url: h.site.url('/files/report.pdf'),
        filename: 'report.pdf',
        language: 'de-DE',
        user_agent: ua,
        page_url: h.site.url('/index.html'),
      },
    });
  } finally {
    await tab.close();
  }
});

test('a refused download falls back to the web view; other failures report an error', PER_TEST, async (t) => {
  const cases = [
    // [rejection text, locale, web view download expected, error notification expected]
    ['Command download_file not allowed by ACL', 'en-US', true, null],
    ['download_file not allowed by ACL', 'en-US', true, null],
    ['Download failed~', 'en-US', false, { title: 'Download Error', body: 'Download failed: report.pdf' }],
    ['Command download_file not allowedness', 'zh-CN', false, { title: '下载错误', body: '下载失败: report.pdf' }],
  ];
  for (const [rejection, locale, fallback, notification] of cases) {
    await t.test(`${rejection} (${locale})`, async () => {
      const tab = await openProbed({ context: { locale }, shell: { replies: { download_file: { error: rejection } } } });
      try {
        const downloads = [];
        tab.page.on('download', (d) => downloads.push(d.suggestedFilename()));
        const download = fallback ? tab.page.waitForEvent('download', PATIENT) : null;
        await clickLink(tab, { href: '/files/report.pdf' });
        if (fallback) await download;
        else await tab.waitForCall('send_notification', PATIENT);
        await tab.page.waitForTimeout(200);
        await tab.flush();
        assert.deepEqual(downloads, fallback ? ['report.pdf'] : []);
        const sent = tab.invokes('send_notification').map((c) => ({ title: c.args.params.title, body: c.args.params.body }));
        assert.deepEqual(sent, notification ? [notification] : []);
        assert.equal(tab.console.some((m) => m.text.startsWith('Failed to download file:')), !fallback);
        assert.equal(await tab.page.evaluate(() => document.querySelectorAll('a[download]').length), 0, 'the hidden anchor is removed');
      } finally {
        await tab.close();
      }
    });
  }
});

test('a failed shell open is reported and nothing else happens', PER_TEST, async () => {
  const tab = await openProbed({ shell: { replies: { 'plugin:shell|open': { error: 'scheme not allowed' } } } });
  try {
    const result = await clickLink(tab, { href: h.site.otherUrl('/page') });
    assert.equal(result.outcome, 'stopped');
    await tab.waitForConsole('Failed to open URL with shell:', PATIENT);
    assert.equal(tab.page.url(), h.site.url('/index.html'));
  } finally {
    await tab.close();
  }
});

test('sign-in links stay in the application', PER_TEST, async (t) => {
  const signin = h.site.otherUrl('/login');
  // In place without new_window: ../page-scripts-webkit/windows-frames.test.mjs.
  await t.test('with new_window on Windows: a 1200 by 800 pop-up, else in place', async () => {
    const tab = await h.open('/index.html', { config: { new_window: true }, before: [OPEN_RECORDER, WINDOWS_PLATFORM] });
    try {
      await tab.page.evaluate((href) => {
        document.body.prepend(Object.assign(document.createElement('a'), { id: 'signin', href, textContent: 'sign in' }));
      }, signin);
      await tab.page.click('#signin');
      assert.deepEqual(await tab.page.evaluate(() => window.__opened), [[signin, '_blank', 'width=1200,height=800,scrollbars=yes,resizable=yes']]);
      assert.equal(tab.page.url(), h.site.url('/index.html'));

      await tab.page.evaluate(() => { window.__openResult = null; });
      await Promise.all([tab.page.waitForURL(signin), tab.page.click('#signin')]);
    } finally {
      await tab.close();
    }
  });
});

test('window.open: blank, fragment, external, internal and sign-in pop-ups', PER_TEST, async (t) => {
  const external = h.site.otherUrl('/page');
  const internal = h.site.url('/other.html');
  const cases = [
    // [name, options, call, result ('original' | 'window' | null), page's window.open got, shell opens, page ends at]
    ['no address', {}, [], 'original', [['about:blank']]],
    ['blank with a name', {}, ['', 'named'], 'original', [['about:blank', 'named']]],
    ['about:blank with a query', {}, ['about:blank?x=1'], 'original', [['about:blank?x=1']]],
    ['javascript: address', {}, ['javascript:void 0'], 'original', [['javascript:void 0']]],
    ['fragment only', {}, ['#section'], 'window', [], [], h.site.url('/index.html#section')],
    ['external, forced inside', { config: { force_internal_navigation: true } }, [external, 'x'], 'original', [[external, 'x']]],
    ['internal with new_window', { config: { new_window: true } }, ['/other.html', '_blank', 'width=10'], 'original', [[internal, '_blank', 'width=10']]],
    ['named sign-in pop-up on Linux navigates', {}, [external, 'oauth'], 'window', [], [], external],
    ['Apple pop-up keeps its window on Linux', {}, ['/apple', 'AppleAuthentication', 'w=1'], 'original', [[h.site.url('/apple'), 'AppleAuthentication', 'w=1']]],
    ['sign-in pop-up on Windows', { before: [WINDOWS_PLATFORM] }, ['/login', 'signin'], 'original', [[h.site.url('/login'), 'signin']]],
  ];
  // Cases that stay on the page share one tab per set of options.
  const shared = new Map();
  try {
    for (const [name, options, args, result, opened, shellOpens = [], endsAt] of cases) {
      await t.test(name, async () => {
        const key = JSON.stringify(options);
        const reuse = !endsAt;
        let tab = reuse ? shared.get(key) : undefined;
        if (!tab) {
          tab = await h.open('/index.html', { ...options, before: [OPEN_RECORDER, ...(options.before ?? [])] });
          if (reuse) shared.set(key, tab);
        }
        const callsBefore = tab.calls.length;
        try {
          const got = await tab.page.evaluate((a) => {
            window.__opened.length = 0;
            const value = window.open(...a);
            const kind = value === null ? null : value === window ? 'window' : value === window.__openResult ? 'original' : 'other';
            return { kind, opened: window.__opened.map((call) => call.filter((x) => x !== null)) };
          }, args);
          assert.equal(got.kind, result);
          assert.deepEqual(got.opened, opened);
          await tab.page.waitForURL(endsAt ?? h.site.url('/index.html'));
          await tab.flush();
          assert.deepEqual(tab.calls.slice(callsBefore).filter((c) => c.cmd === 'plugin:shell|open').map((c) => c.args.path), shellOpens);
        } finally {
          if (!reuse) await tab.close();
        }
      });
    }
  } finally {
    for (const tab of shared.values()) await tab.close();
  }
});

test('frame links: external ones open, anything a frame should not cause is ignored', PER_TEST, async (t) => {
  const post = (url) => `parent.postMessage({ type: 'tovi:frame-external-link', url: ${JSON.stringify(url)} }, '*')`;
  const cases = [
    // [name, config, how the message is sent, opened]
    ['external address from the frame', {}, { frame: post('https://example.org/x') }, ['https://example.org/x']],
    ['mailto: from the frame', {}, { frame: post('mailto:a@example.org') }, ['mailto:a@example.org']],
    ['javascript: address', {}, { frame: post('javascript:alert(1)') }, []],
    ['relative address', {}, { frame: post('/other.html') }, []],
    ['internal address', {}, { frame: post('{{ORIGIN}}/other.html') }, []],
    ['sign-in address', {}, { frame: post('https://example.org/oauth2/authorize') }, []],
    ['forced inside', { force_internal_navigation: true }, { frame: post('https://example.org/x') }, []],
    ['from the page itself', {}, { top: post('https://example.org/x').replace('parent.', 'window.') }, []],
  ];
  const tabs = new Map();
  try {
    for (const [name, config, send, opened] of cases) {
      await t.test(name, async () => {
        const key = JSON.stringify(config);
        if (!tabs.has(key)) tabs.set(key, await h.open('/frame-host.html', { config }));
        const tab = tabs.get(key);
        const callsBefore = tab.calls.length;
        const opensBefore = tab.invokes('plugin:shell|open').length;
        const frame = tab.page.frames().find((f) => f !== tab.page.mainFrame());
        if (send.click) await frame.click(send.click);
        if (send.frame) await frame.evaluate(send.frame.replace('{{ORIGIN}}', h.site.origin));
        if (send.top) await tab.page.evaluate(send.top);
        if (opened.length) await tab.waitForCall('plugin:shell|open', { ...PATIENT, count: opensBefore + opened.length });
        await tab.page.waitForTimeout(150);
        await tab.flush();
        assert.deepEqual(tab.calls.slice(callsBefore).filter((c) => c.cmd === 'plugin:shell|open').map((c) => c.args.path), opened);
        assert.equal(tab.page.url(), h.site.url('/frame-host.html'));
      });
    }
  } finally {
    for (const tab of tabs.values()) await tab.close();
  }
});

test('a frame link from a window that is not a frame of the page is ignored', PER_TEST, async () => {
  const tab = await h.open('/index.html');
  try {
    const [popup] = await Promise.all([tab.context.waitForEvent('page'), tab.page.evaluate(() => { window.open(); })]);
    await popup.evaluate(() => window.opener.postMessage({ type: 'tovi:frame-external-link', url: 'https://example.org/x' }, '*'));
    await tab.page.waitForTimeout(150);
    await tab.flush();
    assert.deepEqual(tab.invokes('plugin:shell|open'), []);
  } finally {
    await tab.close();
  }
});

test('a frame link clicked before the page is ready is opened once it is', PER_TEST, async () => {
  // The parser-blocking script holds back document-ready until the test lets it go; meanwhile the
  // user clicks a link in the frame.
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  h.site.route('/held.js', async (req, res) => {
    await held;
    res.writeHead(200, { 'Content-Type': 'text/javascript' });
    res.end('');
  });
  h.site.page('/early.html', `<!doctype html><body>
    <iframe srcdoc="<button id=send onclick=&quot;parent.postMessage({ type: 'tovi:frame-external-link', url: 'https://example.org/early' }, '*')&quot;>send</button>"></iframe>
    <script src="/held.js"></script></body>`);
  const seenWhileLoading = `window.__earlyMessage = null;
    window.addEventListener('message', () => { window.__earlyMessage ??= document.readyState; });`;
  const tab = await h.open('/early.html', { before: [seenWhileLoading], waitUntil: 'commit' });
  try {
    const frame = await (await tab.page.waitForSelector('iframe', PATIENT)).contentFrame();
    await frame.click('#send', PATIENT);
    await tab.page.waitForFunction(() => window.__earlyMessage !== null, null, PATIENT);
    release();
    await tab.waitForCall('plugin:shell|open', PATIENT);
    assert.equal(await tab.page.evaluate(() => window.__earlyMessage), 'loading');
    assert.deepEqual(tab.invokes('plugin:shell|open').map((c) => c.args.path), ['https://example.org/early']);
  } finally {
    release();
    await tab.close();
  }
});

test('proposed file names', PER_TEST, async () => {
  const tab = await h.open('/index.html');
  try {
    const STAMP = '\\d{4}-\\d\\d-\\d\\dT\\d\\d-\\d\\d-\\d\\d-\\d{3}Z';
    const cases = [
      // [address, expected name or pattern of a generated one]
      ['https://example.org/files/report%20v2.pdf?x=1', 'report%20v2.pdf'],
      ['https://example.org/a.b/photo', `^image-${STAMP}\\.png$`],
      ['data:image/svg+xml,%3Csvg xmlns=%22http://www.w3.org/2000/svg%22/%3E', `^image-${STAMP}\\.svg$`],
      ['data:image/jpeg;base64,/9j/4AAQ', `^image-${STAMP}\\.jpg$`],
      ['https://cdn.example.org/render?format=webp', `^image-${STAMP}\\.webp$`],
      ['https://cdn.example.org/img?src=a.png&fallback=b.jpg', `^image-${STAMP}\\.jpg$`],
      ['not an address', `^image-${STAMP}\\.png$`],
    ];
    const names = await tab.page.evaluate((list) => list.map(([url]) => getFilenameFromUrl(url)), cases);
    names.forEach((name, i) => {
      const expected = cases[i][1];
      if (expected.startsWith('^')) assert.match(name, new RegExp(expected), cases[i][0]);
      else assert.equal(name, expected, cases[i][0]);
    });
  } finally {
    await tab.close();
  }
});
