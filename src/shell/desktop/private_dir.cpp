/*
 * Finds or makes a folder private to this user. The identifier is turned into one file name and
 * tried first under an absolute XDG_RUNTIME_DIR that itself passes the private check, then under
 * /tmp with the effective uid appended. Every folder returned, existing or new, has passed
 * check_private_folder.
 */
#include "shell/desktop/private_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "util/errno_text.h"

namespace tovi::shell::desktop {
namespace {

// Makes the folder with mode 0700 unless it exists, then checks it.
Result<std::filesystem::path> make_private_folder(const std::filesystem::path& folder) {
  // EEXIST is accepted because the check below decides whether an existing entry may be used.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return unexpected(util::path_failure(folder));
  }
  if (auto checked = check_private_folder(folder); !checked.ok()) return unexpected(checked.error());
  return folder;
}

}  // namespace

std::string safe_file_name(std::string_view identifier) {
  std::string name;
  bool only_dots = true;
  for (unsigned char c : identifier) {
    const bool allowed = std::isalnum(c) || c == '.' || c == '-' || c == '_';
    name.push_back(allowed ? static_cast<char>(c) : '_');
    if (c != '.') only_dots = false;
  }
  // "", "." and ".." would name no folder, the folder itself or its parent, so they become "app".
  // For example, "a/b" gives "a_b".
  if (name.empty() || only_dots) return "app";
  return name;
}

Status<> check_private_folder(const std::filesystem::path& folder) {
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return unexpected(util::path_failure(folder));
  if (!S_ISDIR(info.st_mode)) return unexpected(folder.string() + ": not a folder");
  if (info.st_uid != ::geteuid()) return unexpected(folder.string() + ": owned by another user");
  if ((info.st_mode & 077) != 0) return unexpected(folder.string() + ": open to other users");
  return Ok{};
}

Result<std::filesystem::path> private_runtime_dir(std::string_view identifier) {
  const std::string name = safe_file_name(identifier);
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
    // Any failure under the runtime folder falls back to /tmp without a message; only a /tmp
    // failure reaches the caller.
    if (check_private_folder(runtime).ok()) {
      if (auto folder = make_private_folder(std::filesystem::path(runtime) / name); folder.ok()) return folder;
    }
  }
  return make_private_folder(std::filesystem::path("/tmp") / (name + "-" + std::to_string(::geteuid())));
}

}  // namespace tovi::shell::desktop
