// The file that keeps the main window's last visited address between runs.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace tovi::app {

// More than any address a browser accepts; a larger file is not an address.
inline constexpr std::size_t kLastUrlFileLimit = 2 * 1024 * 1024;

// The file's whole text; nullopt when the file does not exist; an error text when it cannot be
// read, is larger than the limit or is not UTF-8.
Result<std::optional<std::string>> read_last_url_file(const std::filesystem::path& path);

// Replaces the file's content with `address`, creating the parent folders. The text goes to a
// temporary file first that then takes the file's place, so the file always holds either the old
// or the new address, never a part of one.
Status<> write_last_url_file(const std::filesystem::path& path, std::string_view address);

// Removes the file, so that no address is restored; a file that is not there is no error.
Status<> remove_last_url_file(const std::filesystem::path& path);

}  // namespace tovi::app
