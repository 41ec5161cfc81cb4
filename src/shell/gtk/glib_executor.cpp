#include "shell/gtk/glib_executor.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace tovi::shell::gtk {

namespace {

Task* box(Task task) { return new Task(std::move(task)); }

gboolean run_once_on_main(gpointer data) {
  std::unique_ptr<Task> task(static_cast<Task*>(data));
  (*task)();
  return G_SOURCE_REMOVE;
}

}  // namespace

GlibExecutor::GlibExecutor() : main_thread_(std::this_thread::get_id()) {
  const int cores = static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
  workers_ = g_thread_pool_new(&GlibExecutor::run_pooled, this, cores, FALSE, nullptr);
  // Blocking work (files, name searches) gets its own pool so it never starves the tasks.
  blocking_ = g_thread_pool_new(&GlibExecutor::run_pooled, this, 64, FALSE, nullptr);
}

GlibExecutor::~GlibExecutor() {
  finish_tasks();
  g_thread_pool_free(workers_, FALSE, TRUE);
  g_thread_pool_free(blocking_, FALSE, TRUE);
}

void GlibExecutor::finish_tasks() {
  // A task may be waiting for the main thread (call_on_main), and this is the main thread: keep
  // turning the main context until every task has ended, or the two would wait on each other.
  while (in_flight_.load() > 0) g_main_context_iteration(nullptr, TRUE);
}

void GlibExecutor::run_pooled(gpointer data, gpointer user_data) {
  auto* executor = static_cast<GlibExecutor*>(user_data);
  {
    std::unique_ptr<Task> task(static_cast<Task*>(data));
    try {
      (*task)();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "[Tovi] A background task failed: %s\n", error.what());
    }
  }
  executor->in_flight_.fetch_sub(1);
  // Wakes a main thread blocked in the destructor's loop so it sees the count.
  g_main_context_wakeup(nullptr);
}

void GlibExecutor::spawn(Task task) {
  in_flight_.fetch_add(1);
  g_thread_pool_push(workers_, box(std::move(task)), nullptr);
}

void GlibExecutor::spawn_blocking(Task task) {
  in_flight_.fetch_add(1);
  g_thread_pool_push(blocking_, box(std::move(task)), nullptr);
}

void GlibExecutor::spawn_after(std::chrono::milliseconds delay, Task task) {
  struct Timer {
    GlibExecutor* executor;
    Task task;
  };
  auto* timer = new Timer{this, std::move(task)};
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()),
      [](gpointer data) -> gboolean {
        std::unique_ptr<Timer> due(static_cast<Timer*>(data));
        due->executor->spawn(std::move(due->task));
        return G_SOURCE_REMOVE;
      },
      timer, nullptr);
}

void GlibExecutor::post_to_main(Task task) {
  // An idle source rather than g_main_context_invoke, which would run at once on the main thread.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_once_on_main, box(std::move(task)), nullptr);
}

}  // namespace tovi::shell::gtk
