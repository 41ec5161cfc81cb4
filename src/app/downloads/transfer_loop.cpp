#include "app/downloads/transfer_loop.h"

#include "app/downloads/curl_library.h"

#include <pthread.h>

#include <algorithm>
#include <mutex>

namespace tovi::app {

namespace {

using Clock = std::chrono::steady_clock;

// Large reads keep the per-chunk overhead (one write per chunk) small on fast links.
constexpr long kReceiveBufferBytes = 256 * 1024;
// How long the loop sleeps with nothing to do; any new transfer wakes it at once.
constexpr int kIdlePollMs = 60 * 60 * 1000;

CURLM* as_multi(void* multi) { return static_cast<CURLM*>(multi); }

bool header_name_is(std::string_view line, std::string_view name) {
  if (line.size() <= name.size() || line[name.size()] != ':') return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = line[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != name[i]) return false;
  }
  return true;
}

std::string_view trim_header_value(std::string_view value) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r' || value.back() == '\n')) {
    value.remove_suffix(1);
  }
  return value;
}

// How often stalls are looked for while transfers run: often enough that a stall ends within a
// quarter of the stall time after it is due.
int stall_check_interval_ms(std::chrono::milliseconds stall_timeout) {
  return static_cast<int>(std::clamp<long long>(stall_timeout.count() / 4, 5, 1000));
}

}  // namespace

std::string stall_text(std::chrono::milliseconds stall_timeout) {
  const auto ms = stall_timeout.count();
  const std::string amount = ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
  return "no data received for " + amount;
}

// One transfer in progress, seen by the libcurl callbacks on the I/O thread.
struct TransferLoop::Transfer {
  explicit Transfer(const CurlLibrary& library) : curl(library) {}

  const CurlLibrary& curl;
  std::shared_ptr<TransferSink> sink;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::string url;
  ResponseHead head;
  bool head_seen = false;
  bool dropped = false;  // the sink chose not to read the body
  bool stopped = false;  // the sink stopped while reading the body
  Clock::time_point last_activity = Clock::now();
  char error[CURL_ERROR_SIZE] = {};

  ~Transfer() {
    if (easy) curl.easy_cleanup(easy);
    curl.slist_free_all(headers);
  }

  static size_t on_header_line(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    transfer.last_activity = Clock::now();
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
      // A new head (after an informational one) starts afresh.
      transfer.head = ResponseHead{};
      return line.size();
    }
    if (line == "\r\n" || line == "\n") {
      long status = 0;
      transfer.curl.easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
      if (status >= 100 && status < 200) return line.size();
      transfer.head.status = status;
      transfer.head_seen = true;
      if (transfer.sink->on_head(transfer.head) == BodyChoice::Drop) {
        transfer.dropped = true;
        return 0;  // ends the transfer here, the body unread
      }
      return line.size();
    }
    if (!transfer.head.location && header_name_is(line, "location")) {
      transfer.head.location = std::string(trim_header_value(line.substr(9)));
    }
    if (!transfer.head.content_disposition && header_name_is(line, "content-disposition")) {
      transfer.head.content_disposition = std::string(trim_header_value(line.substr(20)));
    }
    return line.size();
  }

  // libcurl's text for the failure, except where its "Out of memory" means a response header line
  // it cannot hold: a line of CURL_MAX_HTTP_HEADER bytes or more (its line end included) is never
  // handed over, and the transfer fails with that code and no text of its own. Before the request
  // went out and after the head, the code keeps libcurl's text.
  std::string failure_text(CURLcode code) const {
    if (error[0] != '\0') return error;
    long request_bytes = 0;
    curl.easy_getinfo(easy, CURLINFO_REQUEST_SIZE, &request_bytes);
    if (code == CURLE_OUT_OF_MEMORY && request_bytes > 0 && !head_seen) {
      return "Too large response header line: " + std::to_string(CURL_MAX_HTTP_HEADER) + " bytes or more";
    }
    return curl.easy_strerror(code);
  }

  static size_t on_body_data(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    transfer.last_activity = Clock::now();
    const std::size_t length = size * count;
    if (!transfer.head_seen) return length;  // no head to judge by: nothing is kept
    if (!transfer.sink->on_chunk(std::string_view(data, length))) {
      transfer.stopped = true;
      return CURL_WRITEFUNC_ERROR;
    }
    return length;
  }
};

Result<std::unique_ptr<TransferLoop>> TransferLoop::create(TransferOptions options) {
  auto curl = curl_library(options.http_library);
  if (!curl.ok()) return unexpected(std::move(curl).error());
  CURLM* multi = (*curl)->multi_init();
  if (!multi) return unexpected(std::string("failed to create the transfer loop"));
  return std::unique_ptr<TransferLoop>(new TransferLoop(**curl, multi, std::move(options)));
}

TransferLoop::TransferLoop(const CurlLibrary& curl, void* multi, TransferOptions options)
    : curl_(curl), multi_(multi), options_(std::move(options)) {}

TransferLoop::~TransferLoop() {
  shutdown();
  curl_.multi_cleanup(as_multi(multi_));
}

void TransferLoop::start(TransferRequest request, std::shared_ptr<TransferSink> sink) {
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      pending_.push_back(Pending{std::move(request), sink});
      if (!thread_.joinable()) {
        thread_ = std::thread([this] { run(); });
        pthread_setname_np(thread_.native_handle(), "tovi-transfers");
      }
      curl_.multi_wakeup(as_multi(multi_));
      return;
    }
  }
  sink->on_end(TransferEnd{TransferEnd::Kind::Cancelled, false, {}});
}

void TransferLoop::shutdown() {
  std::thread io;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    io = std::move(thread_);
  }
  curl_.multi_wakeup(as_multi(multi_));
  if (io.joinable()) io.join();
}

void TransferLoop::add(Pending pending) {
  auto transfer = std::make_unique<Transfer>(curl_);
  transfer->sink = std::move(pending.sink);
  transfer->url = std::move(pending.request.url);
  transfer->easy = curl_.easy_init();
  if (!transfer->easy) {
    transfer->sink->on_end(TransferEnd{TransferEnd::Kind::Failed, false, "failed to create an HTTP request"});
    return;
  }
  for (const auto& [name, value] : pending.request.headers) {
    // "Name;" is libcurl's way to send a header with an empty value.
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    transfer->headers = curl_.slist_append(transfer->headers, line.c_str());
  }

  CURL* e = transfer->easy;
  curl_.easy_setopt(e, CURLOPT_URL, transfer->url.c_str());
  curl_.easy_setopt(e, CURLOPT_HTTPGET, 1L);
  curl_.easy_setopt(e, CURLOPT_HTTPHEADER, transfer->headers);
  curl_.easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_.easy_setopt(e, CURLOPT_AUTOREFERER, 0L);
  curl_.easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_.easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  // A proxy's CONNECT answer is not the response.
  curl_.easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_.easy_setopt(e, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
  curl_.easy_setopt(e, CURLOPT_ERRORBUFFER, transfer->error);
  curl_.easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::on_header_line);
  curl_.easy_setopt(e, CURLOPT_HEADERDATA, transfer.get());
  curl_.easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::on_body_data);
  curl_.easy_setopt(e, CURLOPT_WRITEDATA, transfer.get());
  curl_.easy_setopt(e, CURLOPT_PRIVATE, transfer.get());

  if (const CURLMcode code = curl_.multi_add_handle(as_multi(multi_), e); code != CURLM_OK) {
    transfer->sink->on_end(TransferEnd{TransferEnd::Kind::Failed, false, curl_.multi_strerror(code)});
    return;
  }
  transfer->last_activity = Clock::now();
  transfers_.push_back(std::move(transfer));
}

void TransferLoop::finish(Transfer& transfer, TransferEnd end) {
  curl_.multi_remove_handle(as_multi(multi_), transfer.easy);
  auto found = std::find_if(transfers_.begin(), transfers_.end(), [&](const auto& t) { return t.get() == &transfer; });
  std::unique_ptr<Transfer> owned = std::move(*found);
  transfers_.erase(found);
  end.head_seen = owned->head_seen;
  owned->sink->on_end(end);
}

void TransferLoop::end_stalled_transfers() {
  const auto due = Clock::now() - options_.stall_timeout;
  std::vector<Transfer*> stalled;
  for (const auto& transfer : transfers_) {
    if (transfer->last_activity <= due) stalled.push_back(transfer.get());
  }
  for (Transfer* transfer : stalled) {
    finish(*transfer, TransferEnd{TransferEnd::Kind::Failed, false, stall_text(options_.stall_timeout)});
  }
}

void TransferLoop::run() {
  CURLM* multi = as_multi(multi_);
  const int check_ms = stall_check_interval_ms(options_.stall_timeout);
  while (true) {
    std::vector<Pending> arrived;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
      arrived.swap(pending_);
    }
    for (auto& pending : arrived) add(std::move(pending));

    int running = 0;
    curl_.multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* message = curl_.multi_info_read(multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      Transfer* transfer = nullptr;
      curl_.easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
      const CURLcode code = message->data.result;
      TransferEnd end;
      if (transfer->dropped) {
        end.kind = TransferEnd::Kind::Dropped;
      } else if (transfer->stopped) {
        end.kind = TransferEnd::Kind::Stopped;
      } else if (code != CURLE_OK) {
        end.kind = TransferEnd::Kind::Failed;
        end.text = transfer->failure_text(code);
      }
      finish(*transfer, std::move(end));
    }
    end_stalled_transfers();

    curl_.multi_poll(multi, nullptr, 0, transfers_.empty() ? kIdlePollMs : check_ms, nullptr);
  }

  // Shutting down: whatever is in flight or still queued ends as cancelled.
  while (!transfers_.empty()) finish(*transfers_.front(), TransferEnd{TransferEnd::Kind::Cancelled, false, {}});
  std::vector<Pending> queued;
  {
    std::lock_guard lock(mutex_);
    queued.swap(pending_);
  }
  for (auto& pending : queued) pending.sink->on_end(TransferEnd{TransferEnd::Kind::Cancelled, false, {}});
}

}  // namespace tovi::app
