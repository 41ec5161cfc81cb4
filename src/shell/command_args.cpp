/*
 * Parses a command's argument object once, keeping the text and, per key, the offset and length of
 * the value's raw JSON. Each typed getter reads that span again with a fresh json::Reader.
 * Failures become the bridge's invalid-args texts, which name the key and the command.
 */
#include "shell/command_args.h"

#include "json/reader.h"
#include "shell/invoke.h"

namespace tovi::shell {

Result<CommandArgs> CommandArgs::parse(std::string_view args_json, std::string_view command) {
  CommandArgs args;
  // Spans are kept as offsets into text_, not as views, because returning args moves the string; a
  // short string's characters then move too, so a view would dangle.
  args.text_ = std::string(args_json);
  args.command_ = std::string(command);
  json::Reader reader(args.text_);
  auto status = json::read_object(reader, "a map", [&](json::Reader& r, std::string_view key) -> json::ReadStatus {
    auto value = r.raw_value();
    if (!value.ok()) return unexpected(std::move(value).error());
    // The value's view points into args.text_, since the reader was built on it, so the pointer
    // difference is its offset.
    const auto begin = static_cast<std::size_t>(value->data() - args.text_.data());
    args.members_.insert_or_assign(std::string(key), std::make_pair(begin, value->size()));
    return Ok{};
  });
  // finish is checked only after the object itself read, so the first error reported is the
  // object's own.
  if (status.ok()) status = reader.finish();
  // Errors for the object as a whole are reported under the key "args".
  if (!status.ok()) return unexpected(invalid_args_error("args", command, status.error().message));
  return args;
}

// The map's std::less<> lets a string_view key be looked up without building a std::string.
std::optional<std::string_view> CommandArgs::find(std::string_view key) const {
  auto found = members_.find(key);
  if (found == members_.end()) return std::nullopt;
  return std::string_view(text_).substr(found->second.first, found->second.second);
}

std::string CommandArgs::missing(std::string_view key) const {
  return invalid_args_error(key, command_, missing_key_reason(command_, key));
}

std::string CommandArgs::invalid(std::string_view key, std::string_view reason) const {
  return invalid_args_error(key, command_, reason);
}

Result<bool> CommandArgs::boolean(std::string_view key) const {
  auto text = find(key);
  if (!text) return unexpected(missing(key));
  json::Reader reader(*text);
  auto value = reader.read_bool();
  if (!value.ok()) return unexpected(invalid(key, value.error().message));
  return *value;
}

Result<std::string> CommandArgs::string(std::string_view key) const {
  auto text = find(key);
  if (!text) return unexpected(missing(key));
  json::Reader reader(*text);
  auto value = reader.read_string();
  if (!value.ok()) return unexpected(invalid(key, value.error().message));
  return std::move(value).value();
}

Result<std::optional<std::string>> CommandArgs::optional_string(std::string_view key) const {
  auto text = find(key);
  // An absent key is no error here, and a null value is left to read_optional_string.
  if (!text) return std::optional<std::string>();
  json::Reader reader(*text);
  auto value = reader.read_optional_string();
  if (!value.ok()) return unexpected(invalid(key, value.error().message));
  return std::move(value).value();
}

Result<std::vector<std::string>> CommandArgs::strings(std::string_view key) const {
  auto text = find(key);
  if (!text) return unexpected(missing(key));
  json::Reader reader(*text);
  std::vector<std::string> items;
  // Every item must be a string; the first item that fails makes the whole argument invalid.
  auto status = json::read_array(reader, "a sequence", [&](json::Reader& r) -> json::ReadStatus {
    auto item = r.read_string();
    if (!item.ok()) return unexpected(std::move(item).error());
    items.push_back(std::move(item).value());
    return Ok{};
  });
  if (!status.ok()) return unexpected(invalid(key, status.error().message));
  return items;
}

Result<std::optional<std::int64_t>> CommandArgs::optional_i64(std::string_view key) const {
  auto text = find(key);
  // A null value is found by comparing the span with the exact text "null" before reading it as an
  // integer.
  if (!text || *text == "null") return std::optional<std::int64_t>();
  json::Reader reader(*text);
  auto value = reader.read_i64();
  if (!value.ok()) return unexpected(invalid(key, value.error().message));
  return std::optional<std::int64_t>(*value);
}

Result<double> CommandArgs::f64(std::string_view key) const {
  auto text = find(key);
  if (!text) return unexpected(missing(key));
  json::Reader reader(*text);
  auto value = reader.read_f64();
  if (!value.ok()) return unexpected(invalid(key, value.error().message));
  return *value;
}

// The view points into this object's text_, so it lasts only as long as this CommandArgs stays
// alive and unmoved.
Result<std::string_view> CommandArgs::raw(std::string_view key) const {
  auto text = find(key);
  if (!text) return unexpected(missing(key));
  return *text;
}

}  // namespace tovi::shell
