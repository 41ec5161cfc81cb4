// Reads the named arguments of a plugin command from the JSON text of the argument object, with
// the bridge's "invalid args" texts.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace tovi::shell {

class CommandArgs {
 public:
  // Fails with the bridge's error for an argument text that is not a JSON object.
  static Result<CommandArgs> parse(std::string_view args_json, std::string_view command);

  Result<bool> boolean(std::string_view key) const;
  Result<std::string> string(std::string_view key) const;
  // Absent or null: nullopt.
  Result<std::optional<std::string>> optional_string(std::string_view key) const;
  Result<std::vector<std::string>> strings(std::string_view key) const;

 private:
  std::optional<std::string_view> raw(std::string_view key) const;
  std::string missing(std::string_view key) const;
  std::string invalid(std::string_view key, std::string_view reason) const;

  std::string text_;
  std::string command_;
  std::map<std::string, std::pair<std::size_t, std::size_t>, std::less<>> members_;  // key → span in text_
};

}  // namespace tovi::shell
