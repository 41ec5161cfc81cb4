#include "util/diagnostic.h"

#include <unistd.h>

#include <string>

#include "util/fd.h"

namespace tovi::util {

void print_diagnostic(std::string_view message) {
  std::string line;
  line.reserve(message.size() + 8);
  line.append("[Tovi] ").append(message).push_back('\n');
  (void)write_all(STDERR_FILENO, line);  // nowhere to report that reporting failed
}

}  // namespace tovi::util
