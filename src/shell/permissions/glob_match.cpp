#include "shell/permissions/glob_match.h"

namespace tovi::shell::permissions {

bool glob_match(const std::vector<std::string>& pieces, std::string_view value) {
  if (pieces.empty()) return value.empty();
  if (pieces.size() == 1) return value == pieces.front();
  const std::string& first = pieces.front();
  const std::string& last = pieces.back();
  if (value.size() < first.size() + last.size()) return false;
  if (!value.starts_with(first) || !value.ends_with(last)) return false;
  // Between the fixed ends, taking each middle piece at its leftmost place leaves the most room for the
  // rest, so a greedy scan decides correctly.
  std::string_view middle = value.substr(first.size(), value.size() - first.size() - last.size());
  for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
    std::size_t at = middle.find(pieces[i]);
    if (at == std::string_view::npos) return false;
    middle.remove_prefix(at + pieces[i].size());
  }
  return true;
}

}  // namespace tovi::shell::permissions
