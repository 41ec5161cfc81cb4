/*
 * Finds the home folder and turns a configured download setting into an absolute folder, creating
 * it if missing. An empty setting asks the lookup for the downloads folder, and "~" or "~/..."
 * resolves against the lookup's home. Anything else must already be absolute. An absent callback,
 * or one that gives no folder, yields the "unknown path" error.
 */
#include "util/download_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace tovi::util {

namespace {

constexpr std::string_view kUnknownPath = "unknown path";

std::optional<std::filesystem::path> home_from_password_database() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when it gives no limit, and a fixed 16384-byte buffer is used then.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || found->pw_dir[0] != '/') {
    return std::nullopt;
  }
  return std::filesystem::path(found->pw_dir);
}

}  // namespace

std::optional<std::filesystem::path> home_folder() {
  const char* home = std::getenv("HOME");
  // HOME is used only when it is absolute; when it is unset or relative, the password entry of the
  // real user is read instead.
  if (home != nullptr && home[0] == '/') return std::filesystem::path(home);
  return home_from_password_database();
}

Result<std::filesystem::path> resolve_download_dir(std::string_view configured, const UserFolderLookup& folders) {
  std::filesystem::path folder;
  if (configured.empty()) {
    auto downloads = folders.downloads ? folders.downloads() : std::nullopt;
    if (!downloads) return unexpected(std::string(kUnknownPath));
    folder = std::move(*downloads);
  } else {
    if (configured == "~" || configured.starts_with("~/")) {
      auto home = folders.home ? folders.home() : std::nullopt;
      if (!home) return unexpected(std::string(kUnknownPath));
      // Both "~" and "~/" leave an empty rest and so give the home folder itself; "~/dl" with home
      // /h gives /h/dl.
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
  std::filesystem::create_directories(folder, error);
  if (error) {
    return unexpected("Cannot create download directory " + folder.string() + ": " + error.message());
  }
  return folder;
}

}  // namespace tovi::util
