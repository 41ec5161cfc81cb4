// An HTTP/1.1 server on a loopback port with one thread per connection, for what a fixed thread
// pool cannot serve: many stalled responses at once, and bulk bodies at full socket speed. Each
// response closes its connection.
//
//   /bytes/N      200 with N bytes, as fast as the socket takes them
//   /stall        200 announcing 1 GiB, then 64 KiB of it, then nothing until release()
//   /stall-head   reads the request and answers nothing until release()
//   /header-line/N   200 with one header line of N bytes, its CRLF included, and the body "ok"
//   /header-block/N  200 with N header lines of 1000 bytes each, and the body "ok"
//
// A held connection is cut at release(), when the server goes, or after `max_hold` at the latest,
// so that no client waits for ever.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tovi::test_servers {

class RawHttpServer {
 public:
  // `port` 0 takes any free port.
  explicit RawHttpServer(int port = 0, std::chrono::milliseconds max_hold = std::chrono::seconds(30));
  ~RawHttpServer();
  RawHttpServer(const RawHttpServer&) = delete;
  RawHttpServer& operator=(const RawHttpServer&) = delete;

  int port() const { return port_; }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // Cuts every held connection, now and from now on.
  void release();
  bool released() const;
  // Waits until `count` connections are held (or were held and cut); false at the deadline.
  bool wait_held(std::size_t count, std::chrono::milliseconds timeout);
  // Requests whose head arrived, in all.
  std::size_t requests() const;

 private:
  void accept_loop();
  void serve(int fd);
  void hold(int fd);

  int listen_fd_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  const std::chrono::milliseconds max_hold_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool released_ = false;
  bool stopping_ = false;
  std::size_t held_ = 0;
  std::size_t requests_ = 0;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

}  // namespace tovi::test_servers
