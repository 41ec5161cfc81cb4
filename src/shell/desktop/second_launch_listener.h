// The running instance's end of the single-instance socket: it serves every connection side by
// side on one thread, each with a deadline of its own, so connections that send nothing (any
// process of the user can open them) never keep a real later launch waiting. It also keeps its
// name: when the socket path is removed or replaced while it runs, it binds the path again.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "base/result.h"
#include "shell/desktop/second_launch_message.h"

namespace tovi::shell::desktop {

struct ListenerLimits {
  // How long one connection may take to deliver its message.
  std::chrono::milliseconds read_timeout{2000};
  // Connections served at once; a new one beyond this ends the oldest.
  std::size_t max_connections = 64;
  // How often the socket path is checked for still being this listener's socket.
  std::chrono::milliseconds path_check_interval{500};
};

class SecondLaunchListener {
 public:
  // Called on the listener's thread for each complete message from a process of this user; the
  // sender's confirmation byte goes out after it.
  using OnLaunch = std::function<void(SecondLaunch)>;

  // Binds `socket_path` (the caller holds the instance lock, so what is there is stale or foreign)
  // and starts serving.
  static Result<std::unique_ptr<SecondLaunchListener>> start(std::filesystem::path socket_path, OnLaunch on_launch,
                                                             ListenerLimits limits = {});
  // Stops serving and removes the socket when it is still this listener's.
  ~SecondLaunchListener();
  SecondLaunchListener(const SecondLaunchListener&) = delete;
  SecondLaunchListener& operator=(const SecondLaunchListener&) = delete;

 private:
  struct Bound;

  SecondLaunchListener(std::filesystem::path socket_path, OnLaunch on_launch, ListenerLimits limits);
  Status<> bind_path();
  void serve();
  void keep_the_path();

  const std::filesystem::path socket_path_;
  const OnLaunch on_launch_;
  const ListenerLimits limits_;
  std::unique_ptr<Bound> bound_;
  int wake_fd_ = -1;
  std::thread thread_;
};

}  // namespace tovi::shell::desktop
