#include "util/diagnostic.h"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace tovi::util {

void print_diagnostic(std::string_view message) {
  std::string line;
  line.reserve(message.size() + 8);
  line.append("[Tovi] ").append(message).push_back('\n');
  std::string_view rest = line;
  while (!rest.empty()) {
    const ssize_t written = ::write(STDERR_FILENO, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // nowhere to report that reporting failed
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace tovi::util
