/*
 * Turns the download_dir setting into a created folder. The first resolve_download_dir checks the
 * text and maps it onto the user's Downloads or home folder. It returns an error before anything
 * is created and only then calls create_directories. The second overload builds a UserFolderLookup
 * from the shell::App and passes it the setting held in the app's MultiWindowState.
 */
#include "app/downloads/download_dir.h"

#include "app/state/multi_window_state.h"
#include "shell/app.h"

namespace tovi::app {

namespace {

constexpr std::string_view kUnknownPath = "unknown path";

}  // namespace

Result<std::filesystem::path> resolve_download_dir(std::string_view configured, const UserFolderLookup& folders) {
  std::filesystem::path folder;
  if (configured.empty()) {
    // An unset lookup function counts the same as one that answers nullopt: both give "unknown
    // path".
    auto downloads = folders.downloads ? folders.downloads() : std::nullopt;
    if (!downloads) return unexpected(std::string(kUnknownPath));
    folder = std::move(*downloads);
  } else {
    if (configured == "~" || configured.starts_with("~/")) {
      auto home = folders.home ? folders.home() : std::nullopt;
      if (!home) return unexpected(std::string(kUnknownPath));
      // Skips the "~/": "~/Downloads/App" leaves "Downloads/App", while "~" and "~/" leave nothing
      // and give the home folder itself.
      const std::string_view relative = configured.size() > 2 ? configured.substr(2) : std::string_view();
      // Joining an absolute path would replace the home folder instead of extending it.
      if (relative.starts_with('/') || relative.starts_with('\\')) {
        return unexpected(std::string("Download directory after ~/ must be relative to the home directory"));
      }
      folder = relative.empty() ? std::move(*home) : *home / std::string(relative);
    } else {
      folder = std::string(configured);
    }
    // A NUL would cut the path short at the system call.
    if (!folder.string().starts_with('/') || configured.find('\0') != std::string_view::npos) {
      return unexpected(std::string("Download directory must be an absolute path or ~/path"));
    }
  }

  std::error_code error;
  // The error_code overload reports failure instead of throwing, and a folder that already exists
  // is not an error.
  std::filesystem::create_directories(folder, error);
  if (error) {
    return unexpected("Cannot create download directory " + folder.string() + ": " + error.message());
  }
  return folder;
}

Result<std::filesystem::path> resolve_download_dir(const shell::App& app) {
  const auto state = app.state<app::MultiWindowState>();
  if (!state) return unexpected(std::string("Missing app download configuration"));
  const UserFolderLookup folders{
      [&app]() -> std::optional<std::filesystem::path> {
        auto folder = app.download_dir();
        return folder.ok() ? std::optional(std::move(folder).value()) : std::nullopt;
      },
      [&app]() -> std::optional<std::filesystem::path> {
        auto folder = app.home_dir();
        return folder.ok() ? std::optional(std::move(folder).value()) : std::nullopt;
      },
  };
  return resolve_download_dir(state->tovi_config.download_dir, folders);
}

}  // namespace tovi::app
