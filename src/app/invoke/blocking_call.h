// Running a blocking file-system call on the run time's blocking pool and waiting for it.
#pragma once

#include <future>
#include <optional>
#include <type_traits>

#include "shell/executor.h"

namespace tovi::app {

// The job's result, or nullopt when the pool dropped the job without running it. On the main
// thread the job runs in place: waiting there for the pool would stall the event loop anyway.
template <class Job>
auto run_blocking(shell::Executor& executor, Job job) -> std::optional<std::invoke_result_t<Job&>> {
  using Value = std::invoke_result_t<Job&>;
  if (executor.on_main_thread()) return job();
  auto promise = std::make_shared<std::promise<Value>>();
  auto future = promise->get_future();
  executor.spawn_blocking([promise, job = std::move(job)]() mutable { promise->set_value(job()); });
  promise.reset();  // only the job holds it now: a dropped job breaks the promise
  try {
    return future.get();
  } catch (const std::future_error&) {
    return std::nullopt;
  }
}

}  // namespace tovi::app
