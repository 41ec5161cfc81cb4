// Reads the named arguments of a plugin command from the JSON text of the argument object, with
// the bridge's "invalid args" texts.
#pragma once

#include <cstdint>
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
  // Absent or null: nullopt; otherwise an integer within the signed 64-bit range.
  Result<std::optional<std::int64_t>> optional_i64(std::string_view key) const;
  // Any JSON number.
  Result<double> f64(std::string_view key) const;
  // The value's JSON text, for records that have a reader of their own.
  Result<std::string_view> raw(std::string_view key) const;

  const std::string& command() const { return command_; }
  // The bridge's complete text for an argument that does not read.
  std::string invalid(std::string_view key, std::string_view reason) const;

 private:
  std::optional<std::string_view> find(std::string_view key) const;
  std::string missing(std::string_view key) const;

  std::string text_;
  std::string command_;
  // key → span of its value in text_; a key given twice keeps its last value.
  std::map<std::string, std::pair<std::size_t, std::size_t>, std::less<>> members_;
};

}  // namespace tovi::shell
