/*
 * Replaces a file by writing a locked temporary beside it, flushing it to disk and renaming it
 * over the file, and clears temporaries that killed writers left behind. Both functions rely on
 * the temporary's name form (the file name plus a dot and six characters) and on an exclusive
 * flock on it. The writer takes the lock right after creating the temporary and holds it until its
 * descriptor closes after the rename or unlink. The cleaner removes only files it can lock without
 * waiting.
 */
#include "util/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include "util/fd.h"

namespace tovi::util {
namespace {

// mkstemp's suffix.
constexpr std::string_view kTempSuffix = ".XXXXXX";

std::string failure(const std::filesystem::path& path, int error) {
  return path.string() + ": " + std::generic_category().message(error);
}

bool is_temp_name_of(std::string_view name, std::string_view file_name) {
  // The name must be exactly the file name plus seven characters: for "a.json" (6 bytes), only
  // 13-byte names such as "a.json.Ab12Cd" pass.
  if (name.size() != file_name.size() + kTempSuffix.size() || !name.starts_with(file_name)) return false;
  const std::string_view suffix = name.substr(file_name.size());
  if (suffix.front() != '.') return false;
  for (const char c : suffix.substr(1)) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace

Status<> write_file_atomically(const std::filesystem::path& file, std::string_view text) {
  const std::filesystem::path folder = file.parent_path();
  if (!folder.empty()) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return unexpected(folder.string() + ": " + error.message());
  }

  std::string temporary = file.string() + std::string(kTempSuffix);
  // mkostemp fills in the six placeholders in place, so temporary then holds the real name that
  // rename and unlink use below.
  UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!fd) return unexpected(failure(folder, errno));
  // Held until the temporary is gone (renamed or removed): see remove_stale_temp_files.
  (void)::flock(fd.get(), LOCK_EX);

  // Flushed to disk before it takes the file's place, so even a power cut leaves a whole text.
  int error = write_all(fd.get(), text);
  if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), file.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return unexpected(failure(file, error));
  }
  return Ok{};
}

std::size_t remove_stale_temp_files(const std::filesystem::path& file) {
  const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
  const std::string file_name = file.filename().string();
  std::size_t removed = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::filesystem::path path = entry.path();
    if (!is_temp_name_of(path.filename().string(), file_name)) continue;
    // O_NOFOLLOW makes a symbolic link fail to open, so it is skipped, and O_NONBLOCK keeps a FIFO
    // from blocking the open.
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat info {};
    if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
    // A writer that is alive holds the lock; the kernel dropped the lock of a killed one.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    if (::unlink(path.c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace tovi::util
