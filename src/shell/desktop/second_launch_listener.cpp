/*
 * Serves the single-instance socket for the running instance. start binds the path, makes an
 * eventfd for shutdown and runs serve on its own thread until the destructor signals that eventfd
 * and joins it. serve polls the wake fd, the listening socket and each open connection; it accepts
 * only peers of this user, reads length-prefixed messages, passes each decoded launch to on_launch
 * and answers with one byte. From time to time it checks by device and inode that the path still
 * names its own socket, and binds again if not.
 */
#include "shell/desktop/second_launch_listener.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "shell/desktop/instance_paths.h"
#include "shell/desktop/unix_socket.h"
#include "util/diagnostic.h"
#include "util/errno_text.h"

namespace tovi::shell::desktop {

using Clock = std::chrono::steady_clock;

// The socket this listener bound, and which file that made at the path.
struct SecondLaunchListener::Bound {
  int fd = -1;
  // Device and inode identify the file that bind created, so the path can later be recognised as
  // still this socket.
  dev_t device = 0;
  ino_t inode = 0;
  ~Bound() {
    if (fd >= 0) ::close(fd);
  }
};

namespace {

constexpr int kBindAttempts = 4;
constexpr std::size_t kLengthPrefix = 4;

struct Connection {
  int fd;
  Clock::time_point deadline;
  std::string received;
};

void drop(Connection& connection) {
  if (connection.fd >= 0) ::close(connection.fd);
  connection.fd = -1;
}

// What a connection's bytes so far amount to.
enum class Progress { More, Done, Refused };

// The length is checked as soon as the four prefix bytes are in, so an oversized declaration is
// refused before its body is awaited. Bytes beyond the declared length are ignored.
Progress examine(const std::string& received, SecondLaunch& launch) {
  if (received.size() < kLengthPrefix) return Progress::More;
  const std::uint32_t length = read_length_prefix(reinterpret_cast<const unsigned char*>(received.data()));
  if (length > kMaxSecondLaunchBody) return Progress::Refused;
  if (received.size() < kLengthPrefix + length) return Progress::More;
  auto decoded = decode_second_launch(std::string_view(received).substr(kLengthPrefix, length));
  if (!decoded.ok()) {
    util::print_diagnostic("Ignoring a second launch: " + decoded.error());
    return Progress::Refused;
  }
  launch = std::move(*decoded);
  return Progress::Done;
}

}  // namespace

SecondLaunchListener::SecondLaunchListener(std::filesystem::path socket_path, OnLaunch on_launch, ListenerLimits limits)
    : socket_path_(std::move(socket_path)), on_launch_(std::move(on_launch)), limits_(limits) {}

Result<std::unique_ptr<SecondLaunchListener>> SecondLaunchListener::start(std::filesystem::path socket_path,
                                                                           OnLaunch on_launch, ListenerLimits limits) {
  std::unique_ptr<SecondLaunchListener> listener(
      new SecondLaunchListener(std::move(socket_path), std::move(on_launch), limits));
  // Binding comes first, so a failure leaves no thread to join, and bound_ stays empty, which
  // keeps the destructor from unlinking.
  if (auto bound = listener->bind_path(); !bound.ok()) return unexpected(bound.error());
  listener->wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (listener->wake_fd_ < 0) return unexpected("eventfd: " + util::errno_text());
  listener->thread_ = std::thread([raw = listener.get()] { raw->serve(); });
  return listener;
}

SecondLaunchListener::~SecondLaunchListener() {
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    (void)::write(wake_fd_, &one, sizeof one);
    thread_.join();
  }
  if (wake_fd_ >= 0) ::close(wake_fd_);
  struct stat info {};
  // The path is unlinked only if it still has the recorded device and inode, so a socket bound
  // there since by someone else is left alone.
  if (bound_ && ::lstat(socket_path_.c_str(), &info) == 0 && info.st_dev == bound_->device &&
      info.st_ino == bound_->inode) {
    ::unlink(socket_path_.c_str());
  }
}

Status<> SecondLaunchListener::bind_path() {
  auto address = unix_socket_address(socket_path_);
  if (!address.ok()) return unexpected(address.error());

  std::string why;
  for (int attempt = 0; attempt < kBindAttempts; ++attempt) {
    if (auto cleared = clear_socket_path(socket_path_); !cleared.ok()) return cleared;
    auto bound = std::make_unique<Bound>();
    bound->fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (bound->fd < 0) return unexpected(util::path_failure(socket_path_));
    if (::bind(bound->fd, reinterpret_cast<sockaddr*>(&*address), sizeof *address) != 0) {
      why = util::path_failure(socket_path_);
      if (errno == EADDRINUSE) continue;  // taken again since it was cleared
      return unexpected(why);
    }
    struct stat info {};
    // lstat records the inode that bind just made. chmod limits the socket to its owner, whatever
    // the umask allowed.
    if (::lstat(socket_path_.c_str(), &info) != 0 || ::chmod(socket_path_.c_str(), 0600) != 0 ||
        ::listen(bound->fd, SOMAXCONN) != 0) {
      return unexpected(util::path_failure(socket_path_));
    }
    bound->device = info.st_dev;
    bound->inode = info.st_ino;
    bound_ = std::move(bound);
    return Ok{};
  }
  return unexpected(why);
}

// Binds again when the path no longer names this listener's socket.
void SecondLaunchListener::keep_the_path() {
  struct stat info {};
  if (::lstat(socket_path_.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_dev == bound_->device &&
      info.st_ino == bound_->inode) {
    return;
  }
  // bind_path sets bound_ only on success, so the old socket waits in previous and is restored on
  // failure. After a successful rebind, the old listening socket closes when previous goes out of
  // scope.
  auto previous = std::move(bound_);
  if (auto rebound = bind_path(); !rebound.ok()) {
    util::print_diagnostic("Cannot listen for later launches again: " + rebound.error());
    bound_ = std::move(previous);  // keep serving who still reaches it
  }
}

void SecondLaunchListener::serve() {
  std::deque<Connection> connections;  // oldest first
  auto next_check = Clock::now() + limits_.path_check_interval;
  for (;;) {
    const auto now = Clock::now();
    auto wake_at = next_check;
    for (const auto& connection : connections) wake_at = std::min(wake_at, connection.deadline);
    // Time to the nearest deadline or path check, rounded up so poll does not wake early and spin.
    // For example, 2.3 ms left gives 3, and a time already past gives 0.
    const int timeout =
        static_cast<int>(std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(wake_at - now).count()));

    // Connection i sits at watched[i + 2]; the deque is not resized until erase_if, which keeps
    // these indexes aligned.
    std::vector<pollfd> watched{{wake_fd_, POLLIN, 0}, {bound_->fd, POLLIN, 0}};
    for (const auto& connection : connections) watched.push_back({connection.fd, POLLIN, 0});
    if (::poll(watched.data(), watched.size(), timeout) < 0 && errno != EINTR) return;
    if (watched[0].revents) return;

    // Read what arrived, hand over what is complete, drop what failed or ran out of time.
    for (std::size_t i = 0; i < connections.size(); ++i) {
      Connection& connection = connections[i];
      if (watched[i + 2].revents) {
        char chunk[4096];
        const ssize_t n = ::read(connection.fd, chunk, sizeof chunk);
        if (n > 0) {
          connection.received.append(chunk, static_cast<std::size_t>(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
          drop(connection);
          continue;
        }
        SecondLaunch launch;
        const Progress progress = examine(connection.received, launch);
        if (progress == Progress::Done) {
          // Runs on the serving thread, so a slow callback delays every other connection and the
          // path check.
          on_launch_(std::move(launch));
          const char done = 1;
          (void)::send(connection.fd, &done, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
          drop(connection);
          continue;
        }
        if (progress == Progress::Refused) drop(connection);
      }
      // Checked for every connection, not only readable ones, so a peer that sends nothing is
      // dropped at its deadline.
      if (connection.fd >= 0 && Clock::now() >= connection.deadline) drop(connection);
    }
    std::erase_if(connections, [](const Connection& connection) { return connection.fd < 0; });

    if (watched[1].revents) {
      for (;;) {
        const int fd = ::accept4(bound_->fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) break;  // none left (or the peer gave up)
        if (!peer_is_this_user(fd)) {
          ::close(fd);
          continue;
        }
        // At the limit the oldest connection makes room. For example, with max_connections 2 and A
        // and B open, a third connection closes A.
        if (connections.size() >= limits_.max_connections) {
          drop(connections.front());
          connections.pop_front();
        }
        connections.push_back(Connection{fd, Clock::now() + limits_.read_timeout, {}});
      }
    }

    // The path check runs at most once per interval, even when traffic keeps poll returning early.
    if (Clock::now() >= next_check) {
      keep_the_path();
      next_check = Clock::now() + limits_.path_check_interval;
    }
  }
}

}  // namespace tovi::shell::desktop
