// The asynchronous run time: tasks, timers, a blocking pool and the way back to the main thread.
// Window operations called from a worker are carried to the main thread by the windows themselves;
// code above the shell only needs these verbs.
#pragma once

#include <chrono>
#include <functional>

namespace tovi::shell {

using Task = std::function<void()>;

class Executor {
 public:
  virtual ~Executor() = default;

  // Runs `task` on a worker thread, detached.
  virtual void spawn(Task task) = 0;
  // Runs `task` on a worker thread once `delay` has passed.
  virtual void spawn_after(std::chrono::milliseconds delay, Task task) = 0;
  // Runs `task` on the pool meant for blocking work (files, name searches).
  virtual void spawn_blocking(Task task) = 0;
  // Runs `task` on a thread of its own, for work that waits on the main thread for a long time
  // (building a window). The executor waits for the thread before it goes, so the task may use
  // whatever outlives the executor.
  virtual void spawn_thread(Task task) = 0;
  // Runs `task` on the main (event-loop) thread, after whatever it is doing now.
  virtual void post_to_main(Task task) = 0;
  virtual bool on_main_thread() const = 0;
};

}  // namespace tovi::shell
