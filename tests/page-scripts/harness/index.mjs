// Page-script test harness: local sites, Debian's Chromium through playwright-core, the injected scripts
// in their real order and frames, and a fake shell page object that records every call.
//
//   const h = await startHarness();
//   const tab = await h.open('/index.html', { config: { zoom: 150 }, shell: { replies: { set_zoom: { error: 'no' } } } });
//   await tab.waitForCall('set_zoom');
//   await h.close();
//
// Scope: the scripts run as real top-level classic scripts sharing one global scope per document, in
// the shell's order: the page object, the opener plugin's link script, the configuration, the page
// scripts. Chromium has no main-frame-only init scripts: a script for the main frame only starts by
// throwing in a subframe, so it does nothing there (its declarations are still made, uninitialised).
import { chromium } from 'playwright-core';
import vm from 'node:vm';
import { startSite } from './site.mjs';
import { pageScripts, buildMainScript, mainScriptFiles, openerLinkScript, PAGE_SCRIPTS_DIR } from './scripts.mjs';
import { fakeShellSource, answer, defaultWindowReplies, HARNESS_BINDING, PAGE_OBJECT_NAME } from './fake-shell.mjs';

export { pageScripts, buildMainScript, mainScriptFiles, PAGE_SCRIPTS_DIR, PAGE_OBJECT_NAME, startSite };

export const CHROMIUM_PATH = '/usr/bin/chromium';

/** Options of every test: its own time-out, generous for a machine under heavy load. */
export const PER_TEST = { timeout: 180000 };

export function chromiumArgs() {
  const args = ['--disable-gpu', '--disable-background-networking', '--disable-component-update',
    '--no-first-run', '--disable-sync', '--disable-quic'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return args;
}

const LAST_OUTPUT = 6000;

/**
 * Starts Chromium; the browser's `lastOutput()` gives the tail of what it printed (kept for the report
 * when it dies). Every test file starts its own, so a crash never reaches the next file.
 */
export async function launchChromium() {
  let output = '';
  const logger = {
    isEnabled: (name) => name === 'browser',
    log: (name, severity, message) => {
      output = (output + message + '\n').slice(-LAST_OUTPUT);
    },
  };
  const browser = await withDeadline(
    chromium.launch({ executablePath: CHROMIUM_PATH, headless: true, args: chromiumArgs(), logger }),
    60000, 'Chromium to start');
  browser.lastOutput = () => output || '(none)';
  return browser;
}

function withDeadline(promise, ms, what) {
  let timer;
  const deadline = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out after ${ms} ms waiting for ${what}`)), ms);
  });
  return Promise.race([promise, deadline]).finally(() => clearTimeout(timer));
}

/** The window description as the embedded configuration has it (no title), pointing at `url`. */
export function defaultWindowConfig(url) {
  return {
    url, hide_title_bar: false, hide_window_decorations: false, fullscreen: false, maximize: false,
    width: 1000, height: 720, resizable: true, url_type: 'web', always_on_top: false, dark_mode: false,
    disabled_web_shortcuts: false, activation_shortcut: '', hide_on_close: false, incognito: false,
    password_autosave: false, title: null, enable_wasm: false, enable_drag_drop: false, new_window: false,
    start_to_tray: false, force_internal_navigation: false, internal_url_regex: '', enable_find: false,
    zoom: 100, min_width: 0, min_height: 0, ignore_certificate_errors: false,
  };
}

// Playwright runs init scripts inside a function of its own; closing that function first makes the
// text a real top-level script again, which the shared global scope of the scripts needs.
function addTopLevelInitScript(context, text, name) {
  new vm.Script(text, { filename: name }); // reports a syntax error with the file name, before the page does
  return context.addInitScript({ content: `})();\n${text}\n//# sourceURL=tovi/${name}\n;(() => {` });
}

// Thrown in subframes by scripts for the main frame only; not a page error.
const SUBFRAME_SKIP = 'tovi-harness: main frame only';

function mainFrameOnly(text) {
  return `if (window.top !== window) throw new Error(${JSON.stringify(SUBFRAME_SKIP)});\n${text}`;
}

/**
 * Options of open():
 *   config        fields of the window description that differ from the default (url: the main test origin)
 *   configScript  exact text of the configuration script instead of one built from config (e.g. a broken one)
 *   shell         false: no page object at all. Otherwise { replies: { cmd: reply }, window: false for a page
 *                 object without its window accessor, windowReplies: { isFullscreen | setFullscreen | startDragging: reply } }
 *   before        script texts injected before everything else, in every frame
 *   after         script texts injected after the page scripts, in every frame
 *   context       options for browser.newContext (locale, colorScheme, viewport, ...)
 *   pageScripts   false: inject neither the configuration nor the page scripts (a baseline)
 *   waitUntil     navigation event to wait for ('load' by default); goto: false opens about:blank only
 */
async function openTab(browser, site, target, options = {}) {
  const config = { ...defaultWindowConfig(site.url('/')), ...options.config };
  const shellOptions = options.shell === false ? null : (options.shell ?? {});
  const context = await browser.newContext(options.context);
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);

  const calls = [];
  const windowCalls = [];
  const windowState = { fullscreen: false };
  const replies = { ...shellOptions?.replies };
  const windowReplies = { ...defaultWindowReplies(windowState), ...shellOptions?.windowReplies };

  await context.exposeBinding(HARNESS_BINDING, async (source, message) => {
    if (message.kind === 'flush') return { value: null };
    const call = { cmd: message.name, args: message.args, frameUrl: source.frame.url(), at: Date.now() };
    if (message.kind === 'window') {
      windowCalls.push({ method: message.name, args: message.args, at: call.at });
      return answer(windowReplies[message.name], message.args, call);
    }
    calls.push(call);
    return answer(replies[message.name], message.args, call);
  });

  for (const [i, text] of (options.before ?? []).entries()) await addTopLevelInitScript(context, text, `before-${i}.js`);
  if (shellOptions) {
    await addTopLevelInitScript(context, fakeShellSource({ withWindow: shellOptions.window !== false }), 'fake-shell.js');
    const opener = openerLinkScript();
    if (opener && options.pageScripts !== false) await addTopLevelInitScript(context, mainFrameOnly(opener), 'opener-links.js');
  }
  if (options.pageScripts !== false) {
    const configScript = options.configScript ?? `window.toviConfig = ${JSON.stringify(config)}`;
    await addTopLevelInitScript(context, configScript, 'config.js');
    for (const script of pageScripts(config)) {
      const text = script.frames === 'main' ? mainFrameOnly(script.text) : script.text;
      await addTopLevelInitScript(context, text, script.name);
    }
  }
  for (const [i, text] of (options.after ?? []).entries()) await addTopLevelInitScript(context, text, `after-${i}.js`);

  const page = await context.newPage();
  const consoleMessages = [];
  const errors = [];
  page.on('console', (msg) => consoleMessages.push({ type: msg.type(), text: msg.text() }));
  page.on('pageerror', (error) => {
    if (!error.message.includes(SUBFRAME_SKIP)) errors.push(error);
  });
  if (options.goto !== false) {
    const url = /^[a-z]+:/i.test(target) ? target : site.url(target);
    await page.goto(url, { waitUntil: options.waitUntil ?? 'load' });
  }

  const invokes = (cmd) => calls.filter((c) => cmd === undefined || c.cmd === cmd);
  return {
    page,
    context,
    config,
    calls,
    windowCalls,
    windowState,
    console: consoleMessages,
    errors,
    invokes,
    /** Sets how the fake shell answers `cmd` from now on. */
    reply(cmd, reply) {
      replies[cmd] = reply;
    },
    windowReply(method, reply) {
      windowReplies[method] = reply;
    },
    /** Waits until `cmd` has been invoked `count` times in all; gives the last of them. */
    async waitForCall(cmd, { count = 1, timeout = 5000 } = {}) {
      const deadline = Date.now() + timeout;
      while (invokes(cmd).length < count) {
        if (Date.now() > deadline) {
          throw new Error(`expected ${count} call(s) of ${cmd}; seen: ${JSON.stringify(calls.map((c) => c.cmd))}`);
        }
        await new Promise((r) => setTimeout(r, 10));
      }
      return invokes(cmd)[count - 1];
    },
    /** Waits until a console message containing `part` appears; gives it. */
    async waitForConsole(part, { timeout = 5000 } = {}) {
      const deadline = Date.now() + timeout;
      for (;;) {
        const found = consoleMessages.find((m) => m.text.includes(part));
        if (found) return found;
        if (Date.now() > deadline) throw new Error(`no console message containing ${JSON.stringify(part)}`);
        await new Promise((r) => setTimeout(r, 10));
      }
    },
    /** Returns once every call the main frame made so far has been recorded. */
    flush: () => page.evaluate((name) => window[name]({ kind: 'flush' }), HARNESS_BINDING),
    close: () => context.close(),
  };
}

/** Starts the local sites and one browser; open() gives a fresh browser context and page each time. */
export async function startHarness() {
  const [site, browser] = await Promise.all([startSite(), launchChromium()]);
  let closing = false;
  let died = null;
  // A browser that dies fails every later open() at once, and says why where the test output shows it.
  browser.on('disconnected', () => {
    if (closing) return;
    died = `Chromium exited during the tests; its last output:\n${browser.lastOutput()}`;
    console.error(died);
  });
  return {
    site,
    browser,
    open: (target = '/index.html', options) => {
      if (died) return Promise.reject(new Error(died));
      return withDeadline(openTab(browser, site, target, options), 60000, `${target} to open`);
    },
    async close() {
      closing = true;
      await withDeadline(browser.close(), 10000, 'Chromium to close').catch((error) => console.error(error.message));
      await site.close();
    },
  };
}
