#include "shell/desktop/instance_paths.h"

#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "util/diagnostic.h"
#include "util/errno_text.h"

namespace tovi::shell::desktop {
namespace {

// A planted name can be swapped again between our look and our use; a few rounds settle it.
constexpr int kAttempts = 4;

const char* kind_of(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISREG(mode)) return "a file";
  return "a special file";
}

// Moves aside what is at `path` and says so.
Status<> move_aside_reporting(const std::filesystem::path& path, mode_t mode) {
  auto moved = move_aside(path);
  if (!moved.ok()) return unexpected(std::move(moved).error());
  util::print_diagnostic(std::string("Found ") + kind_of(mode) + " at " + path.string() + "; moved it to " +
                         moved->string());
  return Ok{};
}

}  // namespace

Result<std::filesystem::path> move_aside(const std::filesystem::path& path) {
  const std::string prefix = path.filename().string() + ".foreign-" + std::to_string(::getpid()) + "-";
  for (int n = 1; n < 1000; ++n) {
    const std::filesystem::path target = path.parent_path() / (prefix + std::to_string(n));
    // RENAME_NOREPLACE: never takes the place of something already moved aside.
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return target;
    if (errno != EEXIST) return unexpected(util::path_failure(path));
  }
  return unexpected(path.string() + ": no free name to move it aside");
}

Result<int> open_lock_file(const std::filesystem::path& path) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
      if (auto moved = move_aside_reporting(path, info.st_mode); !moved.ok()) return unexpected(moved.error());
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
      // Replaced by a link or a folder since the look: look again.
      if (errno == ELOOP || errno == EISDIR || errno == ENXIO) continue;
      return unexpected(util::path_failure(path));
    }
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) return fd;
    ::close(fd);
  }
  return unexpected(path.string() + ": keeps being replaced");
}

Status<> clear_socket_path(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return Ok{};
    return unexpected(util::path_failure(path));
  }
  if (S_ISSOCK(info.st_mode)) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return unexpected(util::path_failure(path));
    return Ok{};
  }
  return move_aside_reporting(path, info.st_mode);
}

}  // namespace tovi::shell::desktop
