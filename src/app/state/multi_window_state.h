// Managed state shared by everything that opens further windows or reads the configuration after
// start: copies of both configuration records and the counter that numbers further windows.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

#include "app/config/tovi_config.h"
#include "shell/settings/shell_config.h"

namespace tovi::app {

struct MultiWindowState {
  MultiWindowState(shell::ShellConfig shell, ToviConfig tovi)
      : shell_config(std::move(shell)), tovi_config(std::move(tovi)) {}

  // Both records are read-only once stored; only the counter changes.
  const shell::ShellConfig shell_config;
  const ToviConfig tovi_config;
  // Windows labelled so far after the main window. Further windows and pop-ups share it.
  std::atomic<std::uint32_t> window_counter{0};

  // "tovi-" and the counter after an atomic increment: "tovi-1" first, never the same twice.
  std::string next_window_label() {
    return "tovi-" + std::to_string(window_counter.fetch_add(1, std::memory_order_relaxed) + 1);
  }
};

}  // namespace tovi::app
