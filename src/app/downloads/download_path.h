// Free file names in the download folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "base/result.h"
#include "util/fd.h"

namespace tovi::app {

// The file name tried after `name` is taken: "a.pdf" -> "a-1.pdf", "a-1.pdf" -> "a-2.pdf",
// "archive.tar.gz" -> "archive.tar-1.gz", ".env" -> ".env-1". nullopt when the numeric suffix is
// already the largest 32-bit value, so that no further name exists. The name stays within the
// file name limit: the stem gives way to the counter, keeping the extension (or, where the
// extension leaves no room, the counter goes at the very end).
std::optional<std::string> next_download_file_name(std::string_view name);

// `path` when nothing exists there, else the first free name counting on from it. Returns `path`
// unchanged (although it exists) when the counter runs out. A free name can be taken by someone
// else before it is used: create the file with create_new_file, which refuses to open an existing one.
std::string unique_download_path(const std::string& path);

// Opens a new file for writing; fails with std::errc::file_exists when anything, a dangling
// symbolic link included, is already there, so an existing file is never opened or truncated.
Result<util::UniqueFd, std::error_code> create_new_file(const std::filesystem::path& path);

struct CreatedDownloadFile {
  util::UniqueFd fd;
  std::string path;
};

// Creates the first free file counting on from `path`, as unique_download_path names them; a name
// taken between the search and the creation is passed over. Fails with std::errc::file_exists
// when the counter runs out, so that no existing file is ever used, and with the creation's error
// otherwise.
Result<CreatedDownloadFile, std::error_code> create_unique_download_file(const std::string& path);

}  // namespace tovi::app
