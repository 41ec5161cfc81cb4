// Driving a web view from a test or a benchmark on the main thread: running the GLib main loop until
// something holds, and running a script in the page. Every wait has a deadline.
#pragma once

#include <glib.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "shell/app.h"

namespace tovi::test_support {

inline bool pump_until(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Runs `body` as the body of an async function in the page (or in `world`) and gives its result as
// text, or the error's message, or a text saying that it did not finish within a minute.
inline std::string run_script(WebKitWebView* view, const char* body, const char* world = nullptr) {
  std::optional<std::string> answer;
  webkit_web_view_call_async_javascript_function(
      view, body, -1, nullptr, world, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        char* text = value ? jsc_value_to_string(value) : nullptr;
        *static_cast<std::optional<std::string>*>(data) = text ? text : (error ? error->message : "no answer");
        g_free(text);
        if (value) g_object_unref(value);
        if (error) g_error_free(error);
      },
      &answer);
  if (!pump_until([&] { return answer.has_value(); }, std::chrono::seconds(60))) {
    return "(the script did not finish within a minute)";
  }
  return *answer;
}

// Closes every window of `app` and waits (up to ten seconds) until they are gone.
inline void close_all_windows(shell::App& app) {
  for (const auto& window : app.windows()) (void)window->close();
  pump_until([&] { return app.windows().empty(); }, std::chrono::seconds(10));
}

}  // namespace tovi::test_support
