/*
 * Serves the loopback test routes. The constructor binds, listens and starts one acceptor thread,
 * which polls the listening socket and a wake pipe and starts a thread running serve() for each
 * accepted connection. serve reads the request head, counts it and answers by path; the stall
 * routes park in hold() until release(), destruction or max_hold_. Counters, flags and the thread
 * list are guarded by mutex_, and changed_ wakes both wait_held callers and held connections.
 */
#include "raw_http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string_view>

namespace tovi::test_servers {

namespace {

// Bodies for /bytes/N go out in chunks of this size, so a large N never builds its whole body in
// memory; 600 KiB goes out as 256, 256 and 88 KiB.
constexpr std::size_t kBlockBytes = 256 * 1024;

// send may take fewer bytes than offered, so this loops; MSG_NOSIGNAL turns a closed peer into an
// error instead of SIGPIPE. Any error other than EINTR, or a zero-byte send, gives false.
bool send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// "X-Filler: xxx…" and CRLF, `size` bytes in all (at least 12).
std::string header_line(std::size_t size) { return "X-Filler: " + std::string(size - 12, 'x') + "\r\n"; }

// The request line's path, once the whole head has arrived; "" when the client goes first.
std::string read_request_path(int fd) {
  std::string head;
  char buffer[4096];
  // Reads until the blank line ending the head; anything after it is ignored. Each wait lasts at
  // most 10 seconds, and silence, end of stream or an error gives "".
  while (head.find("\r\n\r\n") == std::string::npos) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 10'000) <= 0) return "";
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) return "";
    head.append(buffer, static_cast<std::size_t>(got));
  }
  // The path lies between the first two spaces: "GET /bytes/10 HTTP/1.1" gives "/bytes/10".
  const auto first_space = head.find(' ');
  const auto second_space = head.find(' ', first_space + 1);
  if (first_space == std::string::npos || second_space == std::string::npos) return "";
  return head.substr(first_space + 1, second_space - first_space - 1);
}

}  // namespace

// Only loopback is bound; getsockname reads back the real port when 0 was asked for.
RawHttpServer::RawHttpServer(int port, std::chrono::milliseconds max_hold) : max_hold_(max_hold) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  socklen_t length = sizeof address;
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listen_fd_, 256) != 0 ||
      ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0 || ::pipe2(wake_, O_CLOEXEC) != 0) {
    ::close(listen_fd_);
    throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

// released_ lets held connections go at once, and the pipe write wakes the acceptor. The acceptor
// is joined first, so connections_ stops growing before it is joined.
RawHttpServer::~RawHttpServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    released_ = true;
  }
  changed_.notify_all();
  (void)!::write(wake_[1], "x", 1);
  acceptor_.join();
  for (auto& connection : connections_) connection.join();
  ::close(listen_fd_);
  ::close(wake_[0]);
  ::close(wake_[1]);
}

void RawHttpServer::release() {
  {
    std::lock_guard lock(mutex_);
    released_ = true;
  }
  changed_.notify_all();
}

bool RawHttpServer::released() const {
  std::lock_guard lock(mutex_);
  return released_;
}

bool RawHttpServer::wait_held(std::size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return held_ >= count; });
}

std::size_t RawHttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void RawHttpServer::accept_loop() {
  while (true) {
    pollfd ready[2] = {{listen_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(ready, 2, -1) < 0 && errno != EINTR) return;
    // A readable wake pipe ends the loop even when a connection is pending.
    if (ready[1].revents) return;
    if (!(ready[0].revents & POLLIN)) continue;
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(mutex_);
    connections_.emplace_back([this, fd] { serve(fd); });
  }
}

// held_ only ever grows, so wait_held also counts connections already cut.
void RawHttpServer::hold(int fd) {
  std::unique_lock lock(mutex_);
  ++held_;
  changed_.notify_all();
  changed_.wait_for(lock, max_hold_, [this] { return released_; });
  lock.unlock();
  // A reset rather than an orderly end: the client must see a cut, not a short body.
  const linger abort_close{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort_close, sizeof abort_close);
}

void RawHttpServer::serve(int fd) {
  const std::string path = read_request_path(fd);
  if (!path.empty()) {
    std::lock_guard lock(mutex_);
    ++requests_;
  }
  // Notifies after every connection, even one whose head never arrived.
  changed_.notify_all();
  if (path.starts_with("/bytes/")) {
    // substr(7) drops "/bytes/" and leaves the byte count.
    const std::size_t size = std::stoull(path.substr(7));
    const std::string block(kBlockBytes, 'z');
    bool ok = send_all(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                               std::to_string(size) + "\r\nConnection: close\r\n\r\n");
    for (std::size_t left = size; ok && left > 0;) {
      const std::size_t piece = std::min(left, block.size());
      ok = send_all(fd, std::string_view(block).substr(0, piece));
      left -= piece;
    }
  } else if (path == "/stall") {
    // The head announces 1 GiB but only 64 KiB follows; hold() runs only if both sends succeed.
    const std::string block(64 * 1024, 's');
    if (send_all(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 1073741824\r\n"
                     "Connection: close\r\n\r\n") &&
        send_all(fd, block)) {
      hold(fd);
    }
  } else if (path == "/stall-head") {
    hold(fd);
  } else if (path.starts_with("/header-line/")) {
    // substr(13) drops "/header-line/".
    const std::size_t size = std::stoull(path.substr(13));
    send_all(fd, "HTTP/1.1 200 OK\r\n" + header_line(size) + "Content-Length: 2\r\nConnection: close\r\n\r\nok");
  } else if (path.starts_with("/header-block/")) {
    const std::size_t lines = std::stoull(path.substr(14));
    std::string head = "HTTP/1.1 200 OK\r\n";
    // Each filler line is 1000 bytes, so N=5 adds 5000 bytes of headers.
    for (std::size_t i = 0; i < lines; ++i) head += header_line(1000);
    send_all(fd, head + "Content-Length: 2\r\nConnection: close\r\n\r\nok");
  } else if (!path.empty()) {
    send_all(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  }
  ::close(fd);
}

}  // namespace tovi::test_servers
