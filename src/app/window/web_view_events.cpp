// Pop-up requests and the engine's own downloads, for every web view.
#include "app/window/web_view_events.h"
#include "app/window/native_history_step.h"

#include <filesystem>
#include <utility>

#include "app/downloads/download_dir.h"
#include "app/downloads/download_path.h"
#include "app/downloads/download_status.h"
#include "app/state/multi_window_state.h"
#include "app/toast/toast.h"
#include "app/window/web_view_window.h"
#include "app/window/window_operations.h"
#include "app/window/window_settings.h"
#include "url/url.h"
#include "util/diagnostic.h"
#include "util/file_name.h"
#include "util/utf8.h"

namespace tovi::app {
namespace {

// Blank pop-ups are what pages open before they write into them; they always get a window.
bool is_blank_page(const std::optional<url::Url>& address) {
  return address && address->scheme() == "about" && address->pathname() == "blank";
}

// The text as UTF-8, every byte that does not decode replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes) {
  std::string text;
  while (!bytes.empty()) {
    if (const auto decoded = util::decode_utf8(bytes)) {
      text.append(bytes.substr(0, decoded->length));
      bytes.remove_prefix(decoded->length);
    } else {
      text += "\xEF\xBF\xBD";
      bytes.remove_prefix(1);
    }
  }
  return text;
}

// The proposed file name, else the address's last path segment as written, else "download".
std::string proposed_file_name(const std::filesystem::path& destination, const std::string& address) {
  if (std::string name = lossy_utf8(destination.filename().native()); !name.empty()) return name;
  if (const auto parsed = url::Url::parse(address); parsed && !parsed->has_opaque_path()) {
    const std::string path = parsed->pathname();
    if (std::string segment = path.substr(path.rfind('/') + 1); !segment.empty()) return segment;
  }
  return "download";
}

bool on_download_requested(shell::App& app, const std::string& label, shell::DownloadRequested& request) {
  const auto folder = app::resolve_download_dir(app);
  if (!folder.ok()) {
    util::print_diagnostic("Failed to resolve download dir: " + folder.error());
    if (const auto window = app.get_window(label)) {
      app::show_toast(*window, app::download_status_text(app::DownloadStatus::CannotSave));
    }
    return false;
  }
  const std::filesystem::path joined =
      *folder / util::sanitize_file_name(proposed_file_name(request.destination, request.url));
  if (!util::is_valid_utf8(joined.native())) {
    util::print_diagnostic("Download destination is not valid UTF-8");
    return false;
  }
  // The file is created here so that no other download can take the name before the engine
  // writes into it; the engine then writes over this file of ours.
  auto created = app::create_unique_download_file(joined.native());
  if (!created.ok()) {
    util::print_diagnostic("Cannot create the download file " + joined.native() + ": " +
                           (created.error() == std::errc::file_exists ? std::string("no free file name is left")
                                                                      : created.error().message()));
    if (const auto window = app.get_window(label)) {
      app::show_toast(*window, app::download_status_text(app::DownloadStatus::Failed));
    }
    return false;
  }
  request.destination = created->path;
  request.reserved = true;
  return true;
}

void on_download_finished(shell::App& app, const std::string& label, const shell::DownloadFinished& finished) {
  // The toast goes to the main window when the downloading pop-up is gone.
  shell::WindowHandle window = app.get_window(label);
  if (!window) window = app.get_window(kMainWindowLabel);
  if (!window) return;
  app::show_toast(*window, app::download_status_text(finished.success ? app::DownloadStatus::Succeeded
                                                                         : app::DownloadStatus::Failed));
}

}  // namespace

shell::NewWindowResponse handle_new_window_request(const NewWindowContext& context, const std::string& url,
                                                   const shell::PopupFeatures& features) {
  const auto address = url::Url::parse(url);
  if (!context.new_window && !is_blank_page(address)) return shell::NewWindowDeny{};

  shell::App& app = *context.app;
  const auto state = app.state<MultiWindowState>();
  if (!state) {
    util::print_diagnostic("Failed to open requested window: the window state is not stored yet");
    return shell::NewWindowDeny{};
  }
  // The number is used up even when the build fails.
  std::string label = state->next_window_label();
  auto built = build_webview_window(app, context.tovi_config, context.shell_config,
                                    WindowBuildOptions{shell::ExternalUrl{url}, features, std::move(label), true});
  if (!built.ok()) {
    util::print_diagnostic("Failed to open requested window: " + built.error());
    return shell::NewWindowDeny{};
  }
  shell::WindowHandle window = std::move(built).value();
  const std::string host = address ? address->hostname() : std::string();
  (void)window->set_title(!host.empty() ? host : address ? address->href() : url);
  reapply_window_icon(app, *window);
  (void)window->set_focus();
  return shell::NewWindowCreate{std::move(window)};
}

bool handle_download_event(const DownloadHandlerContext& context, shell::Window& window, shell::DownloadEvent& event) {
  const std::string label = window.label();
  if (auto* request = std::get_if<shell::DownloadRequested>(&event)) {
    return on_download_requested(*context.app, label, *request);
  }
  on_download_finished(*context.app, label, std::get<shell::DownloadFinished>(event));
  return true;
}

void native_history_step(shell::WebView& webview, bool back) {
  // At either end of the history the engine does nothing; there is nothing to report.
  (void)(back ? webview.go_back() : webview.go_forward());
}

}  // namespace tovi::app
