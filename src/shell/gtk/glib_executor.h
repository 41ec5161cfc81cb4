// The run time on GLib: two thread pools (tasks, blocking work), timers on the main context that
// hand their task to the worker pool, and idle sources for the way back to the main thread.
#pragma once

#include <glib.h>

#include <atomic>
#include <future>
#include <thread>
#include <type_traits>

#include "shell/executor.h"

namespace tovi::shell::gtk {

class GlibExecutor : public Executor {
 public:
  // Call on the thread that will run the GTK main loop.
  GlibExecutor();
  ~GlibExecutor() override;

  void spawn(Task task) override;
  void spawn_after(std::chrono::milliseconds delay, Task task) override;
  void spawn_blocking(Task task) override;
  void post_to_main(Task task) override;
  bool on_main_thread() const override { return std::this_thread::get_id() == main_thread_; }

  // Main thread only: lets queued and running tasks end (tasks may still answer pages or write
  // files), serving their calls to the main thread meanwhile.
  void finish_tasks();

  // Runs `job` on the main thread and returns its result, waiting when called from elsewhere.
  template <class F>
  auto call_on_main(F&& job) -> std::invoke_result_t<F> {
    using R = std::invoke_result_t<F>;
    if (on_main_thread()) return job();
    std::promise<R> promise;
    auto future = promise.get_future();
    post_to_main([&] {
      if constexpr (std::is_void_v<R>) {
        job();
        promise.set_value();
      } else {
        promise.set_value(job());
      }
    });
    return future.get();
  }

 private:
  static void run_pooled(gpointer data, gpointer user_data);

  std::thread::id main_thread_;
  GThreadPool* workers_ = nullptr;
  GThreadPool* blocking_ = nullptr;
  std::atomic<int> in_flight_{0};  // tasks pushed to either pool and not yet ended
};

}  // namespace tovi::shell::gtk
