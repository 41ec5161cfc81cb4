#include "shell/desktop/window_state_file.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <system_error>

#include "json/reader.h"
#include "json/writer.h"
#include "util/atomic_file.h"

namespace tovi::shell::desktop {
namespace {

// Beyond any real screen; keeps a restored window from being sized or placed absurdly.
constexpr double kMaxExtent = 100000;

json::ReadStatus read_number(json::Reader& reader, std::optional<double>& into, double low, double high,
                             std::string_view what) {
  auto value = reader.read_f64();
  if (!value.ok()) return unexpected(std::move(value).error());
  if (!std::isfinite(*value) || *value < low || *value > high) {
    return unexpected(reader.error("invalid value for `" + std::string(what) + "`"));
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

json::ReadStatus read_record(json::Reader& reader, WindowStateRecord& record) {
  return json::read_object(reader, "a window state", [&](json::Reader& r, std::string_view key) -> json::ReadStatus {
    if (key == "width") return read_number(r, record.width, 1, kMaxExtent, key);
    if (key == "height") return read_number(r, record.height, 1, kMaxExtent, key);
    if (key == "x") return read_number(r, record.x, -kMaxExtent, kMaxExtent, key);
    if (key == "y") return read_number(r, record.y, -kMaxExtent, kMaxExtent, key);
    if (key == "maximized") return read_flag(r, record.maximized);
    if (key == "visible") return read_flag(r, record.visible);
    if (key == "decorated") return read_flag(r, record.decorated);
    if (key == "fullscreen") return read_flag(r, record.fullscreen);
    return r.skip_value();
  });
}

void write_number(json::Writer& writer, std::string_view key, const std::optional<double>& value) {
  if (value) writer.key(key).number(*value);
}

void write_flag(json::Writer& writer, std::string_view key, const std::optional<bool>& value) {
  if (value) writer.key(key).boolean(*value);
}

}  // namespace

Result<WindowStates> parse_window_states(std::string_view text) {
  WindowStates states;
  auto read = json::read_document(text, [&](json::Reader& reader) -> json::ReadStatus {
    return json::read_object(reader, "a map of window states",
                             [&](json::Reader& r, std::string_view label) -> json::ReadStatus {
                               WindowStateRecord record;
                               if (auto done = read_record(r, record); !done.ok()) return done;
                               states.insert_or_assign(std::string(label), record);
                               return Ok{};
                             });
  });
  if (!read.ok()) return unexpected(read.error().text());
  return states;
}

std::string serialize_window_states(const WindowStates& states) {
  std::string out;
  json::Writer writer(out);
  writer.begin_object();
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

Result<WindowStates> read_window_state_file(const std::filesystem::path& file) {
  std::error_code error;
  const auto status = std::filesystem::status(file, error);
  if (status.type() == std::filesystem::file_type::not_found) return WindowStates{};
  if (error) return unexpected(file.string() + ": " + error.message());
  if (!std::filesystem::is_regular_file(status)) return unexpected(file.string() + ": not a regular file");
  const auto size = std::filesystem::file_size(file, error);
  if (error) return unexpected(file.string() + ": " + error.message());
  if (size > kMaxWindowStateFileSize) return unexpected(file.string() + ": file too large");
  std::ifstream in(file, std::ios::binary);
  if (!in) return unexpected(file.string() + ": cannot open the file");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return unexpected(file.string() + ": cannot read the file");
  auto states = parse_window_states(text.str());
  if (!states.ok()) return unexpected(file.string() + ": " + states.error());
  return states;
}

Status<> write_window_state_file(const std::filesystem::path& file, const WindowStates& states) {
  return util::write_file_atomically(file, serialize_window_states(states));
}

}  // namespace tovi::shell::desktop
