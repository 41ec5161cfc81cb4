#include "startup/context_thread.h"

#include <pthread.h>

#include <cstring>

#include "shell/settings/shell_config.h"

namespace tovi::startup {
namespace {

// Linux thread names hold 15 characters and the terminating NUL.
constexpr std::size_t kKernelNameLength = 15;

thread_local std::string t_thread_name;

struct ThreadStart {
  std::string name;
  std::function<void()> job;
  bool completed = false;
};

void* thread_main(void* argument) {
  auto* start = static_cast<ThreadStart*>(argument);
  t_thread_name = start->name;
  pthread_setname_np(pthread_self(), start->name.substr(0, kKernelNameLength).c_str());
  // An exception must not cross the thread boundary (that would terminate the process); it is
  // reported to the joining thread as an abnormal end instead.
  try {
    start->job();
    start->completed = true;
  } catch (...) {
    start->completed = false;
  }
  return nullptr;
}

std::string lower_case(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

std::string context_thread_name() {
  return "generated " + lower_case(shell::kShellName) + " context creation";
}

std::string_view current_thread_name() { return t_thread_name; }

Result<bool> run_on_own_thread(const std::string& name, std::size_t stack_size, std::function<void()> job) {
  auto failure = [&](int error) {
    return unexpected("unable to create thread with " + std::to_string(stack_size / (1024 * 1024)) +
                      "MiB stack: " + std::strerror(error));
  };
  ThreadStart start{name, std::move(job)};
  pthread_attr_t attributes;
  if (int error = pthread_attr_init(&attributes); error != 0) return failure(error);
  int error = pthread_attr_setstacksize(&attributes, stack_size);
  pthread_t thread{};
  if (error == 0) error = pthread_create(&thread, &attributes, &thread_main, &start);
  pthread_attr_destroy(&attributes);
  if (error != 0) return failure(error);
  pthread_join(thread, nullptr);
  return start.completed;
}

}  // namespace tovi::startup
