#include "shell/desktop/single_instance_plugin.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/app.h"
#include "shell/desktop/instance_paths.h"
#include "shell/desktop/private_dir.h"
#include "shell/desktop/second_launch_listener.h"
#include "shell/desktop/second_launch_message.h"
#include "util/diagnostic.h"

namespace tovi::shell::desktop {
namespace {

using namespace std::chrono_literals;

// How long a later launch waits for the running instance to start listening or to confirm.
constexpr auto kHandOverTimeout = 5s;

std::string errno_text() { return std::strerror(errno); }

void set_timeout(int fd, std::chrono::milliseconds timeout) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool peer_is_this_user(int fd) {
  ucred peer{};
  socklen_t length = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::geteuid();
}

bool read_exactly(int fd, char* into, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, into + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool write_all(int fd, const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::send(fd, data + done, size - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<sockaddr_un> socket_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

// This process's command line, as the kernel keeps it.
std::vector<std::string> own_arguments() {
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
  return error ? std::string() : cwd.string();
}

class LinuxSingleInstancePlugin : public SingleInstancePlugin {
 public:
  LinuxSingleInstancePlugin(std::optional<std::filesystem::path> folder, SecondInstanceHandler handler)
      : folder_(std::move(folder)), handler_(std::move(handler)) {}
  ~LinuxSingleInstancePlugin() override { stop(); }

  Status<> on_build(App& app) override {
    std::filesystem::path folder;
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
    if (::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK) return unavailable(lock_path.string() + ": " + errno_text());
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
    auto listener = SecondLaunchListener::start(socket_path_, [this, &app](SecondLaunch launch) {
      app.executor().post_to_main([this, &app, launch = std::move(launch)] {
        if (handler_) handler_(app, launch.args, launch.cwd);
      });
    });
    if (!listener.ok()) return unavailable(listener.error());
    listener_ = std::move(*listener);
    return Ok{};
  }

  [[noreturn]] void hand_over_and_exit() {
    auto sent = hand_over();
    std::fflush(nullptr);
    if (!sent.ok()) {
      util::print_diagnostic("Could not reach the running instance: " + sent.error());
      ::_exit(1);
    }
    // Nothing of this process is worth cleaning up: it opened no window.
    ::_exit(0);
  }

  Status<> hand_over() {
    auto message = encode_second_launch(SecondLaunch{own_arguments(), own_working_directory()});
    if (!message.ok()) return unexpected(message.error());
    auto address = socket_address(socket_path_);
    if (!address) return unexpected(socket_path_.string() + ": the path is too long for a socket");
    // The running instance may have taken the lock and not be listening yet.
    const auto deadline = std::chrono::steady_clock::now() + kHandOverTimeout;
    for (;;) {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd < 0) return unexpected(errno_text());
      if (::connect(fd, reinterpret_cast<sockaddr*>(&*address), sizeof *address) == 0) {
        auto result = send_to(fd, *message);
        ::close(fd);
        return result;
      }
      const std::string why = errno_text();
      ::close(fd);
      if (std::chrono::steady_clock::now() >= deadline) return unexpected(socket_path_.string() + ": " + why);
      std::this_thread::sleep_for(50ms);
    }
  }

  static Status<> send_to(int fd, const std::string& message) {
    if (!peer_is_this_user(fd)) return unexpected(std::string("the socket belongs to another user"));
    set_timeout(fd, std::chrono::duration_cast<std::chrono::milliseconds>(kHandOverTimeout));
    if (!write_all(fd, message.data(), message.size())) return unexpected("cannot send: " + errno_text());
    char done = 0;
    if (!read_exactly(fd, &done, 1) || done != 1) return unexpected(std::string("no confirmation"));
    return Ok{};
  }

  void stop() {
    listener_.reset();
    if (lock_fd_ >= 0) {
      ::close(lock_fd_);
      lock_fd_ = -1;
    }
  }

  const std::optional<std::filesystem::path> folder_;
  const SecondInstanceHandler handler_;
  std::filesystem::path socket_path_;
  int lock_fd_ = -1;
  std::unique_ptr<SecondLaunchListener> listener_;
};

}  // namespace

std::shared_ptr<SingleInstancePlugin> make_single_instance_plugin(SecondInstanceHandler on_second_instance) {
  return std::make_shared<LinuxSingleInstancePlugin>(std::nullopt, std::move(on_second_instance));
}

std::shared_ptr<SingleInstancePlugin> make_single_instance_plugin_in(std::filesystem::path folder,
                                                                     SecondInstanceHandler on_second_instance) {
  return std::make_shared<LinuxSingleInstancePlugin>(std::move(folder), std::move(on_second_instance));
}

}  // namespace tovi::shell::desktop
