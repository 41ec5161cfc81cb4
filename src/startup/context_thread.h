// Running a job on a named thread of its own with a chosen stack size, and waiting for it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace tovi::startup {

inline constexpr std::size_t kContextThreadStackSize = 8 * 1024 * 1024;

// "generated shell context creation": 32 characters. Linux keeps only 15 of them as the kernel's
// thread name ("generated shell"); the full name stays with the thread (current_thread_name()).
std::string context_thread_name();

// Starts `job` on a new thread named `name` with a stack of `stack_size` bytes and joins it at once.
// Returns whether the job ran to its end (false: an exception escaped it). Fails only when the thread
// cannot be started: "unable to create thread with <N>MiB stack: <system error>".
Result<bool> run_on_own_thread(const std::string& name, std::size_t stack_size, std::function<void()> job);

// The full name given to the calling thread by run_on_own_thread; "" on other threads.
std::string_view current_thread_name();

}  // namespace tovi::startup
