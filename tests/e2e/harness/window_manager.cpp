#include "window_manager.h"

#include <stdexcept>

#include "wait.h"

namespace tovi::e2e {

WindowManager::WindowManager(XDisplay& display, const std::vector<std::string>& env,
                             const std::filesystem::path& log_stem)
    : display_(display), process_(std::make_unique<AppProcess>("/usr/bin/openbox", env, log_stem)) {
  const bool ready = eventually([&] { return display_.window_manager_running() || !process_->running(); }, 20s);
  if (!ready || !process_->running()) {
    throw std::runtime_error("openbox did not take over the display: " + process_->stderr_text());
  }
}

WindowManager::~WindowManager() {
  process_.reset();
  // The next test starts on a display without it.
  eventually([&] { return !display_.window_manager_running(); }, 10s);
}

}  // namespace tovi::e2e
