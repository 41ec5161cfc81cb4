// A small W3C WebDriver client over fetch: the commands the tests use, each with a deadline, and
// each failing at once (with the program's last output) when the program or the driver has died.
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

export class WebDriverError extends Error {
  constructor(command, status, value) {
    super(`${command}: ${value?.error ?? status}: ${value?.message ?? JSON.stringify(value)}`);
    this.error = value?.error;
  }
}

export class Session {
  /**
   * base: the driver's address; id: the session; guard(): throws when a process it depends on has
   * died; deathPromise: a promise that rejects when one dies.
   */
  constructor(base, id, { guard, death }) {
    this.base = base;
    this.id = id;
    this.guard = guard;
    this.death = death;
  }

  async command(method, path, body, { timeout = 20000 } = {}) {
    this.guard();
    const url = `${this.base}/session/${this.id}${path}`;
    const request = fetch(url, {
      method,
      headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(timeout),
    }).then(async (response) => {
      const text = await response.text();
      const value = text ? JSON.parse(text).value : null;
      if (!response.ok) throw new WebDriverError(`${method} ${path}`, response.status, value);
      return value;
    });
    try {
      return await Promise.race([request, this.death]);
    } catch (error) {
      // A death explains the failure better than the driver's answer: give its news a moment.
      await Promise.race([this.death, new Promise((resolve) => setTimeout(resolve, 500))]).catch(() => {});
      this.guard();
      if (error.name === 'TimeoutError') throw new Error(`${method} ${path}: no answer in ${timeout} ms`);
      throw error;
    }
  }

  navigate(url) {
    return this.command('POST', '/url', { url });
  }
  url() {
    return this.command('GET', '/url');
  }
  title() {
    return this.command('GET', '/title');
  }
  /** Runs `script` (a function body; `arguments` holds args) in the current frame; gives its result. */
  execute(script, ...args) {
    return this.command('POST', '/execute/sync', { script: asBody(script), args });
  }
  /** Like execute, with a promise: the body's returned promise is awaited. */
  executeAsync(script, ...args) {
    const body = asBody(script);
    const wrapped = `const done = arguments[arguments.length - 1];
      Promise.resolve((function () { ${body} }).apply(this, Array.prototype.slice.call(arguments, 0, -1)))
        .then(done, (e) => done({ __error: String(e && e.message || e) }));`;
    return this.command('POST', '/execute/async', { script: wrapped, args }).then((value) => {
      if (value && typeof value === 'object' && '__error' in value) throw new Error(value.__error);
      return value;
    });
  }
  async find(css) {
    const value = await this.command('POST', '/element', { using: 'css selector', value: css });
    return value[ELEMENT];
  }
  async findAll(css) {
    const values = await this.command('POST', '/elements', { using: 'css selector', value: css });
    return values.map((v) => v[ELEMENT]);
  }
  click(element) {
    return this.command('POST', `/element/${element}/click`, {});
  }
  sendKeys(element, text) {
    return this.command('POST', `/element/${element}/value`, { text });
  }
  /** Input through the Actions API: trusted events. */
  perform(actions) {
    return this.command('POST', '/actions', { actions });
  }
  /** A trusted press and release of a mouse button (0 left, 2 right) at the element's centre. */
  mouseClick(element, button = 0) {
    return this.perform([{
      type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
      actions: [
        { type: 'pointerMove', origin: { [ELEMENT]: element }, x: 0, y: 0 },
        { type: 'pointerDown', button },
        { type: 'pointerUp', button },
      ],
    }]);
  }
  releaseActions() {
    return this.command('DELETE', '/actions');
  }
  windowHandle() {
    return this.command('GET', '/window');
  }
  windowHandles() {
    return this.command('GET', '/window/handles');
  }
  switchToWindow(handle) {
    return this.command('POST', '/window', { handle });
  }
  /** Into the frame element (an element id), or back to the top with null. */
  switchToFrame(element) {
    return this.command('POST', '/frame', { id: element === null ? null : { [ELEMENT]: element } });
  }
  closeWindow() {
    return this.command('DELETE', '/window');
  }
  alertText() {
    return this.command('GET', '/alert/text');
  }
  acceptAlert() {
    return this.command('POST', '/alert/accept', {});
  }
  screenshot() {
    return this.command('GET', '/screenshot').then((base64) => Buffer.from(base64, 'base64'));
  }
  delete() {
    return this.command('DELETE', '', undefined, { timeout: 5000 });
  }
}

function asBody(script) {
  if (typeof script === 'function') return `return (${script}).apply(this, arguments);`;
  return script;
}

/** Key values of the WebDriver key table. */
export const Key = {
  CONTROL: '\uE009', SHIFT: '\uE008', ALT: '\uE00A', META: '\uE03D', ENTER: '\uE007', ESCAPE: '\uE00C',
  BACKSPACE: '\uE003', TAB: '\uE004', F3: '\uE033', F11: '\uE03B', ARROW_DOWN: '\uE015', ARROW_UP: '\uE013',
};

/** A key chord as one action sequence: press every key in order, release in reverse. */
export function chord(...keys) {
  const down = keys.map((value) => ({ type: 'keyDown', value }));
  const up = [...keys].reverse().map((value) => ({ type: 'keyUp', value }));
  return [{ type: 'key', id: 'keyboard', actions: [...down, ...up] }];
}

export { ELEMENT };
