/*
 * hand_over_launch encodes the launch once, fixes one deadline, and gives both to send_once, which
 * connects afresh every 50 ms until a connect succeeds or the deadline passes. A connected attempt
 * checks the peer's user, bounds its remaining send and read by the deadline through socket
 * timeouts, writes the whole message and waits for the single confirmation byte. Only a missing
 * confirmation marks the failure as refused, and only that, for a launch carrying a token, leads
 * to one more attempt without the token under the same deadline.
 */
#include "shell/desktop/second_launch_sender.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "shell/desktop/unix_socket.h"
#include "util/fd.h"
#include "util/errno_text.h"

namespace tovi::shell::desktop {
namespace {

using Clock = std::chrono::steady_clock;

void set_timeout(int fd, Clock::duration left) {
  // Clamped to one microsecond because a zero timeval switches these timeouts off; a deadline
  // already passed thus fails the next send or read almost at once instead of blocking.
  const auto micros = std::max<long long>(1, std::chrono::duration_cast<std::chrono::microseconds>(left).count());
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(micros / 1'000'000);
  tv.tv_usec = static_cast<suseconds_t>(micros % 1'000'000);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool write_all(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    // MSG_NOSIGNAL turns a peer that already closed into an EPIPE error instead of a SIGPIPE that
    // would end this process.
    const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    // A timeout shows up here as -1 with EAGAIN and ends the write as failed.
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The running instance answers a message it took with one byte, 1; it closes a refused one unanswered.
bool confirmed(int fd) {
  for (;;) {
    char done = 0;
    const ssize_t n = ::read(fd, &done, 1);
    if (n < 0 && errno == EINTR) continue;
    // A read timeout, an EOF from an instance that closed unanswered, or any byte other than 1 all
    // count as unconfirmed.
    return n == 1 && done == 1;
  }
}

// Why a message was not taken, and whether an instance received it.
struct NotTaken {
  std::string why;
  bool refused = false;
};

Status<NotTaken> send_once(const sockaddr_un& address, const std::filesystem::path& socket_path,
                                 const std::string& message, Clock::time_point deadline) {
  for (;;) {
    util::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return unexpected(NotTaken{util::errno_text()});
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      // This failure is not marked refused, so it never leads to the retry without a token.
      if (!peer_is_this_user(fd.get())) return unexpected(NotTaken{"the socket belongs to another user"});
      set_timeout(fd.get(), deadline - Clock::now());
      if (!write_all(fd.get(), message)) return unexpected(NotTaken{"cannot send: " + util::errno_text()});
      if (!confirmed(fd.get())) return unexpected(NotTaken{"the running instance did not confirm it", true});
      return Ok{};
    }
    const std::string why = util::errno_text();
    // Until the deadline: the instance may have taken the lock and not listen yet.
    if (Clock::now() >= deadline) return unexpected(NotTaken{socket_path.string() + ": " + why});
    // With the five-second hand-over timeout this makes roughly a hundred connect attempts at
    // most.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace

Status<> hand_over_launch(const std::filesystem::path& socket_path, const SecondLaunch& launch,
                          std::chrono::milliseconds timeout) {
  auto address = unix_socket_address(socket_path);
  if (!address.ok()) return unexpected(address.error());
  const auto deadline = Clock::now() + timeout;
  auto message = encode_second_launch(launch);
  if (!message.ok()) return unexpected(message.error());
  auto sent = send_once(*address, socket_path, *message, deadline);
  // The retry shares the first try's deadline, so both tries together stay within timeout; connect
  // or write failures are not refused and get no retry.
  if (!sent.ok() && sent.error().refused && !launch.activation_token.empty()) {
    SecondLaunch without_token = launch;
    without_token.activation_token.clear();
    // Dropping the token only shrinks the message and keeps the argument count, so encoding cannot
    // fail here.
    sent = send_once(*address, socket_path, encode_second_launch(without_token).value(), deadline);
  }
  if (!sent.ok()) return unexpected(sent.error().why);
  return Ok{};
}

std::string activation_token_from_environment() {
  for (const char* name : {"DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN"}) {
    // A variable that is set but empty is skipped, so an empty DESKTOP_STARTUP_ID still lets
    // XDG_ACTIVATION_TOKEN through.
    if (const char* value = std::getenv(name); value && *value) return value;
  }
  return {};
}

}  // namespace tovi::shell::desktop
