// Every HTTP transfer of the downloads on one I/O thread: libcurl's multi interface, driven by
// curl_multi_poll and woken by curl_multi_wakeup when another thread hands over a transfer. Any
// number of transfers costs this one thread, and no caller ever waits for a transfer to end.
//
// The transfers share the multi handle's connection and DNS caches, so connections are reused
// across downloads. No redirect is followed and no Referer added: the caller sets Cookie,
// User-Agent and Referer per request. A transfer that receives no byte for the stall time
// (connecting included) fails as if the connection had been cut.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/result.h"

namespace tovi::app {

struct CurlLibrary;

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct ResponseHead {
  long status = 0;
  // The first Location header's value as received (it may hold any bytes).
  std::optional<std::string> location;
  // The first Content-Disposition header's value as received.
  std::optional<std::string> content_disposition;
};

// After the head: read the body, or drop the response unread.
enum class BodyChoice { Read, Drop };

// How a transfer ended.
struct TransferEnd {
  enum class Kind {
    Complete,   // the whole response arrived
    Dropped,    // the sink chose Drop after the head
    Stopped,    // the sink's on_chunk returned false
    Failed,     // the network or the server broke off, or nothing arrived for the stall time
    Cancelled,  // the loop shut down first
  };
  Kind kind = Kind::Complete;
  // Whether a final (non-1xx) response head had arrived.
  bool head_seen = false;
  // For Failed: the client's own text, or "Too large response header line: …" for a header line
  // (the status line included) too long for the client to hold.
  std::string text;
};

// The owner of one transfer. Every call comes from the I/O thread, one at a time.
class TransferSink {
 public:
  virtual ~TransferSink() = default;
  // The final (non-1xx) response head.
  virtual BodyChoice on_head(const ResponseHead& head) = 0;
  // One body chunk after a Read, in order; the next is read only once this returns. False stops
  // the transfer.
  virtual bool on_chunk(std::string_view chunk) = 0;
  // Exactly once, last. On the caller's thread instead when the loop had already shut down.
  virtual void on_end(const TransferEnd& end) = 0;
};

struct TransferRequest {
  std::string url;
  // Sent exactly (the client adds only what HTTP needs, such as Host).
  HttpHeaders headers;
};

struct TransferOptions {
  std::chrono::milliseconds stall_timeout = std::chrono::seconds(60);
  // The libcurl to load when the first loop is created.
  std::string http_library = "libcurl.so.4";
};

// The text of a transfer that received nothing for `stall_timeout`.
std::string stall_text(std::chrono::milliseconds stall_timeout);

class TransferLoop {
 public:
  // The loop with its libcurl multi handle, or the library's error text (libcurl is loaded here
  // the first time). The I/O thread starts with the first transfer.
  static Result<std::unique_ptr<TransferLoop>> create(TransferOptions options = {});
  ~TransferLoop();
  TransferLoop(const TransferLoop&) = delete;
  TransferLoop& operator=(const TransferLoop&) = delete;

  // A GET without body; from any thread, returns at once.
  void start(TransferRequest request, std::shared_ptr<TransferSink> sink);

  // Cancels every transfer (each sink's on_end sees Cancelled) and ends the I/O thread. Later
  // starts end at once as Cancelled. From any thread but the I/O thread; idempotent.
  void shutdown();

  const TransferOptions& options() const { return options_; }

 private:
  struct Transfer;
  struct Pending {
    TransferRequest request;
    std::shared_ptr<TransferSink> sink;
  };

  TransferLoop(const CurlLibrary& curl, void* multi, TransferOptions options);
  void run();
  void add(Pending pending);
  void finish(Transfer& transfer, TransferEnd end);
  void end_stalled_transfers();

  const CurlLibrary& curl_;
  void* multi_;  // CURLM*, used on the I/O thread only (curl_multi_wakeup excepted)
  const TransferOptions options_;

  std::mutex mutex_;
  std::vector<Pending> pending_;
  bool stopping_ = false;
  std::thread thread_;

  // I/O thread only.
  std::vector<std::unique_ptr<Transfer>> transfers_;
};

}  // namespace tovi::app
