// Inside a web component's open shadow root, an event's target and document.activeElement are only the
// component itself, as the page's listeners see it: the element the user clicked or typed into is the
// first of the event's composed path, and the focused one is found through the shadow roots' own
// activeElement.

function eventOrigin(event) {
  return typeof event.composedPath === 'function' ? event.composedPath()[0] : event.target;
}

function focusedElement() {
  let element = document.activeElement;
  while (element && element.shadowRoot && element.shadowRoot.activeElement) element = element.shadowRoot.activeElement;
  return element;
}
