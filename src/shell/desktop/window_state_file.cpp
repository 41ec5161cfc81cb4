/*
 * Reads and writes the window-state document, a JSON object from window label to an object of
 * optional sizes, positions and flags. parse_window_states reads each label with read_record,
 * which reads each member through read_or_ignore. That helper re-reads every value on its own, so
 * a faulty value or a record that is not an object becomes a note in `ignored` instead of failing
 * the document. Writing emits only the properties a record holds, and the file functions add a
 * size bound and error texts that name the file.
 */
#include "shell/desktop/window_state_file.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <system_error>

#include "json/quoted_text.h"
#include "json/reader.h"
#include "json/writer.h"
#include "util/atomic_file.h"

namespace tovi::shell::desktop {
namespace {

// Beyond any real screen; keeps a restored window from being sized or placed absurdly.
constexpr double kMaxExtent = 100000;

// NaN and infinities are rejected along with values outside [low, high]. `into` is set only on
// success, so a faulty value never overwrites a good one. The bounds are printed as whole numbers,
// e.g. "from 1 to 100000" for width.
json::ReadStatus read_number(json::Reader& reader, std::optional<double>& into, double low, double high) {
  auto value = reader.read_f64();
  if (!value.ok()) return unexpected(std::move(value).error());
  if (!std::isfinite(*value) || *value < low || *value > high) {
    return unexpected(reader.error("invalid value, expected a number from " + std::to_string(static_cast<long>(low)) +
                                   " to " + std::to_string(static_cast<long>(high))));
  }
  into = *value;
  return Ok{};
}

json::ReadStatus read_flag(json::Reader& reader, std::optional<bool>& into) {
  auto value = reader.read_bool();
  if (!value.ok()) return unexpected(std::move(value).error());
  into = *value;
  return Ok{};
}

// Reads the next value with `read`, given a reader over that value alone. A value that is faulty
// in itself (of the wrong type, out of range) is noted as `name` and left out; the document reads
// on. Text that is no JSON value at all still fails the document.
template <class F>
json::ReadStatus read_or_ignore(json::Reader& reader, std::string name, std::vector<IgnoredPart>& ignored, F&& read) {
  // raw_value takes the whole value's text from the outer reader, so the outer reader reads on
  // past it whatever the inner read decides.
  auto raw = reader.raw_value();
  if (!raw.ok()) return unexpected(std::move(raw).error());
  auto value = json::read_document(*raw, std::forward<F>(read));
  // Placed in the whole document, at the value's end.
  if (!value.ok()) ignored.push_back({std::move(name), reader.error(value.error().message).text()});
  // A faulty value still returns Ok; only text that is no JSON value at all, from raw_value,
  // reaches the caller as an error.
  return Ok{};
}

// One window's record into `record`. A record that is not an object is left out as a whole (false).
json::ReadResult<bool> read_record(json::Reader& reader, std::string_view label, WindowStateRecord& record,
                                   std::vector<IgnoredPart>& ignored) {
  // The label as quote_for_message gives it, after "window "; every note about this record and its
  // members is named from it.
  const std::string window = "window " + json::quote_for_message(label);
  if (reader.peek_kind() != json::ValueKind::Object) {
    // begin_object on a value that is not an object fails. That failure becomes the note for the
    // whole record, and the value is consumed so the map reads on.
    auto skipped = read_or_ignore(reader, window, ignored,
                                  [](json::Reader& value) { return value.begin_object("a window state"); });
    if (!skipped.ok()) return unexpected(std::move(skipped).error());
    // false tells parse_window_states not to store anything under this label.
    return false;
  }
  // A key that appears twice keeps its last valid value: a faulty repeat leaves the earlier one in
  // place.
  auto read = json::read_object(reader, "a window state", [&](json::Reader& r, std::string_view key) -> json::ReadStatus {
    const std::string name = "`" + std::string(key) + "` of " + window;
    auto number = [&](std::optional<double>& into, double low, double high) {
      return read_or_ignore(r, name, ignored, [&](json::Reader& value) { return read_number(value, into, low, high); });
    };
    auto flag = [&](std::optional<bool>& into) {
      return read_or_ignore(r, name, ignored, [&](json::Reader& value) { return read_flag(value, into); });
    };
    if (key == "width") return number(record.width, 1, kMaxExtent);
    if (key == "height") return number(record.height, 1, kMaxExtent);
    // Positions may be negative, from -100000 to 100000.
    if (key == "x") return number(record.x, -kMaxExtent, kMaxExtent);
    if (key == "y") return number(record.y, -kMaxExtent, kMaxExtent);
    if (key == "maximized") return flag(record.maximized);
    if (key == "visible") return flag(record.visible);
    if (key == "decorated") return flag(record.decorated);
    if (key == "fullscreen") return flag(record.fullscreen);
    return r.skip_value();
  });
  if (!read.ok()) return unexpected(std::move(read).error());
  return true;
}

// Absent properties are omitted, so a record read back has the same members absent.
void write_number(json::Writer& writer, std::string_view key, const std::optional<double>& value) {
  if (value) writer.key(key).number(*value);
}

void write_flag(json::Writer& writer, std::string_view key, const std::optional<bool>& value) {
  if (value) writer.key(key).boolean(*value);
}

}  // namespace

Result<WindowStates> parse_window_states(std::string_view text, std::vector<IgnoredPart>* ignored) {
  WindowStates states;
  std::vector<IgnoredPart> left_out;
  auto read = json::read_document(text, [&](json::Reader& reader) -> json::ReadStatus {
    return json::read_object(reader, "a map of window states",
                             [&](json::Reader& r, std::string_view label) -> json::ReadStatus {
                               WindowStateRecord record;
                               auto whole = read_record(r, label, record, left_out);
                               if (!whole.ok()) return unexpected(std::move(whole).error());
                               // A repeated label takes its last object record; a later repeat
                               // that is not an object keeps the earlier record.
                               if (*whole) states.insert_or_assign(std::string(label), record);
                               return Ok{};
                             });
  });
  // The error text carries its position. On failure `ignored` is left untouched, because the notes
  // are handed over only after a whole parse.
  if (!read.ok()) return unexpected(read.error().text());
  if (ignored) *ignored = std::move(left_out);
  return states;
}

std::string serialize_window_states(const WindowStates& states) {
  std::string out;
  json::Writer writer(out);
  writer.begin_object();
  // std::map visits labels in sorted order, so equal states always serialize to the same text.
  for (const auto& [label, record] : states) {
    writer.key(label).begin_object();
    write_number(writer, "width", record.width);
    write_number(writer, "height", record.height);
    write_number(writer, "x", record.x);
    write_number(writer, "y", record.y);
    write_flag(writer, "maximized", record.maximized);
    write_flag(writer, "visible", record.visible);
    write_flag(writer, "decorated", record.decorated);
    write_flag(writer, "fullscreen", record.fullscreen);
    writer.end_object();
  }
  writer.end_object();
  return out;
}

Result<WindowStates> read_window_state_file(const std::filesystem::path& file, std::vector<IgnoredPart>* ignored) {
  std::error_code error;
  const auto status = std::filesystem::status(file, error);
  // Checked before `error`, so a missing file reads as an empty map and not as a failure.
  if (status.type() == std::filesystem::file_type::not_found) return WindowStates{};
  if (error) return unexpected(file.string() + ": " + error.message());
  if (!std::filesystem::is_regular_file(status)) return unexpected(file.string() + ": not a regular file");
  const auto size = std::filesystem::file_size(file, error);
  if (error) return unexpected(file.string() + ": " + error.message());
  // The bound is checked before any reading; kMaxWindowStateFileSize is 1 << 20, which is 1048576
  // bytes.
  if (size > kMaxWindowStateFileSize) return unexpected(file.string() + ": file too large");
  std::ifstream in(file, std::ios::binary);
  if (!in) return unexpected(file.string() + ": cannot open the file");
  std::ostringstream text;
  text << in.rdbuf();
  // bad() marks a read error; reaching the end of the file alone does not set it.
  if (in.bad()) return unexpected(file.string() + ": cannot read the file");
  auto states = parse_window_states(text.str(), ignored);
  if (!states.ok()) return unexpected(file.string() + ": " + states.error());
  return states;
}

Status<> write_window_state_file(const std::filesystem::path& file, const WindowStates& states) {
  return util::write_file_atomically(file, serialize_window_states(states));
}

}  // namespace tovi::shell::desktop
