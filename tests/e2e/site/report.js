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

