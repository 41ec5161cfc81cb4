/*
 * Describes each configuration record as a table of fields, each with its JSON key, whether it may
 * be absent, and a lambda that reads that key's value into the record, and passes these tables to
 * json::read_record and json::visit_record for both the object and the array form. The read_,
 * visit_ and match_ functions differ only in the table and names they pass. Writing a window is
 * done by hand, key by key, in the same order as its table. Copies are plain value copies.
 */
#include "app/config/tovi_config.h"

#include <array>

#include "json/record.h"

namespace tovi::app {

using json::Field;
using json::Presence;
using json::Reader;
using json::ReadStatus;

namespace {

// With Defaulted, an absent key leaves the member initialiser from tovi_config.h in place.
constexpr Presence kRequired = Presence::Required;
constexpr Presence kDefaulted = Presence::Defaulted;

// Field readers, one per value type; `member` picks the field of the record.
#define TOVI_STRING(Record, member) [](Reader& r, Record& c) -> ReadStatus { return json::assign(r.read_string(), c.member); }
#define TOVI_BOOL(Record, member) [](Reader& r, Record& c) -> ReadStatus { return json::assign(r.read_bool(), c.member); }
#define TOVI_F64(Record, member) [](Reader& r, Record& c) -> ReadStatus { return json::assign(r.read_f64(), c.member); }

// Entries follow WindowConfig's declaration order: match_window_config_key returns positions in
// this table, the array form takes its elements in this order, and the count of 28 must agree with
// kWindowNames.
const std::array<Field<WindowConfig>, 28> kWindowFields = {{
    {"url", kRequired, TOVI_STRING(WindowConfig, url)},
    {"hide_title_bar", kRequired, TOVI_BOOL(WindowConfig, hide_title_bar)},
    {"hide_window_decorations", kDefaulted, TOVI_BOOL(WindowConfig, hide_window_decorations)},
    {"fullscreen", kRequired, TOVI_BOOL(WindowConfig, fullscreen)},
    {"maximize", kRequired, TOVI_BOOL(WindowConfig, maximize)},
    {"width", kRequired, TOVI_F64(WindowConfig, width)},
    {"height", kRequired, TOVI_F64(WindowConfig, height)},
    {"resizable", kRequired, TOVI_BOOL(WindowConfig, resizable)},
    {"url_type", kRequired, TOVI_STRING(WindowConfig, url_type)},
    {"always_on_top", kRequired, TOVI_BOOL(WindowConfig, always_on_top)},
    {"dark_mode", kRequired, TOVI_BOOL(WindowConfig, dark_mode)},
    {"disabled_web_shortcuts", kRequired, TOVI_BOOL(WindowConfig, disabled_web_shortcuts)},
    {"activation_shortcut", kRequired, TOVI_STRING(WindowConfig, activation_shortcut)},
    {"hide_on_close", kRequired, TOVI_BOOL(WindowConfig, hide_on_close)},
    {"incognito", kRequired, TOVI_BOOL(WindowConfig, incognito)},
    {"password_autosave", kDefaulted, TOVI_BOOL(WindowConfig, password_autosave)},
    {"title", Presence::RequiredInArray,
     [](Reader& r, WindowConfig& c) -> ReadStatus { return json::assign(r.read_optional_string(), c.title); }},
    {"enable_wasm", kRequired, TOVI_BOOL(WindowConfig, enable_wasm)},
    {"enable_drag_drop", kRequired, TOVI_BOOL(WindowConfig, enable_drag_drop)},
    {"new_window", kDefaulted, TOVI_BOOL(WindowConfig, new_window)},
    {"start_to_tray", kRequired, TOVI_BOOL(WindowConfig, start_to_tray)},
    {"force_internal_navigation", kDefaulted, TOVI_BOOL(WindowConfig, force_internal_navigation)},
    {"internal_url_regex", kDefaulted, TOVI_STRING(WindowConfig, internal_url_regex)},
    {"enable_find", kDefaulted, TOVI_BOOL(WindowConfig, enable_find)},
    {"zoom", kDefaulted, [](Reader& r, WindowConfig& c) -> ReadStatus { return json::assign(r.read_u32(), c.zoom); }},
    {"min_width", kDefaulted, TOVI_F64(WindowConfig, min_width)},
    {"min_height", kDefaulted, TOVI_F64(WindowConfig, min_height)},
    {"ignore_certificate_errors", kDefaulted, TOVI_BOOL(WindowConfig, ignore_certificate_errors)},
}};

const std::array<Field<PlatformSpecific<std::string>>, 3> kPlatformStringFields = {{
    {"macos", kRequired, TOVI_STRING(PlatformSpecific<std::string>, macos)},
    {"linux", kRequired, TOVI_STRING(PlatformSpecific<std::string>, linux)},
    {"windows", kRequired, TOVI_STRING(PlatformSpecific<std::string>, windows)},
}};

const std::array<Field<PlatformSpecific<bool>>, 3> kPlatformFlagFields = {{
    {"macos", kRequired, TOVI_BOOL(PlatformSpecific<bool>, macos)},
    {"linux", kRequired, TOVI_BOOL(PlatformSpecific<bool>, linux)},
    {"windows", kRequired, TOVI_BOOL(PlatformSpecific<bool>, windows)},
}};

// Appends each window as soon as it is read, so the first bad window stops the read with that
// window's error unchanged; an object in this place is refused as a map, expected a sequence.
ReadStatus read_windows(Reader& r, ToviConfig& c) {
  return json::read_array(r, "a sequence", [&](Reader& element) -> ReadStatus {
    auto window = read_window_config(element);
    if (!window.ok()) return unexpected(std::move(window).error());
    c.windows.push_back(std::move(window).value());
    return Ok{};
  });
}

// The five required keys come first and the four defaulted ones last, so the array form may stop
// after five elements.
const std::array<Field<ToviConfig>, 9> kToviFields = {{
    {"windows", kRequired, read_windows},
    {"user_agent", kRequired,
     [](Reader& r, ToviConfig& c) -> ReadStatus { return json::assign(read_platform_strings(r), c.user_agent); }},
    {"system_tray", kRequired,
     [](Reader& r, ToviConfig& c) -> ReadStatus { return json::assign(read_platform_flags(r), c.system_tray); }},
    {"system_tray_path", kRequired, TOVI_STRING(ToviConfig, system_tray_path)},
    {"proxy_url", kRequired, TOVI_STRING(ToviConfig, proxy_url)},
    {"download_dir", kDefaulted, TOVI_STRING(ToviConfig, download_dir)},
    {"basic_auth", kDefaulted, TOVI_BOOL(ToviConfig, basic_auth)},
    {"multi_instance", kDefaulted, TOVI_BOOL(ToviConfig, multi_instance)},
    {"multi_window", kDefaulted, TOVI_BOOL(ToviConfig, multi_window)},
}};

#undef TOVI_STRING
#undef TOVI_BOOL
#undef TOVI_F64

// The first name ends type errors ("expected struct ToviConfig"), the second short array errors;
// the element counts are written by hand and must match the tables.
constexpr json::RecordNames kToviNames{"struct ToviConfig", "struct ToviConfig with 9 elements"};
constexpr json::RecordNames kWindowNames{"struct WindowConfig", "struct WindowConfig with 28 elements"};
constexpr json::RecordNames kPlatformNames{"struct PlatformSpecific", "struct PlatformSpecific with 3 elements"};

}  // namespace

json::ReadResult<ToviConfig> visit_tovi_config(Reader& reader, char first) {
  return json::visit_record(reader, first, kToviFields, kToviNames);
}

json::ReadResult<WindowConfig> visit_window_config(Reader& reader, char first) {
  return json::visit_record(reader, first, kWindowFields, kWindowNames);
}

json::ReadResult<PlatformSpecific<std::string>> visit_platform_strings(Reader& reader, char first) {
  return json::visit_record(reader, first, kPlatformStringFields, kPlatformNames);
}

json::ReadResult<PlatformSpecific<bool>> visit_platform_flags(Reader& reader, char first) {
  return json::visit_record(reader, first, kPlatformFlagFields, kPlatformNames);
}

// Reads the value at the reader's position; parse_tovi_config wraps this in read_document, which
// also refuses anything but whitespace after it.
json::ReadResult<ToviConfig> read_tovi_config(Reader& reader) {
  return json::read_record(reader, kToviFields, kToviNames);
}
json::ReadResult<WindowConfig> read_window_config(Reader& reader) {
  return json::read_record(reader, kWindowFields, kWindowNames);
}
json::ReadResult<PlatformSpecific<std::string>> read_platform_strings(Reader& reader) {
  return json::read_record(reader, kPlatformStringFields, kPlatformNames);
}
json::ReadResult<PlatformSpecific<bool>> read_platform_flags(Reader& reader) {
  return json::read_record(reader, kPlatformFlagFields, kPlatformNames);
}

std::optional<std::size_t> match_tovi_config_key(std::string_view key) { return json::match_field(kToviFields, key); }
std::optional<std::size_t> match_window_config_key(std::string_view key) {
  return json::match_field(kWindowFields, key);
}
// Uses the flag table; both platform tables list the same keys in the same order, so either gives
// the same positions.
std::optional<std::size_t> match_platform_key(std::string_view key) {
  return json::match_field(kPlatformFlagFields, key);
}

json::ReadResult<ToviConfig> parse_tovi_config(std::string_view document) {
  return json::read_document(document, read_tovi_config);
}

// Writes every member, defaulted ones included, in table order, so the fuzz target can read the
// text back through read_window_config and compare it with the original.
void write_window_config(const WindowConfig& c, json::Writer& w) {
  w.begin_object();
  w.key("url").string(c.url);
  w.key("hide_title_bar").boolean(c.hide_title_bar);
  w.key("hide_window_decorations").boolean(c.hide_window_decorations);
  w.key("fullscreen").boolean(c.fullscreen);
  w.key("maximize").boolean(c.maximize);
  // Whole numbers are written with a fraction, so width 1000 comes out as 1000.0, as
  // kFullWindowWritten shows.
  w.key("width").number(c.width);
  w.key("height").number(c.height);
  w.key("resizable").boolean(c.resizable);
  w.key("url_type").string(c.url_type);
  w.key("always_on_top").boolean(c.always_on_top);
  w.key("dark_mode").boolean(c.dark_mode);
  w.key("disabled_web_shortcuts").boolean(c.disabled_web_shortcuts);
  w.key("activation_shortcut").string(c.activation_shortcut);
  w.key("hide_on_close").boolean(c.hide_on_close);
  w.key("incognito").boolean(c.incognito);
  w.key("password_autosave").boolean(c.password_autosave);
  // title is the only optional member: an absent title is written as null, which the reader takes
  // back as nullopt.
  w.key("title");
  if (c.title) {
    w.string(*c.title);
  } else {
    w.null();
  }
  w.key("enable_wasm").boolean(c.enable_wasm);
  w.key("enable_drag_drop").boolean(c.enable_drag_drop);
  w.key("new_window").boolean(c.new_window);
  w.key("start_to_tray").boolean(c.start_to_tray);
  w.key("force_internal_navigation").boolean(c.force_internal_navigation);
  w.key("internal_url_regex").string(c.internal_url_regex);
  w.key("enable_find").boolean(c.enable_find);
  // zoom is written as an unsigned integer because read_u32 refuses floating point values such as
  // 100.5.
  w.key("zoom").unsigned_integer(c.zoom);
  w.key("min_width").number(c.min_width);
  w.key("min_height").number(c.min_height);
  w.key("ignore_certificate_errors").boolean(c.ignore_certificate_errors);
  w.end_object();
}

std::string write_window_config(const WindowConfig& config) {
  std::string out;
  json::Writer writer(out);
  write_window_config(config, writer);
  return out;
}

// Every member has value semantics, so a copy shares nothing with the original.
std::vector<WindowConfig> clone_window_configs(const std::vector<WindowConfig>& windows) { return windows; }

ToviConfig clone_tovi_config(const ToviConfig& config) { return config; }

}  // namespace tovi::app
