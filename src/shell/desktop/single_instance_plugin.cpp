/*
 * on_build decides which role this process plays: it takes a non-blocking exclusive flock on
 * instance.lock, and the holder listens on instance.sock while a process that finds the lock held
 * hands its command line over and exits. Each setup failure only prints a diagnostic and returns
 * success, so the program runs on as an independent instance. Launches received on the listener
 * thread are posted to the main thread and passed to the handler there. The lock descriptor stays
 * open while the instance runs, and stop, called on the Exit event and in the destructor, drops
 * the listener before releasing the lock.
 */
#include "shell/desktop/single_instance_plugin.h"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "shell/app.h"
#include "shell/desktop/instance_paths.h"
#include "shell/desktop/private_dir.h"
#include "shell/desktop/second_launch_listener.h"
#include "shell/desktop/second_launch_sender.h"
#include "util/diagnostic.h"
#include "util/errno_text.h"

namespace tovi::shell::desktop {
namespace {

using namespace std::chrono_literals;

// How long a later launch waits for the running instance to start listening or to confirm.
constexpr auto kHandOverTimeout = 5s;

// This process's command line, as the kernel keeps it.
std::vector<std::string> own_arguments() {
  // Arguments are NUL-terminated: "a\0\0b\0" gives {"a", "", "b"}; a last argument without its NUL
  // is still taken to the end, and an unreadable file gives no arguments.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::size_t start = 0;
  while (start < all.size()) {
    const std::size_t end = all.find('\0', start);
    args.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return args;
}

std::string own_working_directory() {
  std::error_code error;
  auto cwd = std::filesystem::current_path(error);
  // An unreadable working directory becomes an empty folder rather than stopping the hand-over.
  return error ? std::string() : cwd.string();
}

class LinuxSingleInstancePlugin : public SingleInstancePlugin {
 public:
  // Made before GTK starts, which takes the launch's token out of the environment.
  LinuxSingleInstancePlugin(std::optional<std::filesystem::path> folder, SecondInstanceHandler handler)
      : folder_(std::move(folder)),
        handler_(std::move(handler)),
        activation_token_(activation_token_from_environment()) {}
  ~LinuxSingleInstancePlugin() override { stop(); }

  Status<> on_build(App& app) override {
    std::filesystem::path folder;
    // A folder given at construction is used as is; otherwise one is made from the app identifier,
    // and failing to make it disables the check.
    if (folder_) {
      folder = *folder_;
    } else {
      auto made = private_runtime_dir(app.identifier());
      if (!made.ok()) return unavailable(made.error());
      folder = *made;
    }
    socket_path_ = folder / "instance.sock";
    const auto lock_path = folder / "instance.lock";
    auto lock = open_lock_file(lock_path);
    if (!lock.ok()) return unavailable(lock.error());
    lock_fd_ = *lock;
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting; that case alone
    // means another instance runs, and any other error disables the check.
    if (::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK) return unavailable(lock_path.string() + ": " + util::errno_text());
      hand_over_and_exit();
    }
    return listen_for_later_launches(app);
  }

  void on_run_event(App&, const RunEvent& event) override {
    if (event.kind == RunEventKind::Exit) stop();
  }

 private:
  // Without the check the program still runs, only as one more independent instance.
  Status<> unavailable(const std::string& why) {
    util::print_diagnostic("Single-instance check unavailable: " + why);
    return Ok{};
  }

  // The lock holder owns the socket name, so whatever is there now is stale or foreign.
  Status<> listen_for_later_launches(App& app) {
    // The callback runs on the listener thread and only posts; the handler runs later on the main
    // thread, with the launch moved into the posted task.
    auto listener = SecondLaunchListener::start(socket_path_, [this, &app](SecondLaunch launch) {
      app.executor().post_to_main([this, &app, launch = std::move(launch)] {
        if (handler_) handler_(app, launch.args, launch.cwd, launch.activation_token);
      });
    });
    if (!listener.ok()) return unavailable(listener.error());
    listener_ = std::move(*listener);
    return Ok{};
  }

  [[noreturn]] void hand_over_and_exit() {
    auto sent = hand_over_launch(
        socket_path_, SecondLaunch{own_arguments(), own_working_directory(), activation_token_},
        kHandOverTimeout);
    // _exit runs no atexit handlers and does not flush stdio, so output buffered so far is flushed
    // here first.
    std::fflush(nullptr);
    if (!sent.ok()) {
      util::print_diagnostic("Could not reach the running instance: " + sent.error());
      ::_exit(1);
    }
    // Nothing of this process is worth cleaning up: it opened no window.
    ::_exit(0);
  }

  void stop() {
    // The listener goes first, while the lock is still held, so it stops and removes its socket
    // before a new launch can take the lock; a second call finds both already released.
    listener_.reset();
    if (lock_fd_ >= 0) {
      ::close(lock_fd_);
      lock_fd_ = -1;
    }
  }

  const std::optional<std::filesystem::path> folder_;
  const SecondInstanceHandler handler_;
  const std::string activation_token_;
  std::filesystem::path socket_path_;
  int lock_fd_ = -1;
  std::unique_ptr<SecondLaunchListener> listener_;
};

}  // namespace

std::shared_ptr<SingleInstancePlugin> make_single_instance_plugin(SecondInstanceHandler on_second_instance) {
  // With no folder, on_build makes the private runtime folder from the app identifier.
  return std::make_shared<LinuxSingleInstancePlugin>(std::nullopt, std::move(on_second_instance));
}

std::shared_ptr<SingleInstancePlugin> make_single_instance_plugin_in(std::filesystem::path folder,
                                                                     SecondInstanceHandler on_second_instance) {
  return std::make_shared<LinuxSingleInstancePlugin>(std::move(folder), std::move(on_second_instance));
}

}  // namespace tovi::shell::desktop
