/*
 * Reads the two `params` records from JSON text that is either an object or an array.
 * read_text_record looks at the kind of the value and hands the reader to read_object_form or
 * read_array_form. Each of those first collects every member or element as raw JSON text, so the
 * whole value is parsed before any field is checked, and then passes each field's text to
 * read_text. A table of TextField entries gives the fields in array order, which is also the order
 * the record constructors take. The result is an array of optional texts indexed by that order.
 */
#include "app/invoke/argument_records.h"

#include <array>
#include <map>
#include <vector>

#include "json/reader.h"

namespace tovi::app {

namespace {

// Both records hold only text fields; an optional one may be null (and left out of an object).
struct TextField {
  // Compared byte for byte with object keys; the array form ignores it and goes by position.
  std::string_view key;
  // A required field must be a JSON string; an optional one may also be null, which reads as
  // nullopt.
  bool required;
};

template <std::size_t N>
using TextValues = std::array<std::optional<std::string>, N>;

// Each value gets a reader of its own over its raw text, and only the reader's message is kept,
// e.g. "invalid type: null, expected a string" for a null title.
Result<std::optional<std::string>> read_text(std::string_view value, const TextField& field) {
  json::Reader reader(value);
  if (field.required) {
    auto text = reader.read_string();
    if (!text.ok()) return unexpected(std::move(text).error().message);
    return std::optional<std::string>(std::move(text).value());
  }
  auto text = reader.read_optional_string();
  if (!text.ok()) return unexpected(std::move(text).error().message);
  return std::move(text).value();
}

template <std::size_t N>
Result<TextValues<N>> read_object_form(json::Reader& reader, const std::array<TextField, N>& fields,
                                       std::string_view expecting) {
  // An ordered map, so later checks run in key order; insert_or_assign makes a duplicate key keep
  // its last value. The views point into the caller's JSON text, which outlives this call.
  std::map<std::string, std::string_view, std::less<>> members;
  auto status = json::read_object(reader, expecting, [&](json::Reader& r, std::string_view key) -> json::ReadStatus {
    auto value = r.raw_value();
    if (!value.ok()) return unexpected(std::move(value).error());
    members.insert_or_assign(std::string(key), *value);
    return Ok{};
  });
  if (!status.ok()) return unexpected(std::move(status).error().message);

  TextValues<N> values;
  std::array<bool, N> seen{};
  // Values are checked in key order, then missing fields in field order.
  for (const auto& [key, value] : members) {
    // A key that matches no field is skipped here; raw_value has already parsed its value
    // strictly.
    for (std::size_t i = 0; i < N; ++i) {
      if (fields[i].key != key) continue;
      auto text = read_text(value, fields[i]);
      if (!text.ok()) return unexpected(std::move(text).error());
      values[i] = std::move(text).value();
      seen[i] = true;
    }
  }
  for (std::size_t i = 0; i < N; ++i) {
    // e.g. `{"id":"n","title":"t","body":"b"}` fails with "missing field `icon`".
    if (!seen[i] && fields[i].required) return unexpected("missing field `" + std::string(fields[i].key) + "`");
  }
  return values;
}

template <std::size_t N>
Result<TextValues<N>> read_array_form(json::Reader& reader, const std::array<TextField, N>& fields,
                                      std::string_view expecting, std::string_view expecting_length) {
  std::vector<std::string_view> elements;
  auto status = json::read_array(reader, expecting, [&](json::Reader& r) -> json::ReadStatus {
    auto value = r.raw_value();
    if (!value.ok()) return unexpected(std::move(value).error());
    elements.push_back(*value);
    return Ok{};
  });
  if (!status.ok()) return unexpected(std::move(status).error().message);

  TextValues<N> values;
  for (std::size_t i = 0; i < N; ++i) {
    // An optional element may be null but not left out.
    if (i >= elements.size()) {
      // e.g. three elements for NotificationParams give "invalid length 3, expected struct
      // NotificationParams with 4 elements".
      return unexpected("invalid length " + std::to_string(elements.size()) + ", expected " +
                        std::string(expecting_length));
    }
    auto text = read_text(elements[i], fields[i]);
    if (!text.ok()) return unexpected(std::move(text).error());
    values[i] = std::move(text).value();
  }
  // Extra elements are reported only after all N fields have read, so a bad early element is
  // reported before the surplus.
  if (elements.size() > N) {
    return unexpected("invalid length " + std::to_string(elements.size()) + ", expected fewer elements in array");
  }
  return values;
}

template <std::size_t N>
Result<TextValues<N>> read_text_record(std::string_view json, const std::array<TextField, N>& fields,
                                       std::string_view name) {
  const std::string expecting = "struct " + std::string(name);
  // e.g. "struct DownloadFileParams with 5 elements", used only for the short-array error.
  const std::string expecting_length = expecting + " with " + std::to_string(N) + " elements";
  json::Reader reader(json);
  switch (reader.peek_kind()) {
    case json::ValueKind::Object:
      return read_object_form(reader, fields, expecting);
    case json::ValueKind::Array:
      return read_array_form(reader, fields, expecting, expecting_length);
    default:
      // Any other kind, such as a string or null, fails as an invalid type against "struct
      // <name>".
      return unexpected(reader.invalid_type(expecting).message);
  }
}

}  // namespace

Result<NotificationParams> read_notification_params(std::string_view json) {
  static constexpr std::array<TextField, 4> kFields{{
      {"id", true},
      {"title", true},
      {"body", true},
      {"icon", true},
  }};
  auto values = read_text_record(json, kFields, "NotificationParams");
  if (!values.ok()) return unexpected(std::move(values).error());
  auto& v = *values;
  // All four fields are required, so after a successful read every slot holds a value and the
  // dereferences are valid.
  return NotificationParams{std::move(*v[0]), std::move(*v[1]), std::move(*v[2]), std::move(*v[3])};
}

Result<DownloadFileParams> read_download_file_params(std::string_view json) {
  static constexpr std::array<TextField, 5> kFields{{
      {"url", true},
      {"filename", true},
      {"language", false},
      {"user_agent", false},
      {"page_url", false},
  }};
  auto values = read_text_record(json, kFields, "DownloadFileParams");
  if (!values.ok()) return unexpected(std::move(values).error());
  auto& v = *values;
  // The first two fields are required and dereferenced; the three optional slots move over as
  // optionals, nullopt included.
  return DownloadFileParams{std::move(*v[0]), std::move(*v[1]), std::move(v[2]), std::move(v[3]), std::move(v[4])};
}

}  // namespace tovi::app
