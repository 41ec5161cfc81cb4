// Pages tell the test what they saw by reporting to the origin that served them.
function e2eReport(name, value) {
  return fetch('/report?name=' + encodeURIComponent(name) + '&value=' + encodeURIComponent(String(value)));
}

// What a command's promise ended with, as one line of text.
function e2eOutcome(promise) {
  return Promise.resolve(promise).then(
    (value) => 'resolved ' + JSON.stringify(value),
    (error) => 'rejected ' + (error && error.message ? error.message : String(error)));
}


// Reports every toast the native side shows in this page as "toast-1", "toast-2"... The page
// scripts define toviToast when the document has loaded.
function e2eReportToasts() {
  document.addEventListener('DOMContentLoaded', () => {
    const show = window.toviToast;
    let count = 0;
    window.toviToast = (message) => {
      e2eReport('toast-' + ++count, message);
      if (show) show(message);
    };
  });
}
