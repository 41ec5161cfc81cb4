#include "shell/gtk/bridge_scripts.h"


namespace tovi::shell::gtk {

// Messages between the two worlds are strings: "<id>:" then "1" and the JSON answer, or "0" and
// the rejection text. Strings cross worlds as they are; objects would be copied.
std::string bridge_world_script() {
  return R"JS((() => {
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tovi;
  if (!handler || window.top !== window) return;
  const parse = JSON.parse;
  window.addEventListener('tovi:invoke', (event) => {
    if (typeof event.detail !== 'string') return;
    let request;
    try { request = parse(event.detail); } catch (_) { return; }
    if (!request || typeof request.id !== 'number') return;
    const answer = (text) => window.dispatchEvent(
        new CustomEvent('tovi:invoke-reply', { detail: request.id + ':' + text }));
    handler.postMessage({
      cmd: String(request.cmd),
      args: typeof request.args === 'string' ? request.args : '{}',
      url: String(location.href),
      top: window.top === window,
    }).then((reply) => answer(String(reply)),
            (error) => answer('0' + String(error && error.message ? error.message : error)));
  });
})();
)JS";
}

std::string page_object_script() {
  return R"JS((() => {
  if (window.__TOVI__) return;
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const Event = CustomEvent;
  const pending = new Map();
  let nextId = 1;
  window.addEventListener('tovi:invoke-reply', (event) => {
    const detail = event.detail;
    if (typeof detail !== 'string') return;
    const colon = detail.indexOf(':');
    const id = Number(detail.slice(0, colon));
    const waiting = pending.get(id);
    if (!waiting) return;
    pending.delete(id);
    const payload = detail.slice(colon + 2);
    if (detail.charAt(colon + 1) === '1') {
      let value;
      try { value = parse(payload); } catch (error) { waiting.reject(String(error)); return; }
      waiting.resolve(value);
    } else {
      waiting.reject(payload);
    }
  });
  function invoke(command, args) {
    return new Promise((resolve, reject) => {
      let text;
      try {
        text = stringify(args === undefined || args === null ? {} : args);
      } catch (error) {
        reject(String(error));
        return;
      }
      const id = nextId++;
      pending.set(id, { resolve, reject });
      dispatch.call(window, new Event('tovi:invoke', {
        detail: stringify({ id, cmd: String(command), args: text }),
      }));
    });
  }
  const currentWindow = Object.freeze({
    isFullscreen: () => invoke('plugin:window|is_fullscreen'),
    setFullscreen: (value) => invoke('plugin:window|set_fullscreen', { value: !!value }),
    startDragging: () => invoke('plugin:window|start_dragging'),
  });
  Object.defineProperty(window, '__TOVI__', {
    value: Object.freeze({
      invoke,
      window: Object.freeze({ getCurrentWindow: () => currentWindow }),
    }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
)JS";
}

}  // namespace tovi::shell::gtk
