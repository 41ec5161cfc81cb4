/*
 * Owns a descriptor that is closed when replaced or destroyed, writes a buffer through partial
 * writes, and checks by device and inode whether a path still names an open file.
 */
#include "util/fd.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tovi::util {

// Self-move does nothing; otherwise the held descriptor is closed and the other one is left at -1.
UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

int UniqueFd::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

int write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;  // no progress: calling again would spin
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

bool is_at_path(int fd, const std::string& path) {
  struct stat open_file {};
  struct stat named {};
  // A link count of 0 means every name of the open file was removed.
  if (::fstat(fd, &open_file) != 0 || open_file.st_nlink == 0) return false;
  if (::stat(path.c_str(), &named) != 0) return false;
  return open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

}  // namespace tovi::util
