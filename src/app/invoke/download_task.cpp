#include "app/invoke/download_task.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <system_error>

#include "app/downloads/content_disposition.h"
#include "app/downloads/download_dir.h"
#include "app/downloads/download_path.h"
#include "app/downloads/download_status.h"
#include "app/downloads/download_transfers.h"
#include "app/invoke/download_request.h"
#include "app/invoke/http_status.h"
#include "app/toast/toast.h"
#include "shell/app.h"
#include "url/url.h"
#include "util/diagnostic.h"
#include "util/fd.h"
#include "util/file_name.h"
#include "util/utf8.h"

namespace tovi::app {

namespace {

using app::DownloadStatus;

bool is_redirect_status(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Visible ASCII (and tab), as a header value must be to be read as text.
bool is_visible_ascii(std::string_view text) {
  for (unsigned char c : text) {
    if ((c < 0x20 && c != '\t') || c >= 0x7F) return false;
  }
  return true;
}

std::string errno_text(int error) { return std::system_category().message(error); }

// What the response head of the current request led to.
enum class HeadOutcome { None, Redirect, FinalStatus, CreateFailed, Body };

// One download, from the start toast to the answer. Its steps hand over to each other: the
// caller's task runs the first request's preparation, the transfer loop's I/O thread sees the
// response (and writes the file), and a new task prepares each redirect and shows the last toast.
class DownloadTask final : public TransferSink, public std::enable_shared_from_this<DownloadTask> {
 public:
  DownloadTask(shell::App& app, shell::WindowHandle window, DownloadFileParams params, shell::Responder responder)
      : app_(app), window_(std::move(window)), params_(std::move(params)), responder_(std::move(responder)) {}

  void begin() {
    toast(DownloadStatus::Started);

    auto folder = app::resolve_download_dir(app_);
    if (!folder.ok()) return fail(DownloadStatus::CannotSave, std::move(folder).error());
    // The sanitized name has no separator and is never "." or "..": it stays inside the folder.
    folder_ = *folder;
    output_path_ = (folder_ / util::sanitize_file_name(params_.filename)).string();
    if (!util::is_valid_utf8(output_path_)) return fail(std::nullopt, "Invalid output path");

    auto address = url::Url::parse_or_error(params_.url);
    if (!address.ok()) return fail(std::nullopt, "Invalid URL: " + address.error());

    auto shown = window_->webview().url();
    const auto current = shown.ok() ? url::Url::parse(*shown) : std::nullopt;
    referrer_source_ = trusted_page_url(params_.page_url, current);
    // The page's site, for SameSite cookies; unknown (so Strict cookies stay home) without a
    // page address of the web view's own origin.
    if (const auto page = referrer_source_ ? url::Url::parse(*referrer_source_) : std::nullopt) {
      page_site_ = schemeful_site(*page);
    }

    auto loop = download_transfers(app_)->loop();
    if (!loop.ok()) return fail(DownloadStatus::Failed, loop.error());
    loop_ = std::move(loop).value();

    if (params_.user_agent && params_.user_agent->size() > kMaxUserAgentBytes) {
      return fail(DownloadStatus::Failed, "Too large user agent: " + std::to_string(params_.user_agent->size()) +
                                              " > " + std::to_string(kMaxUserAgentBytes));
    }
    request(std::move(address).value());
  }

 private:
  // Prepares and hands over one request of the redirect chain.
  void request(url::Url address) {
    if (address.scheme() != "http" && address.scheme() != "https") {
      return fail(DownloadStatus::Failed, "Downloads require an HTTP(S) URL");
    }
    // Same-site only while every address of the redirect chain so far is on the page's site.
    same_site_ = same_site_ && page_site_ && schemeful_site(address) == *page_site_;
    auto headers = download_request_headers(cookie_header(*window_, address, same_site_), params_.user_agent,
                                            referrer_source_, address);
    referrer_source_.reset();
    for (const auto& [name, value] : headers) {
      if (name == "Referer") referrer_source_ = value;
    }
    outcome_ = HeadOutcome::None;
    current_ = std::move(address);
    loop_->start(TransferRequest{current_->href(), std::move(headers)}, shared_from_this());
  }

  void follow_redirect() {
    if (redirects_ == kMaxDownloadRedirects) {
      return fail(DownloadStatus::Failed, "Download exceeded " + std::to_string(kMaxDownloadRedirects) + " redirects");
    }
    if (!is_visible_ascii(location_)) {
      return fail(DownloadStatus::Failed, "Invalid download redirect: failed to convert header to a str");
    }
    auto next = url::Url::parse_or_error(location_, &*current_);
    if (!next.ok()) return fail(DownloadStatus::Failed, "Invalid download redirect: " + next.error());
    ++redirects_;
    request(std::move(next).value());
  }

  // ---- on the transfer loop's I/O thread ----

  BodyChoice on_head(const ResponseHead& head) override {
    status_ = head.status;
    if (is_redirect_status(head.status) && head.location) {
      outcome_ = HeadOutcome::Redirect;
      location_ = *head.location;
      return BodyChoice::Drop;
    }
    if (head.status < 200 || head.status > 299) {
      outcome_ = HeadOutcome::FinalStatus;
      return BodyChoice::Drop;
    }
    // The page's name is a guess from the address; a name the server gives wins, cleaned up alike.
    if (head.content_disposition) {
      if (auto named = content_disposition_file_name(*head.content_disposition)) {
        output_path_ = (folder_ / util::sanitize_file_name(*named)).string();
      }
    }
    if (auto created = create_file(); !created.ok()) {
      outcome_ = HeadOutcome::CreateFailed;
      create_error_ = created.error();
      return BodyChoice::Drop;
    }
    outcome_ = HeadOutcome::Body;
    return BodyChoice::Read;
  }

  // Creates the file with create-new semantics, moving on to the next free name while the chosen
  // one turns out to be taken (by another download, for instance). Quick local calls: they run
  // on the I/O thread, which never holds up a worker.
  Status<> create_file() {
    std::string candidate = app::unique_download_path(output_path_);
    for (unsigned attempt = 0; attempt < kMaxFileCreationAttempts; ++attempt) {
      auto opened = app::create_new_file(candidate);
      if (opened.ok()) {
        file_ = std::move(opened).value();
        file_path_ = candidate;
        return Ok{};
      }
      if (opened.error() != std::errc::file_exists) return unexpected(opened.error().message());
      candidate = app::unique_download_path(candidate);
    }
    return unexpected(std::string("no free download filename"));
  }

  bool on_chunk(std::string_view chunk) override {
    if (const int error = util::write_all(file_.get(), chunk); error != 0) {
      disk_failure_ = "Failed to write chunk: " + errno_text(error);
      return false;
    }
    return true;
  }

  void on_end(const TransferEnd& end) override {
    if (end.kind == TransferEnd::Kind::Cancelled) {
      // The application is closing: no toast, and nothing waits on the event loop.
      if (file_) remove_partial();
      responder_.reject(std::string(kDownloadCancelledText));
      return;
    }
    if (outcome_ == HeadOutcome::Body) return finish_body(end);
    if (end.kind == TransferEnd::Kind::Failed) return later(DownloadStatus::Failed, end.text);
    switch (outcome_) {
      case HeadOutcome::Redirect:
        // The next request needs the web view's cookies: a task asks for them.
        app_.executor().spawn([self = shared_from_this()] { self->follow_redirect(); });
        return;
      case HeadOutcome::FinalStatus:
        return later(DownloadStatus::Failed, "Download failed with HTTP status " + http_status_text(status_));
      case HeadOutcome::CreateFailed:
        return later(DownloadStatus::CannotSave, "Failed to create file: " + create_error_);
      case HeadOutcome::None:
      case HeadOutcome::Body:
        // The exchange ended without a response head the client could hand over.
        return later(DownloadStatus::Failed, "Download failed: no response");
    }
  }

  void finish_body(const TransferEnd& end) {
    if (disk_failure_) {
      remove_partial();
      return later(DownloadStatus::CannotSave, *disk_failure_);
    }
    if (end.kind != TransferEnd::Kind::Complete) {
      remove_partial();
      // A network failure shows no toast beyond the start toast.
      return later(std::nullopt, "Failed to get chunk: " + end.text);
    }
    // Its folder or its name removed meanwhile, the file goes with the descriptor: nothing is saved.
    if (!util::is_at_path(file_.get(), file_path_)) {
      file_ = util::UniqueFd();
      return later(DownloadStatus::CannotSave, "Failed to finish writing file: " + std::string(kFileGoneText));
    }
    // Closing is the last point where a deferred write error can show.
    if (::close(file_.release()) != 0) {
      const std::string text = "Failed to finish writing file: " + errno_text(errno);
      remove_partial();
      return later(DownloadStatus::CannotSave, text);
    }
    later(DownloadStatus::Succeeded, std::nullopt);
  }

  void remove_partial() {
    file_ = util::UniqueFd();
    std::error_code error;
    std::filesystem::remove(file_path_, error);
    if (error) util::print_diagnostic("Failed to remove partial download " + file_path_ + ": " + error.message());
  }

  // ---- endings ----

  // The last toast and the answer, from a task: a toast waits for the event loop.
  void later(std::optional<DownloadStatus> status, std::optional<std::string> failure) {
    app_.executor().spawn([self = shared_from_this(), status, failure = std::move(failure)]() mutable {
      if (status) self->toast(*status);
      if (failure) {
        self->responder_.reject(std::move(*failure));
      } else {
        self->responder_.resolve_null();
      }
    });
  }

  void fail(std::optional<DownloadStatus> status, std::string text) {
    if (status) toast(*status);
    responder_.reject(std::move(text));
  }

  void toast(DownloadStatus status) {
    const auto language = params_.language ? std::optional<std::string_view>(*params_.language) : std::nullopt;
    app::show_toast(*window_, app::download_status_text(status, language));
  }

  shell::App& app_;
  const shell::WindowHandle window_;
  const DownloadFileParams params_;
  shell::Responder responder_;
  std::shared_ptr<TransferLoop> loop_;

  std::filesystem::path folder_;
  std::string output_path_;
  std::optional<std::string> referrer_source_;
  std::optional<url::Url> current_;
  unsigned redirects_ = 0;
  std::optional<std::string> page_site_;
  bool same_site_ = true;

  // Set by the callbacks of the request in progress.
  HeadOutcome outcome_ = HeadOutcome::None;
  long status_ = 0;
  std::string location_;
  std::string create_error_;
  util::UniqueFd file_;
  std::string file_path_;
  std::optional<std::string> disk_failure_;
};

}  // namespace

void start_download(shell::App& app, shell::WindowHandle window, DownloadFileParams params,
                    shell::Responder responder) {
  std::make_shared<DownloadTask>(app, std::move(window), std::move(params), std::move(responder))->begin();
}

}  // namespace tovi::app
