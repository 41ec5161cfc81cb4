// Runs the real executable (the end-to-end build, automation compiled in) for one test file: a fresh
// user, the local sites, the program with TOVI_AUTOMATION=1, one WebKitWebDriver attached to it, and
// one WebDriver session on the program's main window. Every wait has a deadline; a program or driver
// that dies makes every later command fail at once with its last output.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync, chmodSync, readFileSync, rmSync, existsSync, readdirSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startSite } from '../../page-scripts/harness/site.mjs';
import { Session } from './webdriver.mjs';
import { startDesktopBus } from './desktop-bus.mjs';

const HERE = path.dirname(fileURLToPath(import.meta.url));
export const REPO = path.resolve(HERE, '..', '..', '..');
/** The executable under test: $TOVI_APP, else the end-to-end build's. */
export const APP = process.env.TOVI_APP ?? path.join(REPO, 'build', 'e2e', 'tovi-melowyn');
/** A build of the same program with another configuration (tests/e2e/tovi.NAME.json), beside APP's. */
export const variant = (name) => path.join(path.dirname(APP), 'tests', 'e2e', `tovi-melowyn-${name}`);
const DRIVER = process.env.TOVI_WEBDRIVER ?? 'WebKitWebDriver';
/** The origin tests/e2e/tovi.test.json configures: only its pages may call the native commands. */
export const APP_PORT = 38917;
export const DOWNLOADS = 'Downloads-xdg';

const START_TIMEOUT = 45000; // a cold engine start on a busy machine
/** Options of a test: its own time-out, well above its waits. */
export const STEP = { timeout: 60000 };
const LAST_OUTPUT = 6000;

/** A child process whose output is kept (the tail) and whose end is a rejected promise. */
class Child {
  constructor(name, command, args, env) {
    this.name = name;
    this.output = '';
    this.exited = null;
    this.process = spawn(command, args, { env, detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
    const keep = (chunk) => {
      this.output = (this.output + chunk.toString()).slice(-LAST_OUTPUT);
    };
    this.process.stdout.on('data', keep);
    this.process.stderr.on('data', keep);
    this.death = new Promise((resolve, reject) => {
      const fail = (description) => {
        if (this.exited) return;
        this.exited = description;
        reject(new Error(this.report()));
      };
      this.process.on('error', (error) => fail(`could not start: ${error.message}`));
      this.process.on('exit', (code, signal) => fail(signal ? `killed by ${signal}` : `exited with code ${code}`));
    });
    this.death.catch(() => {});
  }

  get pid() {
    return this.process.pid;
  }

  report() {
    return `${this.name} ${this.exited}; its last output:\n${this.output || '(none)'}`;
  }

  /** Ends the whole process group (the engine's helpers too): asks, then insists. */
  async stop(grace = 3000) {
    if (this.exited || !this.pid) return;
    const ended = this.death.catch(() => {});
    const signal = (name) => {
      try {
        process.kill(-this.pid, name);
      } catch {
        /* already gone */
      }
    };
    signal('SIGTERM');
    const timer = new Promise((resolve) => setTimeout(resolve, grace));
    await Promise.race([ended, timer]);
    signal('SIGKILL');
    await Promise.race([ended, new Promise((resolve) => setTimeout(resolve, 1000))]);
  }
}

// Another run on this machine may hold the configured port for a while (the end-to-end layer uses it
// too): wait for it rather than fail, within a deadline.
async function siteOnConfiguredPort() {
  const deadline = Date.now() + 60000;
  for (;;) {
    try {
      return await startSite({ port: APP_PORT });
    } catch (error) {
      if (error.code !== 'EADDRINUSE' || Date.now() > deadline) throw error;
      await sleep(250);
    }
  }
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** Writes a fresh user: XDG folders, the download folder, and a "system browser" that records. */
function makeHome() {
  const home = mkdtempSync(path.join(os.tmpdir(), 'tovi-webkit-'));
  for (const dir of ['data/applications', 'config', 'cache', 'state', DOWNLOADS]) {
    mkdirSync(path.join(home, dir), { recursive: true });
  }
  mkdirSync(path.join(home, 'runtime'), { mode: 0o700 });
  writeFileSync(path.join(home, 'config', 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="$HOME/${DOWNLOADS}"\n`);
  const recorder = path.join(home, 'record-open');
  writeFileSync(recorder, `#!/bin/sh\nprintf '%s\\n' "$1" >> "${home}/opened"\n`);
  chmodSync(recorder, 0o755);
  const schemes = ['http', 'https', 'mailto', 'tel'].map((s) => `x-scheme-handler/${s}`);
  writeFileSync(path.join(home, 'data', 'applications', 'tovi-test-browser.desktop'),
    `[Desktop Entry]\nType=Application\nName=Test browser\nExec=${recorder} %u\nMimeType=${schemes.join(';')};\nNoDisplay=true\n`);
  writeFileSync(path.join(home, 'config', 'mimeapps.list'),
    `[Default Applications]\n${schemes.map((s) => `${s}=tovi-test-browser.desktop`).join('\n')}\n`);
  return home;
}

function environment(home, inspectorPort) {
  const env = { ...process.env };
  for (const name of Object.keys(env)) {
    if (name === 'HOME' || name.startsWith('XDG_')) delete env[name];
  }
  return {
    ...env,
    HOME: home,
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
    XDG_STATE_HOME: path.join(home, 'state'),
    XDG_RUNTIME_DIR: path.join(home, 'runtime'),
    // The accessibility bus is not under test; without this every start waits for it.
    NO_AT_BRIDGE: '1',
    TOVI_AUTOMATION: '1',
    WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspectorPort}`,
  };
}

async function waitUntil(what, check, { timeout, interval = 50, guard = () => {} }) {
  const deadline = Date.now() + timeout;
  for (;;) {
    guard();
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out after ${timeout} ms waiting for ${what}`);
    await sleep(interval);
  }
}

/**
 * Starts everything for one test file; gives the running program:
 *   site           the local sites (site.origin is the configured origin, http://127.0.0.1:38917)
 *   driver         the WebDriver session (harness/webdriver.mjs)
 *   home           the fresh user's home; downloadDir its download folder
 *   opened()       the addresses handed to the system browser so far
 *   notifications  what the desktop's notification server was asked to show ({ summary, body, closed, ... })
 *   badges         the launcher badge updates sent ({ count, visible })
 *   restartNotificationServer({ silent, capabilitiesAfter })  the notification server taken down and up again
 *   capabilityQuestions()  how often the notification server was asked what it can do
 *   silenceNotificationServer()  the notification server stops answering, keeping its name
 *   open(path)     navigates the main window to a page of the site (or an absolute address) and waits
 *                  until the page scripts have run
 *   close()        ends everything (call it from after())
 * Options: env (variables over the test environment), startTimeout (for New Session), executable (APP,
 * or variant('find-frameless'): the find panel on and no window decorations).
 */
export async function startApp({ env: extraEnv = {}, startTimeout = START_TIMEOUT, executable = APP } = {}) {
  if (!existsSync(executable)) {
    throw new Error(`no executable at ${executable}: build the end-to-end configuration with -DTOVI_AUTOMATION=ON`);
  }
  if (!process.env.DBUS_SESSION_BUS_ADDRESS) throw new Error('no session bus: run under dbus-run-session (see README.md)');
  const home = makeHome();
  const site = await siteOnConfiguredPort();
  const desktop = await startDesktopBus();
  const [inspectorPort, driverPort] = await Promise.all([freePort(), freePort()]);
  const env = { ...environment(home, inspectorPort), ...extraEnv };
  const program = new Child('the program', executable, [], env);
  const driverProcess = new Child('WebKitWebDriver', DRIVER, [`--port=${driverPort}`, `--target=127.0.0.1:${inspectorPort}`], env);
  const base = `http://127.0.0.1:${driverPort}`;
  const guard = () => {
    if (program.exited) throw new Error(program.report());
    if (driverProcess.exited) throw new Error(driverProcess.report());
  };
  const death = Promise.race([program.death, driverProcess.death]);
  death.catch(() => {});

  const app = {
    site,
    home,
    program,
    driverProcess,
    downloadDir: path.join(home, DOWNLOADS),
    notifications: desktop.notifications,
    notificationCapabilities: desktop.capabilities,
    restartNotificationServer: desktop.restartNotificationServer,
    capabilityQuestions: desktop.capabilityQuestions,
    silenceNotificationServer: desktop.silenceNotificationServer,
    badges: desktop.badges,
    driver: null,
    guard,
    opened() {
      const file = path.join(home, 'opened');
      return existsSync(file) ? readFileSync(file, 'utf8').split('\n').filter(Boolean) : [];
    },
    downloads() {
      return readdirSync(app.downloadDir);
    },
    async open(target = '/index.html') {
      const url = /^[a-z]+:/i.test(target) ? target : site.url(target);
      await app.driver.navigate(url);
      return app.driver;
    },
    /**
     * Clicks (`clicks` times: 2 is a double click) with the real X pointer (xdotool, button 1 left, 3 right)
     * at the centre of the element matched by `selector` in the
     * main window: for input WebDriver cannot give exactly (a right-click through the driver also
     * follows a link).
     */
    async xClick(selector, button = 1, clicks = 1) {
      await app.xdotool(selector, ['click', '--repeat', String(clicks), '--delay', '60', String(button)]);
    },
    /**
     * Moves the X pointer to the centre of `selector` in the main window, then runs xdotool `commands`.
     * `host >>> inner` reaches into the open shadow root of the element `host` matches, or into the
     * document of a same-origin frame when `host` is the frame.
     */
    async xdotool(selector, commands) {
      const rect = await app.driver.execute((css) => {
        let root = document;
        let element = null;
        let left = 0;
        let top = 0;
        for (const part of css.split(' >>> ')) {
          if (element && element.contentDocument) {
            const frame = element.getBoundingClientRect();
            left += frame.left + element.clientLeft;
            top += frame.top + element.clientTop;
            root = element.contentDocument;
          } else if (element) {
            root = element.shadowRoot;
          }
          element = root.querySelector(part);
        }
        const box = element.getBoundingClientRect();
        return { x: Math.round(left + box.left + box.width / 2), y: Math.round(top + box.top + box.height / 2) };
      }, selector);
      execFileSync('xdotool', ['mousemove', '--window', app.xWindow(), String(rect.x), String(rect.y), ...commands]);
    },
    /**
     * Makes xclip the owner of the X clipboard, offering `text` under the one `target` (UTF8_STRING alone is
     * what terminals offer); gives the function that ends it.
     */
    async ownClipboard(text, target) {
      const owner = spawn('xclip', ['-quiet', '-selection', 'clipboard', '-t', target], { stdio: ['pipe', 'ignore', 'pipe'] });
      let output = '';
      let failure = null;
      owner.on('error', (error) => { failure = `xclip could not start (scripts/install-deps.sh installs it): ${error.message}`; });
      owner.on('exit', (code) => { failure ??= `xclip ended with code ${code}: ${output}`; });
      owner.stderr.on('data', (chunk) => { output += chunk; });
      owner.stdin.on('error', () => {}); // an xclip that did not start reads nothing
      owner.stdin.end(text);
      const stop = () => {
        owner.removeAllListeners('exit');
        if (owner.exitCode === null && owner.signalCode === null) owner.kill();
      };
      try {
        await app.waitUntil(`xclip to own the clipboard (${target})`, () => {
          if (failure) throw new Error(failure);
          return output.includes('Waiting for selection requests');
        });
      } catch (error) {
        stop();
        throw error;
      }
      return stop;
    },
    /** The text the page reads from the clipboard. */
    clipboardText: () => app.driver.executeAsync(() => navigator.clipboard.readText()),
    /** The X window of the program's main window. */
    xWindow() {
      const windows = execFileSync('xdotool', ['search', '--onlyvisible', '--pid', String(program.pid)], { encoding: 'utf8' })
        .split('\n').filter(Boolean);
      if (windows.length === 0) throw new Error('no visible window of the program');
      return windows[0];
    },
    /** The main window's position on the screen. */
    xPosition() {
      const out = execFileSync('xdotool', ['getwindowgeometry', app.xWindow()], { encoding: 'utf8' });
      const [, x, y] = /Position: (-?\d+),(-?\d+)/.exec(out);
      return { x: Number(x), y: Number(y) };
    },
    waitUntil: (what, check, options = {}) => waitUntil(what, check, { timeout: 10000, guard, ...options }),
    async close() {
      if (app.driver) await app.driver.delete().catch(() => {});
      await driverProcess.stop();
      await program.stop();
      await desktop.close();
      await site.close();
      rmSync(home, { recursive: true, force: true });
    },
  };

  try {
    await waitUntil('the driver to listen', async () => {
      try {
        const response = await fetch(`${base}/status`, { signal: AbortSignal.timeout(1000) });
        return response.ok;
      } catch {
        return false;
      }
    }, { timeout: 10000, guard });
    app.driver = await newSession(base, guard, death, startTimeout);
  } catch (error) {
    await app.close();
    throw error;
  }
  return app;
}

// The program opens its inspector socket while it starts; until then the driver refuses. Each try
// has its own deadline, as New Session may otherwise wait for minutes.
async function newSession(base, guard, death, timeout) {
  const deadline = Date.now() + timeout;
  let last = null;
  while (Date.now() < deadline) {
    guard();
    try {
      const response = await Promise.race([
        fetch(`${base}/session`, {
          method: 'POST',
          headers: { 'Content-Type': 'application/json' },
          body: JSON.stringify({ capabilities: { alwaysMatch: {} } }),
          signal: AbortSignal.timeout(Math.max(1000, Math.min(20000, deadline - Date.now()))),
        }),
        death,
      ]);
      const body = await response.json();
      if (response.ok) return new Session(base, body.value.sessionId, { guard, death });
      last = `${body.value?.error}: ${body.value?.message}`;
    } catch (error) {
      guard();
      last = error.message;
    }
    await sleep(200);
  }
  throw new Error(`no WebDriver session within ${timeout} ms (last answer: ${last})`);
}
