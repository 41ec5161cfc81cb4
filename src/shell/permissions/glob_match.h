// Matching text against literal pieces separated by "*" wildcards (any run of characters, also empty).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tovi::shell::permissions {

// pieces.size() == 1: value must equal the one piece. Otherwise value must start with the first piece,
// end with the last, and hold the middle ones in order, without overlaps.
bool glob_match(const std::vector<std::string>& pieces, std::string_view value);

}  // namespace tovi::shell::permissions
