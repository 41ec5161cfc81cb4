// The named arguments of one native command, read from the JSON object the page passed. Every
// error is the bridge's complete text: "invalid args `<arg>` for command `<command>`: <reason>".
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace tovi::app {

class CommandArguments {
 public:
  // An argument text that is not a JSON object fails as the argument "args".
  static Result<CommandArguments> parse(std::string_view args_json, std::string_view command);

  Result<std::string> string(std::string_view key) const;
  // Absent or null: nullopt.
  Result<std::optional<std::string>> optional_string(std::string_view key) const;
  // Absent or null: nullopt; otherwise an integer within the signed 64-bit range.
  Result<std::optional<std::int64_t>> optional_i64(std::string_view key) const;
  // Any JSON number.
  Result<double> f64(std::string_view key) const;
  // The value's JSON text, for records that have a reader of their own.
  Result<std::string_view> raw(std::string_view key) const;

  const std::string& command() const { return command_; }
  std::string invalid(std::string_view key, std::string_view reason) const;

 private:
  std::optional<std::string_view> find(std::string_view key) const;
  std::string missing(std::string_view key) const;

  std::string text_;
  std::string command_;
  // key → offset and length of its value in text_; a key given twice keeps its last value.
  std::map<std::string, std::pair<std::size_t, std::size_t>, std::less<>> members_;
};

}  // namespace tovi::app
