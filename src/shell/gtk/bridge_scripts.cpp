/*
 * Builds the two JavaScript sources of the invoke bridge as strings. The page-world script turns
 * invoke() into a 'tovi:invoke' DOM event that carries an id. The isolated-world script checks the
 * lengths, posts the request to the native handler prefixed with the frame flag and the address,
 * and answers with a 'tovi:invoke-reply' event. The page world then matches that reply to its
 * pending promise by id.
 */
#include "shell/gtk/bridge_scripts.h"

#include "shell/invoke_message.h"


namespace tovi::shell::gtk {

// A request from the page world is one string, "<id>:<command>\n<JSON arguments>"; the answer
// "<id>:" then "1" and the JSON answer, or "0" and the rejection text (the native side sends it as
// a JSON string literal, see script_message_bridge.cpp). Strings cross worlds as they
// are; objects would be copied. The isolated world refuses what is over the limits before
// anything else reads it, then sends the native side one string that starts with what it alone
// may say: the frame flag and the frame's address.
std::string bridge_world_script() {
  // The limits are constants from shell/invoke_message.h, spliced in with std::to_string. Take the
  // detail "7:greet\n{}": the colon at 1 gives the id "7", since ids must be 1 to 16 characters.
  // The newline at 7 gives a 5-character command and 2 characters of arguments. The handler then
  // receives the flag, the address, a newline and "greet\n{}". Without a newline the arguments are
  // empty. An overlong name is shown by its first `shown` characters, less a trailing high
  // surrogate, so no half pair is printed.
  return R"JS((() => {
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tovi;
  if (!handler || window.top !== window) return;
  const frame = window.top === window ? '1' : '0';
  const maxCommand = )JS" + std::to_string(kMaxCommandName) + ", maxArgs = " + std::to_string(kMaxArguments) +
         ", maxAddress = " + std::to_string(kMaxAddress) + ", shown = " + std::to_string(kRefusedNameShown) + R"JS(;
  // The native side answers with a JSON string literal of "1" and the JSON answer, or "0" and the
  // rejection text; any other text is the engine's own refusal.
  const answerText = (text) => {
    if (text.charAt(0) === '"') {
      try {
        const decoded = JSON.parse(text);
        if (typeof decoded === 'string' && (decoded.charAt(0) === '1' || decoded.charAt(0) === '0')) return decoded;
      } catch (error) { /* not ours */ }
    }
    return '0' + text;
  };
  const answer = (id, text) => window.dispatchEvent(new CustomEvent('tovi:invoke-reply', { detail: id + ':' + text }));
  window.addEventListener('tovi:invoke', (event) => {
    const detail = event.detail;
    if (typeof detail !== 'string') return;
    const colon = detail.indexOf(':');
    if (colon < 1 || colon > 16) return;
    const id = detail.slice(0, colon);
    let newline = detail.indexOf('\n', colon + 1);
    if (newline < 0) newline = detail.length;
    if (newline - colon - 1 > maxCommand) {
      let name = detail.slice(colon + 1, colon + 1 + shown);
      const last = name.charCodeAt(name.length - 1);
      if (last >= 0xD800 && last <= 0xDBFF) name = name.slice(0, -1);
      answer(id, '0Command ' + name + '\u2026 not allowed: its name is longer than ' + maxCommand + ' characters');
      return;
    }
    const refuse = (why) => answer(id, '0Command ' + detail.slice(colon + 1, newline) + ' not allowed: ' + why);
    if (detail.length - newline - 1 > maxArgs) {
      refuse('its arguments are longer than ' + maxArgs + ' characters');
      return;
    }
    const address = location.href;
    if (address.length > maxAddress) {
      refuse("the page's address is longer than " + maxAddress + ' characters');
      return;
    }
    handler.postMessage(frame + address + '\n' + detail.slice(colon + 1)).then(
        (reply) => answer(id, answerText(String(reply))),
        (error) => answer(id, answerText(String(error && error.message ? error.message : error))));
  });
})();
)JS";
}

// JSON.parse, JSON.stringify, dispatchEvent and CustomEvent are captured when the script runs, so
// page code that replaces them later does not change what the bridge uses. A reply is "<id>:"
// followed by the flag character and the payload. An id that is not pending is ignored, and a '1'
// payload that fails to parse rejects with the parse error. Null or undefined arguments are sent
// as {}, and so is a value that stringify turns into undefined.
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
        detail: id + ':' + String(command) + '\n' + (text === undefined ? '{}' : text),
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
