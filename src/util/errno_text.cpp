/*
 * Turns an errno value into the system's message, alone or after a path.
 */
#include "util/errno_text.h"

#include <cstring>

namespace tovi::util {

std::string errno_text(int error) { return std::strerror(error); }

std::string path_failure(const std::filesystem::path& path, int error) {
  return path.string() + ": " + errno_text(error);
}

}  // namespace tovi::util
