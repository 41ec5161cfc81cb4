// The browser engine inside a window. Every call may come from any thread: the backend carries
// it to the main thread and waits for the answer where there is one.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "shell/cookie.h"
#include "shell/theme.h"

namespace tovi::shell {

class WebView {
 public:
  virtual ~WebView() = default;

  // Same as the label of the window that holds it.
  virtual const std::string& label() const = 0;

  // The address of the page shown now, as the engine reports it.
  virtual Result<std::string> url() const = 0;
  virtual Status<> navigate(const std::string& url) = 0;
  // Runs `script` in the main frame; the result is not waited for.
  virtual Status<> eval(const std::string& script) = 0;
  virtual Status<> reload() = 0;
  virtual Status<> go_back() = 0;
  virtual Status<> go_forward() = 0;
  // 1.0 is 100 %.
  virtual Status<> set_zoom(double factor) = 0;
  virtual Result<std::vector<Cookie>> cookies_for(const std::string& url) = 0;
  // The engine keeps no passwords here; the setting is recorded so it reads back.
  virtual Status<> set_password_autosave(bool enabled) = 0;
  virtual Status<> print() = 0;
  virtual Status<> toggle_devtools() = 0;

  // Queues `job` to run later on the main thread with this web view; an error when it cannot be
  // queued (the web view is gone).
  virtual Status<> run_on_main(std::function<void(WebView&)> job) = 0;
};

}  // namespace tovi::shell
