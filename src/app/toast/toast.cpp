/*
 * Builds a call to the page's `toviToast` with the message quoted as a script string literal. It
 * evaluates that call in the window's web view and prints any refusal as a diagnostic.
 */
#include "app/toast/toast.h"

#include "shell/window.h"
#include "util/diagnostic.h"
#include "util/js_string.h"

namespace tovi::app {

std::string toast_script(std::string_view message) {
  return "toviToast(" + util::js_string_literal(message) + ");";
}

void show_toast(shell::Window& window, std::string_view message) {
  const auto evaluated = window.webview().eval(toast_script(message));
  if (!evaluated.ok()) util::print_diagnostic("Failed to show toast: " + evaluated.error());
}

}  // namespace tovi::app
