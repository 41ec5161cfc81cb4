#include "app/window/main_page_load.h"

#include <atomic>
#include <memory>

#include "app/window/window_settings.h"

namespace tovi::app {
namespace {

// Managed by the application from the first finished load of the main window on.
struct MainPageLoad {
  std::atomic<bool> failed{false};
};

constexpr int kFirstHttpErrorStatus = 400;

}  // namespace

void note_main_page_load(shell::App& app, const shell::WindowHandle& window, const shell::PageLoadEvent& event) {
  if (event.phase != shell::PageLoadPhase::Finished || window->label() != kMainWindowLabel) return;
  auto state = app.state<MainPageLoad>();
  if (!state) {
    state = std::make_shared<MainPageLoad>();
    app.manage(state);
  }
  state->failed = event.failed || event.http_status >= kFirstHttpErrorStatus;
}

bool main_page_load_failed(const shell::App& app) {
  const auto state = app.state<MainPageLoad>();
  return state && state->failed;
}

}  // namespace tovi::app
