/*
 * Implements DownloadClient with libcurl: build_download_client sets up one share handle whose
 * connection, DNS and TLS session caches are guarded by one mutex per data kind, and each get runs
 * one blocking easy transfer attached to it. Header lines go to on_header_line, which gathers the
 * final head and hands it to the caller's OnHead at the head's blank line; body bytes then flow
 * through on_body_data to OnChunk. Both callbacks share an Exchange on get's stack, whose flags
 * let get tell a caller-ended transfer from a real failure and say whether it broke off before or
 * after the head.
 */
#include "app/invoke/download_client.h"

#include <curl/curl.h>

#include <array>
#include <mutex>

namespace tovi::app {

namespace {

// Large reads keep the per-chunk overhead (one write per chunk) small on fast links.
constexpr long kReceiveBufferBytes = 256 * 1024;

// The share handle's locks: one mutex for each kind of shared data.
struct SharedCaches {
  // libcurl calls the lock functions with this struct as user data, so it must outlive the share
  // handle; CurlDownloadClient's destructor cleans up the handle before caches_ is destroyed.
  CURLSH* share = nullptr;
  // Indexed by curl_lock_data; every lock is exclusive whatever access libcurl asks for, since
  // lock ignores the access argument.
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<SharedCaches*>(user)->locks[static_cast<std::size_t>(data)].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) {
    static_cast<SharedCaches*>(user)->locks[static_cast<std::size_t>(data)].unlock();
  }
};

// One exchange in progress, seen by the libcurl callbacks.
struct Exchange {
  const DownloadClient::OnHead* on_head = nullptr;
  const DownloadClient::OnChunk* on_chunk = nullptr;
  CURL* easy = nullptr;
  ResponseHead head;
  // Set only once a final head's blank line was seen; before that, body bytes are thrown away and
  // a failure counts as the Request stage.
  bool head_done = false;
  bool dropped = false;  // the caller chose not to read the body
  bool stopped = false;  // the caller stopped while reading the body
};

// Case-insensitive match of a header name followed directly by ':'; only the line is folded to
// lower case, so `name` must be given in lower case. 'Location: /x' matches 'location';
// 'Locations: x' does not, since position 8 holds 's', not ':'.
bool header_name_is(std::string_view line, std::string_view name) {
  if (line.size() <= name.size() || line[name.size()] != ':') return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = line[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != name[i]) return false;
  }
  return true;
}

// Strips spaces and tabs at the front, and spaces, tabs and the line's CR LF at the end.
std::string_view trim_header_value(std::string_view value) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r' || value.back() == '\n')) {
    value.remove_suffix(1);
  }
  return value;
}

size_t on_header_line(char* data, size_t size, size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  const std::string_view line(data, size * count);
  // libcurl passes every head it reads, informational 1xx ones included, each beginning with its
  // status line.
  if (line.starts_with("HTTP/")) {
    // A new head (after an informational one) starts afresh.
    exchange.head = ResponseHead{};
    return line.size();
  }
  // A blank line ends a head; the status is read from libcurl because the status line is not
  // parsed here. A 1xx head is skipped, so OnHead sees only the final one.
  if (line == "\r\n" || line == "\n") {
    long status = 0;
    curl_easy_getinfo(exchange.easy, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 100 && status < 200) return line.size();
    exchange.head.status = status;
    exchange.head_done = true;
    if ((*exchange.on_head)(exchange.head) == BodyChoice::Drop) {
      // A returned count other than the line's length makes libcurl abort the transfer; `dropped`
      // lets get report this as success, not an error.
      exchange.dropped = true;
      return 0;  // ends the transfer here, the body unread
    }
    return line.size();
  }
  // Only the first occurrence of each header is kept; 9 skips 'location:' and 20 skips
  // 'content-disposition:' before trimming.
  if (!exchange.head.location && header_name_is(line, "location")) {
    exchange.head.location = std::string(trim_header_value(line.substr(9)));
  }
  if (!exchange.head.content_disposition && header_name_is(line, "content-disposition")) {
    exchange.head.content_disposition = std::string(trim_header_value(line.substr(20)));
  }
  return line.size();
}

size_t on_body_data(char* data, size_t size, size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  const std::size_t length = size * count;
  if (!exchange.head_done) return length;  // no head to judge by: nothing is kept
  // A false return aborts the transfer through CURL_WRITEFUNC_ERROR; `stopped` makes get return Ok
  // for it.
  if (!(*exchange.on_chunk)(std::string_view(data, length))) {
    exchange.stopped = true;
    return CURL_WRITEFUNC_ERROR;
  }
  return length;
}

// Prefers the detailed message libcurl wrote into the error buffer, falling back to the generic
// text for the code when the buffer is still empty.
std::string error_text(CURLcode code, const char* buffer) {
  return buffer[0] != '\0' ? std::string(buffer) : std::string(curl_easy_strerror(code));
}

class CurlDownloadClient : public DownloadClient {
 public:
  explicit CurlDownloadClient(std::unique_ptr<SharedCaches> caches) : caches_(std::move(caches)) {}
  ~CurlDownloadClient() override { curl_share_cleanup(caches_->share); }

  Status<ExchangeError> get(const std::string& url, const HttpHeaders& headers, const OnHead& on_head,
                            const OnChunk& on_chunk) override {
    // One easy handle per call, released on every return path.
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), curl_easy_cleanup);
    if (!easy) return unexpected(ExchangeError{ExchangeError::Stage::Request, "failed to create an HTTP request"});

    curl_slist* list = nullptr;
    for (const auto& [name, value] : headers) {
      // "Name;" is libcurl's way to send a header with an empty value.
      const std::string line = value.empty() ? name + ";" : name + ": " + value;
      list = curl_slist_append(list, line.c_str());
    }
    // The list must live until curl_easy_perform returns, since libcurl keeps only the pointer.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> header_list(list, curl_slist_free_all);

    Exchange exchange;
    exchange.on_head = &on_head;
    exchange.on_chunk = &on_chunk;
    exchange.easy = easy.get();
    // Zeroed so error_text can tell whether libcurl wrote a message.
    char error_buffer[CURL_ERROR_SIZE] = {};

    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, header_list.get());
    curl_easy_setopt(e, CURLOPT_SHARE, caches_->share);
    // Redirects and Referer are left to the caller, who sees Location in the head.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_AUTOREFERER, 0L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for timeouts, so transfers can run on worker threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // A proxy's CONNECT answer is not the response.
    curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header_line);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &exchange);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body_data);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &exchange);

    const CURLcode code = curl_easy_perform(e);
    // A transfer ended by the caller returns Ok even though curl_easy_perform reports an error
    // code for it. Any other failure is Body once OnHead has run, or Request before that, e.g. a
    // refused connection.
    if (code == CURLE_OK || exchange.dropped || exchange.stopped) return Ok{};
    const auto stage = exchange.head_done ? ExchangeError::Stage::Body : ExchangeError::Stage::Request;
    return unexpected(ExchangeError{stage, error_text(code, error_buffer)});
  }

 private:
  std::unique_ptr<SharedCaches> caches_;
};

}  // namespace

Result<std::shared_ptr<DownloadClient>> build_download_client() {
  // Called on every build; a failure comes back as the library's text.
  if (const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
    return unexpected(std::string(curl_easy_strerror(code)));
  }
  auto caches = std::make_unique<SharedCaches>();
  caches->share = curl_share_init();
  if (!caches->share) return unexpected(std::string("failed to create the shared connection cache"));
  CURLSH* share = caches->share;
  // The lock callbacks get caches.get() as user data; the unique_ptr itself moves into the client,
  // so the pointer stays valid for the handle's life.
  curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &SharedCaches::lock);
  curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &SharedCaches::unlock);
  curl_share_setopt(share, CURLSHOPT_USERDATA, caches.get());
  // A failed share option cleans up the handle here, because no client owns it yet.
  for (const auto data : {CURL_LOCK_DATA_CONNECT, CURL_LOCK_DATA_DNS, CURL_LOCK_DATA_SSL_SESSION}) {
    if (const CURLSHcode code = curl_share_setopt(share, CURLSHOPT_SHARE, data); code != CURLSHE_OK) {
      const std::string text = curl_share_strerror(code);
      curl_share_cleanup(share);
      return unexpected(text);
    }
  }
  return std::shared_ptr<DownloadClient>(std::make_shared<CurlDownloadClient>(std::move(caches)));
}

Result<std::shared_ptr<DownloadClient>> download_client() {
  // Built once and never destroyed: a download may still run on a worker while the process exits.
  static const auto* const client = [] {
    auto built = build_download_client();
    if (!built.ok()) {
      return new Result<std::shared_ptr<DownloadClient>>(
          unexpected("Failed to build download HTTP client: " + built.error()));
    }
    return new Result<std::shared_ptr<DownloadClient>>(std::move(built));
  }();
  // A copy of the stored result: the shared client on success, the prefixed text on failure, with
  // no second build attempt.
  return *client;
}

}  // namespace tovi::app
