/*
 * Parses a command's argument object once into an owned copy of its text and a map from each key
 * to the offset and length of its value. Each getter then reads a single value on demand with a
 * fresh json::Reader over that slice. Every error is built with the shell's invalid_args_error, so
 * a missing key and a wrong type both name the argument and the command.
 */
#include "app/invoke/command_arguments.h"

#include "json/reader.h"
#include "shell/invoke.h"

namespace tovi::app {

namespace {

// Matches only the exact text "null".
bool is_null(std::string_view value) { return value == "null"; }

}  // namespace

Result<CommandArguments> CommandArguments::parse(std::string_view args_json, std::string_view command) {
  CommandArguments args;
  // Offsets, not views, are stored, so the map stays valid when the object is moved and text_'s
  // buffer moves with it.
  args.text_ = std::string(args_json);
  args.command_ = std::string(command);
  json::Reader reader(args.text_);
  auto status = json::read_object(reader, "a map", [&](json::Reader& r, std::string_view key) -> json::ReadStatus {
    auto value = r.raw_value();
    if (!value.ok()) return unexpected(std::move(value).error());
    const auto begin = static_cast<std::size_t>(value->data() - args.text_.data());
    args.members_.insert_or_assign(std::string(key), std::make_pair(begin, value->size()));
    return Ok{};
  });
  // finish runs only after the object has parsed, so text trailing the object also fails.
  if (status.ok()) status = reader.finish();
  // Any failure (not an object, a bad member value, trailing text) is reported against the
  // argument "args".
  if (!status.ok()) return unexpected(shell::invalid_args_error("args", command, status.error().message));
  return args;
}

std::optional<std::string_view> CommandArguments::find(std::string_view key) const {
  const auto found = members_.find(key);
  if (found == members_.end()) return std::nullopt;
  return std::string_view(text_).substr(found->second.first, found->second.second);
}

std::string CommandArguments::missing(std::string_view key) const {
  return shell::invalid_args_error(key, command_, shell::missing_key_reason(command_, key));
}

std::string CommandArguments::invalid(std::string_view key, std::string_view reason) const {
  return shell::invalid_args_error(key, command_, reason);
}

Result<std::string> CommandArguments::string(std::string_view key) const {
  const auto text = find(key);
  if (!text) return unexpected(missing(key));
  json::Reader reader(*text);
  auto value = reader.read_string();
  if (!value.ok()) return unexpected(invalid(key, value.error().message));
  return std::move(value).value();
}

Result<std::optional<std::string>> CommandArguments::optional_string(std::string_view key) const {
  const auto text = find(key);
  // An absent key returns nullopt without parsing; a present null goes through
  // read_optional_string.
  if (!text) return std::optional<std::string>();
  json::Reader reader(*text);
  auto value = reader.read_optional_string();
  if (!value.ok()) return unexpected(invalid(key, value.error().message));
  return std::move(value).value();
}

Result<std::optional<std::int64_t>> CommandArguments::optional_i64(std::string_view key) const {
  const auto text = find(key);
  // Null is caught before reading, since read_i64 would reject it.
  if (!text || is_null(*text)) return std::optional<std::int64_t>();
  json::Reader reader(*text);
  auto value = reader.read_i64();
  if (!value.ok()) return unexpected(invalid(key, value.error().message));
  return std::optional<std::int64_t>(*value);
}

Result<double> CommandArguments::f64(std::string_view key) const {
  const auto text = find(key);
  if (!text) return unexpected(missing(key));
  json::Reader reader(*text);
  auto value = reader.read_f64();
  if (!value.ok()) return unexpected(invalid(key, value.error().message));
  return *value;
}

Result<std::string_view> CommandArguments::raw(std::string_view key) const {
  const auto text = find(key);
  if (!text) return unexpected(missing(key));
  // The view points into text_ and lives as long as this object.
  return *text;
}

}  // namespace tovi::app
