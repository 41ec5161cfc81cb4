#include "app/invoke/download_task.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/downloads/content_disposition.h"
#include "app/downloads/download_dir.h"
#include "app/downloads/download_path.h"
#include "app/downloads/download_status.h"
#include "app/invoke/blocking_call.h"
#include "app/invoke/download_client.h"
#include "app/invoke/download_request.h"
#include "app/invoke/http_status.h"
#include "app/toast/toast.h"
#include "shell/app.h"
#include "shell/window.h"
#include "url/url.h"
#include "util/diagnostic.h"
#include "util/fd.h"
#include "util/file_name.h"
#include "util/utf8.h"

namespace tovi::app {

namespace {

using util::DownloadStatus;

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

// What the response head of one request led to.
enum class HeadOutcome { None, Redirect, FinalStatus, CreateFailed, Body };

class DownloadTask {
 public:
  DownloadTask(shell::App& app, shell::Window& window, const DownloadFileParams& params)
      : app_(app), window_(window), params_(params) {}

  Status<> run() {
    toast(DownloadStatus::Started);

    auto folder = util::resolve_download_dir(app_);
    if (!folder.ok()) {
      toast(DownloadStatus::CannotSave);
      return unexpected(std::move(folder).error());
    }
    // The sanitized name has no separator and is never "." or "..": it stays inside the folder.
    folder_ = *folder;
    output_path_ = (folder_ / util::sanitize_file_name(params_.filename)).string();
    if (!util::is_valid_utf8(output_path_)) return unexpected(std::string("Invalid output path"));

    auto address = url::Url::parse_or_error(params_.url);
    if (!address.ok()) return unexpected("Invalid URL: " + address.error());

    auto shown = window_.webview().url();
    const auto current = shown.ok() ? url::Url::parse(*shown) : std::nullopt;
    referrer_source_ = trusted_page_url(params_.page_url, current);

    auto client = download_client();
    if (!client.ok()) return fail(DownloadStatus::Failed, client.error());

    return fetch(**client, std::move(address).value());
  }

 private:
  Status<> fetch(DownloadClient& client, url::Url address) {
    for (unsigned redirects = 0;;) {
      if (address.scheme() != "http" && address.scheme() != "https") {
        return fail(DownloadStatus::Failed, "Downloads require an HTTP(S) URL");
      }
      const auto headers = download_request_headers(cookie_header(window_, address), params_.user_agent,
                                                    referrer_source_, address);
      referrer_source_.reset();
      for (const auto& [name, value] : headers) {
        if (name == "Referer") referrer_source_ = value;
      }

      outcome_ = HeadOutcome::None;
      auto exchanged = client.get(
          address.href(), headers, [this](const ResponseHead& head) { return on_head(head); },
          [this](std::string_view chunk) { return on_chunk(chunk); });

      if (outcome_ == HeadOutcome::Body) return finish_body(exchanged);
      if (!exchanged.ok()) return fail(DownloadStatus::Failed, exchanged.error().text);

      switch (outcome_) {
        case HeadOutcome::Redirect: {
          if (redirects == kMaxDownloadRedirects) {
            return fail(DownloadStatus::Failed,
                        "Download exceeded " + std::to_string(kMaxDownloadRedirects) + " redirects");
          }
          if (!is_visible_ascii(location_)) {
            return fail(DownloadStatus::Failed, "Invalid download redirect: failed to convert header to a str");
          }
          auto next = url::Url::parse_or_error(location_, &address);
          if (!next.ok()) return fail(DownloadStatus::Failed, "Invalid download redirect: " + next.error());
          address = std::move(next).value();
          ++redirects;
          continue;
        }
        case HeadOutcome::FinalStatus:
          return fail(DownloadStatus::Failed, "Download failed with HTTP status " + http_status_text(status_));
        case HeadOutcome::CreateFailed:
          return fail(DownloadStatus::CannotSave, "Failed to create file: " + create_error_);
        case HeadOutcome::None:
          // The exchange ended without a response head the client could hand over.
          return fail(DownloadStatus::Failed, "Download failed: no response");
        case HeadOutcome::Body:
          break;
      }
    }
  }

  BodyChoice on_head(const ResponseHead& head) {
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
  // one turns out to be taken (by another download, for instance).
  Status<> create_file() {
    std::string candidate = util::unique_download_path(output_path_);
    for (unsigned attempt = 0; attempt < kMaxFileCreationAttempts; ++attempt) {
      auto opened = run_blocking(app_.executor(), [candidate] { return util::create_new_file(candidate); });
      if (!opened) return unexpected(std::string("background task failed"));
      if (opened->ok()) {
        file_ = std::move(*opened).value();
        file_path_ = candidate;
        return Ok{};
      }
      if (opened->error() != std::errc::file_exists) return unexpected(opened->error().message());
      candidate = util::unique_download_path(candidate);
    }
    return unexpected(std::string("no free download filename"));
  }

  bool on_chunk(std::string_view chunk) {
    if (const int error = util::write_all(file_.get(), chunk); error != 0) {
      disk_failure_ = "Failed to write chunk: " + errno_text(error);
      return false;
    }
    return true;
  }

  Status<> finish_body(const Status<ExchangeError>& exchanged) {
    if (disk_failure_) return remove_partial(DownloadStatus::CannotSave, *disk_failure_);
    if (!exchanged.ok()) return remove_partial(std::nullopt, "Failed to get chunk: " + exchanged.error().text);
    // Closing is the last point where a deferred write error can show.
    if (::close(file_.release()) != 0) {
      return remove_partial(DownloadStatus::CannotSave, "Failed to finish writing file: " + errno_text(errno));
    }
    toast(DownloadStatus::Succeeded);
    return Ok{};
  }

  // A network failure shows no toast beyond the start toast; a disk failure shows CannotSave.
  Status<> remove_partial(std::optional<DownloadStatus> status, std::string text) {
    file_ = util::UniqueFd();
    const std::string path = file_path_;
    auto removed = run_blocking(app_.executor(), [path] {
      std::error_code error;
      std::filesystem::remove(path, error);
      return error;
    });
    if (!removed) {
      util::print_diagnostic("Failed to remove partial download " + path + ": background task failed");
    } else if (*removed) {
      util::print_diagnostic("Failed to remove partial download " + path + ": " + removed->message());
    }
    if (status) toast(*status);
    return unexpected(std::move(text));
  }

  Status<> fail(DownloadStatus status, std::string text) {
    toast(status);
    return unexpected(std::move(text));
  }

  void toast(DownloadStatus status) {
    const auto language = params_.language ? std::optional<std::string_view>(*params_.language) : std::nullopt;
    util::show_toast(window_, util::download_status_text(status, language));
  }

  shell::App& app_;
  shell::Window& window_;
  const DownloadFileParams& params_;

  std::filesystem::path folder_;
  std::string output_path_;
  std::optional<std::string> referrer_source_;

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

Status<> download_file(shell::App& app, shell::Window& window, const DownloadFileParams& params) {
  return DownloadTask(app, window, params).run();
}

}  // namespace tovi::app
