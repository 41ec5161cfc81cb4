// toviToast(msg): a transient message box in the lower right corner; the native side shows download
// progress through it. Defined from DOMContentLoaded on, when the body exists. The message is shown as
// text: nothing is parsed as HTML, so the toast shows also on pages that enforce Trusted Types.
document.addEventListener('DOMContentLoaded', () => {
  const TOAST_STYLE =
    'max-width:60%;min-width: 80px;padding:0 12px;height: 32px;color: rgb(255, 255, 255);line-height: 32px;' +
    'text-align: center;border-radius: 8px;position: fixed; bottom:24px;right: 28px;z-index: 999999;' +
    'background: rgba(0, 0, 0,.8);font-size: 13px;';
  const SHOWN_MS = 3000;
  const FADE_MS = 500;

  window.toviToast = function toviToast(msg) {
    const toast = document.createElement('div');
    toast.textContent = msg;
    // Set through the style object, which a content-security policy does not block.
    toast.style.cssText = TOAST_STYLE;
    document.body.appendChild(toast);
    setTimeout(() => {
      toast.style.transition = 'transform 0.5s ease-in, opacity 0.5s ease-in';
      toast.style.opacity = '0';
      setTimeout(() => toast.remove(), FADE_MS);
    }, SHOWN_MS);
  };
});
