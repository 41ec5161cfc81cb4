/*
 * Builds the piece list for glob_match by splitting pattern_ at each "*", so "tovi-*" gives the
 * pieces "tovi-" and "" and "*" alone gives two empty pieces.
 */
#include "shell/permissions/label_glob.h"

#include <vector>

#include "shell/permissions/glob_match.h"

namespace tovi::shell::permissions {

bool LabelGlob::matches(std::string_view label) const {
  std::vector<std::string> pieces(1);
  for (char c : pattern_) {
    if (c == '*') {
      pieces.emplace_back();
    } else {
      pieces.back().push_back(c);
    }
  }
  return glob_match(pieces, label);
}

}  // namespace tovi::shell::permissions
