// File descriptors: one owner that closes it, and writing a whole buffer.
#pragma once

#include <string>
#include <string_view>

namespace tovi::util {

// A file descriptor closed when it goes.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  int get() const { return fd_; }
  int release();
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Writes all of `data`, however many calls that takes; 0, or the errno of the failed call.
int write_all(int fd, std::string_view data);

// Whether `path` still names the file open as `fd`: a file whose name, or whose folder, was removed
// while it was written takes its data with it when the last descriptor closes.
bool is_at_path(int fd, const std::string& path);

}  // namespace tovi::util
