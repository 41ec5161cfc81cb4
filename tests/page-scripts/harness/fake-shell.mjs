// A stand-in for the shell's global page object, shaped like the real one (src/shell/gtk/bridge_scripts.cpp):
// `invoke(command, args)` and `window.getCurrentWindow()`. Every call goes to the test (through one
// exposed binding), which records it and answers as told.

/** Name of the shell's page object in the main frame. The page scripts reach it through one accessor. */
export const PAGE_OBJECT_NAME = '__TOVI__';

/** Name of the binding that carries page-side calls to the test process. */
export const HARNESS_BINDING = '__toviHarnessCall';

/** Page-side source of the fake page object; main frame only, like the real one. */
export function fakeShellSource({ withWindow }) {
  return `if (window.top === window) {
  const call = (kind, name, args) =>
    window.${HARNESS_BINDING}({ kind, name, args }).then((reply) => {
      if (reply && reply.rejected) throw reply.error;
      return reply ? reply.value : null;
    });
  const appWindow = Object.freeze({
    label: 'tovi',
    isFullscreen: () => call('window', 'isFullscreen', []),
    setFullscreen: (flag) => call('window', 'setFullscreen', [flag]),
    startDragging: () => call('window', 'startDragging', []),
  });
  const shell = { invoke: (cmd, args) => call('invoke', cmd, args === undefined ? {} : args) };
  if (${withWindow ? 'true' : 'false'}) shell.window = Object.freeze({ getCurrentWindow: () => appWindow });
  Object.defineProperty(window, ${JSON.stringify(PAGE_OBJECT_NAME)}, { value: Object.freeze(shell) });
}`;
}

/**
 * Answers one call. A reply is { value }, { error: 'text' } (the promise is rejected with that plain
 * text, as the real bridge does), or a function (args, call) returning the value, possibly async;
 * a function that throws rejects with the thrown message.
 */
export async function answer(reply, args, call) {
  if (reply === undefined) return { value: null };
  if (typeof reply === 'function') {
    try {
      const value = await reply(args, call);
      return { value: value === undefined ? null : value };
    } catch (error) {
      return { rejected: true, error: typeof error === 'string' ? error : String(error?.message ?? error) };
    }
  }
  if ('error' in reply) return { rejected: true, error: reply.error };
  return { value: reply.value === undefined ? null : reply.value };
}

/** Default behaviour of the current-window handle: a window that remembers its fullscreen state. */
export function defaultWindowReplies(state) {
  return {
    isFullscreen: () => state.fullscreen,
    setFullscreen: ([flag]) => {
      state.fullscreen = Boolean(flag);
      return null;
    },
    startDragging: () => null,
  };
}
