/*
 * Reads, replaces and removes a small file holding one address as text. Reading gathers the whole
 * file in 8192-byte chunks, gives up once it exceeds kLastUrlFileLimit and accepts only UTF-8,
 * while a missing file is an empty result rather than an error. Writing goes through the atomic
 * writer, and removing treats an absent file as done.
 */
#include "app/window/last_url_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "util/atomic_file.h"
#include "util/fd.h"
#include "util/utf8.h"

namespace tovi::app {

namespace {

std::string system_error_text(const std::filesystem::path& path, int error) {
  return path.string() + ": " + std::generic_category().message(error);
}

}  // namespace

Result<std::optional<std::string>> read_last_url_file(const std::filesystem::path& path) {
  const util::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) {
    // ENOENT is the only open failure that counts as "nothing stored".
    if (errno == ENOENT) return std::optional<std::string>();
    return unexpected(system_error_text(path, errno));
  }

  std::string text;
  char buffer[8192];
  while (true) {
    const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      // A directory at the path opens, but its read fails here, so it is reported as an error.
      return unexpected(system_error_text(path, errno));
    }
    if (count == 0) break;
    text.append(buffer, static_cast<std::size_t>(count));
    // The check runs after each append, so an oversized file is dropped at most one chunk past the
    // limit.
    if (text.size() > kLastUrlFileLimit) {
      return unexpected(path.string() + ": larger than " + std::to_string(kLastUrlFileLimit) + " bytes");
    }
  }
  if (!util::is_valid_utf8(text)) return unexpected(path.string() + ": stream did not contain valid UTF-8");
  return std::optional<std::string>(std::move(text));
}

Status<> write_last_url_file(const std::filesystem::path& path, std::string_view address) {
  return util::write_file_atomically(path, address);
}

Status<> remove_last_url_file(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return unexpected(system_error_text(path, errno));
  return Ok{};
}

}  // namespace tovi::app
