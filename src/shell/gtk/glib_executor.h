// The run time on GLib: two thread pools (tasks, blocking work), threads of their own for long
// work, timers on the main context that hand their task to the worker pool, and idle sources for
// the way back to the main thread. A
// source frees its task when it goes, whether it ran or not; sources still waiting when the
// executor goes are removed with it.
#pragma once

#include <glib.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <unordered_set>
#include <vector>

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
  void spawn_thread(Task task) override;
  void post_to_main(Task task) override;
  bool on_main_thread() const override { return std::this_thread::get_id() == main_thread_; }

  // Main thread only: lets queued and running tasks end (tasks may still answer pages or write
  // files), serving their calls to the main thread meanwhile, and joins the threads of their own.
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
  struct Queued;
  static void run_pooled(gpointer data, gpointer user_data);
  // Runs a task that was counted in flight, then counts it out.
  void run_counted(Task& task);
  void join_ended_threads(bool all);
  static gboolean run_on_main(gpointer data);
  static gboolean hand_to_workers(gpointer data);
  static void release(gpointer data);
  // Adds a source for `task` with `add` (g_idle_add_full or a timeout) and keeps its id.
  template <class AddSource>
  void queue(Task task, AddSource add);
  void forget(const Queued& queued);
  void remove_waiting_sources();

  std::thread::id main_thread_;
  GThreadPool* workers_ = nullptr;
  GThreadPool* blocking_ = nullptr;
  std::atomic<int> in_flight_{0};  // tasks pushed to either pool and not yet ended
  std::mutex sources_mutex_;
  std::unordered_set<guint> sources_;  // ids of this executor's sources that have not run yet

  struct OwnThread {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> ended;
  };
  std::mutex threads_mutex_;
  std::vector<OwnThread> threads_;  // spawn_thread's threads not joined yet
};

}  // namespace tovi::shell::gtk
