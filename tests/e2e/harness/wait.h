// Bounded waiting: every wait in the end-to-end tests polls a condition until a deadline.
#pragma once

#include <chrono>
#include <thread>

namespace tovi::e2e {

using namespace std::chrono_literals;

// Polls `condition` every `step` until it holds or `timeout` has passed; true when it held.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds timeout,
                std::chrono::milliseconds step = 50ms) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(step);
  }
}

}  // namespace tovi::e2e
