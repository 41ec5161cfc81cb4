#include "shell/gtk/glib_executor.h"

#include <algorithm>
#include <memory>
#include <string>

#include "util/diagnostic.h"

namespace tovi::shell::gtk {

// A task waiting in one of this executor's main-context sources.
struct GlibExecutor::Queued {
  GlibExecutor* executor;
  Task task;
  guint id = 0;
};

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
  remove_waiting_sources();
}

void GlibExecutor::finish_tasks() {
  // A task may be waiting for the main thread (call_on_main), and this is the main thread: keep
  // turning the main context until every task has ended, or the two would wait on each other.
  while (in_flight_.load() > 0) g_main_context_iteration(nullptr, TRUE);
  join_ended_threads(true);
}

// With `all`, every task has ended already: only the threads' last steps remain to wait for.
void GlibExecutor::join_ended_threads(bool all) {
  std::vector<OwnThread> ending;
  {
    std::lock_guard lock(threads_mutex_);
    for (auto it = threads_.begin(); it != threads_.end();) {
      if (all || it->ended->load()) {
        ending.push_back(std::move(*it));
        it = threads_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (OwnThread& own : ending) own.thread.join();
}

// A timer would reach this executor after it has gone, and a task for the main thread would run
// against an application that has gone: both are removed, their tasks freed without running.
void GlibExecutor::remove_waiting_sources() {
  for (;;) {
    std::unordered_set<guint> waiting;
    {
      std::lock_guard lock(sources_mutex_);
      waiting.swap(sources_);
    }
    // A freed task may queue another as it goes.
    if (waiting.empty()) return;
    for (const guint id : waiting) g_source_remove(id);
  }
}

void GlibExecutor::run_pooled(gpointer data, gpointer user_data) {
  std::unique_ptr<Task> task(static_cast<Task*>(data));
  static_cast<GlibExecutor*>(user_data)->run_counted(*task);
}

void GlibExecutor::run_counted(Task& task) {
  try {
    task();
  } catch (const std::exception& error) {
    util::print_diagnostic(std::string("A background task failed: ") + error.what());
  }
  // What the task captured goes before it counts as ended.
  task = nullptr;
  in_flight_.fetch_sub(1);
  // Wakes a main thread blocked in finish_tasks so it sees the count.
  g_main_context_wakeup(nullptr);
}

void GlibExecutor::spawn_thread(Task task) {
  // Threads whose task has ended are joined here, so a long run does not gather them.
  join_ended_threads(false);
  auto ended = std::make_shared<std::atomic<bool>>(false);
  in_flight_.fetch_add(1);
  std::lock_guard lock(threads_mutex_);
  try {
    threads_.push_back(OwnThread{std::thread([this, task = std::move(task), ended]() mutable {
                                   run_counted(task);
                                   ended->store(true);
                                 }),
                                 ended});
  } catch (...) {
    in_flight_.fetch_sub(1);
    throw;
  }
}

void GlibExecutor::spawn(Task task) {
  in_flight_.fetch_add(1);
  g_thread_pool_push(workers_, new Task(std::move(task)), nullptr);
}

void GlibExecutor::spawn_blocking(Task task) {
  in_flight_.fetch_add(1);
  g_thread_pool_push(blocking_, new Task(std::move(task)), nullptr);
}

template <class AddSource>
void GlibExecutor::queue(Task task, AddSource add) {
  // Held until the id is kept: the source may run on the main thread before `add` has returned.
  std::lock_guard lock(sources_mutex_);
  auto* queued = new Queued{this, std::move(task)};
  queued->id = add(queued);
  sources_.insert(queued->id);
}

void GlibExecutor::forget(const Queued& queued) {
  std::lock_guard lock(sources_mutex_);
  sources_.erase(queued.id);
}

void GlibExecutor::release(gpointer data) { delete static_cast<Queued*>(data); }

gboolean GlibExecutor::run_on_main(gpointer data) {
  auto& queued = *static_cast<Queued*>(data);
  queued.executor->forget(queued);
  queued.task();
  return G_SOURCE_REMOVE;
}

gboolean GlibExecutor::hand_to_workers(gpointer data) {
  auto& queued = *static_cast<Queued*>(data);
  queued.executor->forget(queued);
  queued.executor->spawn(std::move(queued.task));
  return G_SOURCE_REMOVE;
}

void GlibExecutor::spawn_after(std::chrono::milliseconds delay, Task task) {
  queue(std::move(task), [delay](Queued* queued) {
    return g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), hand_to_workers, queued, release);
  });
}

void GlibExecutor::post_to_main(Task task) {
  // An idle source rather than g_main_context_invoke, which would run at once on the main thread.
  queue(std::move(task), [](Queued* queued) {
    return g_idle_add_full(G_PRIORITY_DEFAULT, run_on_main, queued, release);
  });
}

}  // namespace tovi::shell::gtk
