// Openbox on the test's display, for the tests whose behaviour depends on a window manager:
// placement, frames, hiding and showing, maximizing. It runs from construction until the object
// goes, and the display no longer announces it after that.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app_process.h"
#include "x_display.h"

namespace tovi::e2e {

class WindowManager {
 public:
  // Throws when it does not take over the display in time (or is not installed).
  WindowManager(XDisplay& display, const std::vector<std::string>& env, const std::filesystem::path& log_stem);
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

 private:
  XDisplay& display_;
  std::unique_ptr<AppProcess> process_;
};

}  // namespace tovi::e2e
