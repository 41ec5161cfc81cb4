// Window and web-view label patterns: "*" matches any run of characters, every other character matches
// itself ("tovi" matches only "tovi"; "tovi-*" matches "tovi-1", "tovi-2", ...). Every text is a valid glob.
#pragma once

#include <string>
#include <string_view>

namespace tovi::shell::permissions {

class LabelGlob {
 public:
  explicit LabelGlob(std::string pattern) : pattern_(std::move(pattern)) {}

  bool matches(std::string_view label) const;
  const std::string& pattern() const { return pattern_; }

  friend bool operator==(const LabelGlob&, const LabelGlob&) = default;

 private:
  std::string pattern_;
};

}  // namespace tovi::shell::permissions
