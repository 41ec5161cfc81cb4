// Diagnostic lines: one line on standard error, prefixed "[Tovi] ", for failures that are
// reported but not fatal.
#pragma once

#include <string_view>

namespace tovi::util {

// Writes "[Tovi] " + message + "\n" in one write, so lines from different threads never mix.
void print_diagnostic(std::string_view message);

}  // namespace tovi::util
