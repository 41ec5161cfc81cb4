// The system's words for a failed call, so every message about one reads the same.
#pragma once

#include <cerrno>
#include <filesystem>
#include <string>

namespace tovi::util {

// The text of `error` ("No such file or directory").
std::string errno_text(int error = errno);
// "<path>: <text of error>".
std::string path_failure(const std::filesystem::path& path, int error = errno);

}  // namespace tovi::util
