#include "app/downloads/download_path.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <limits>

#include "util/file_name.h"

namespace tovi::app {

namespace {

// An unsigned 32-bit decimal number: digits, optionally after one '+'.
std::optional<std::uint32_t> parse_counter(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The stem without its counter ("a-7" -> "a") and the counter that comes next ("-8"), or the
// stem itself and "-1"; nullopt when the counter is the largest 32-bit value.
std::optional<std::pair<std::string_view, std::string>> count_on(std::string_view stem) {
  const std::size_t hyphen = stem.rfind('-');
  const auto counter = hyphen == std::string_view::npos ? std::nullopt : parse_counter(stem.substr(hyphen + 1));
  if (!counter) return std::pair{stem, std::string("-1")};
  if (*counter == std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return std::pair{stem.substr(0, hyphen), std::string("-").append(std::to_string(*counter + 1))};
}

}  // namespace

std::optional<std::string> next_download_file_name(std::string_view name) {
  const util::NameParts parts = util::split_extension(name);
  const auto next = count_on(parts.stem);
  if (!next) return std::nullopt;
  std::string tail = next->second;
  if (parts.extension) tail.append(".").append(*parts.extension);
  // Within the file name limit, the stem giving way to the counter and the extension.
  if (auto fitted = util::fit_file_name(next->first, tail)) return fitted;
  // An extension too long to leave room: the counter goes at the end of the whole name.
  const auto whole = count_on(name);
  if (!whole) return std::nullopt;
  return util::fit_file_name(whole->first, whole->second);
}

std::string unique_download_path(const std::string& path) {
  std::filesystem::path candidate = path;
  while (true) {
    std::error_code error;
    // lstat: a dangling symbolic link occupies the name as much as a file does.
    const auto status = std::filesystem::symlink_status(candidate, error);
    if (error || !std::filesystem::exists(status)) return candidate.string();
    const std::string name = candidate.filename().string();
    if (name.empty()) return path;
    const auto next = next_download_file_name(name);
    if (!next) return path;
    candidate.replace_filename(*next);
  }
}

Result<util::UniqueFd, std::error_code> create_new_file(const std::filesystem::path& path) {
  // O_EXCL makes the existence check and the creation one step, and refuses symbolic links.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return unexpected(std::error_code(errno, std::generic_category()));
  return util::UniqueFd(fd);
}

Result<CreatedDownloadFile, std::error_code> create_unique_download_file(const std::string& path) {
  std::filesystem::path candidate = unique_download_path(path);
  while (true) {
    auto created = create_new_file(candidate);
    if (created.ok()) return CreatedDownloadFile{std::move(created).value(), candidate.string()};
    if (created.error() != std::errc::file_exists) return unexpected(created.error());
    // Taken since the search, or the counter ran out and the search gave back a taken name.
    const auto next = next_download_file_name(candidate.filename().string());
    if (!next) return unexpected(std::make_error_code(std::errc::file_exists));
    candidate = unique_download_path((candidate.parent_path() / *next).string());
  }
}

}  // namespace tovi::app
