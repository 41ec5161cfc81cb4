// The process-wide HTTP client of the download command: libcurl easy transfers sharing one
// connection cache (and DNS and TLS session caches), so connections are reused across downloads.
// It follows no redirects and adds no Referer by itself; the caller sets Cookie, User-Agent and
// Referer per request.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace tovi::app {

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

// Where a failed exchange broke off.
struct ExchangeError {
  enum class Stage { Request, Body } stage;
  std::string text;  // the client's own text
};

class DownloadClient {
 public:
  // `on_head` sees the final (non-1xx) response head; when it chooses Read, every body chunk goes
  // to `on_chunk` in order, and the next is read only once it returns. `on_chunk` returning false
  // stops the transfer: the exchange then ends without an error of its own (the caller knows why).
  using OnHead = std::function<BodyChoice(const ResponseHead&)>;
  using OnChunk = std::function<bool(std::string_view chunk)>;

  virtual ~DownloadClient() = default;
  // A GET without body, with exactly `headers` (the client adds only what HTTP needs, such as Host).
  virtual Status<ExchangeError> get(const std::string& url, const HttpHeaders& headers, const OnHead& on_head,
                                    const OnChunk& on_chunk) = 0;
};

// Builds the client: its defaults, no redirects followed, no Referer added. Its error is the
// library's text.
Result<std::shared_ptr<DownloadClient>> build_download_client();

// The shared client, built on the first call of the process (concurrent first callers wait for
// the one build), or a copy of the stored "Failed to build download HTTP client: …" text. A failed
// build is not retried.
Result<std::shared_ptr<DownloadClient>> download_client();

}  // namespace tovi::app
