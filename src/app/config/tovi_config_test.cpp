/*
 * Tests the configuration readers and writer through text built from one full window description:
 * helpers edit its members, turn it into the array form, or wrap windows in a whole configuration
 * that also carries an unknown key. Error cases compare the exact reader messages and, where
 * given, their line and column; the success cases check defaults, the array form's trailing
 * defaults, value edge cases, the written form, cloning and key positions.
 */
#include "app/config/tovi_config.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tovi::app {
namespace {

using Member = std::pair<std::string, std::string>;  // key, raw JSON value

// Every key of a window description, in declaration order, with non-default values.
const std::vector<Member> kFullWindow = {
    {"url", R"("https://web.example/a\"b")"}, {"hide_title_bar", "true"}, {"hide_window_decorations", "true"},
    {"fullscreen", "false"}, {"maximize", "true"}, {"width", "1000"}, {"height", "720.5"}, {"resizable", "true"},
    {"url_type", R"("web")"}, {"always_on_top", "false"}, {"dark_mode", "true"}, {"disabled_web_shortcuts", "false"},
    {"activation_shortcut", R"("CmdOrCtrl+Shift+M")"}, {"hide_on_close", "true"}, {"incognito", "false"},
    {"password_autosave", "true"}, {"title", R"("Tab\tTitle")"}, {"enable_wasm", "false"},
    {"enable_drag_drop", "true"}, {"new_window", "true"}, {"start_to_tray", "false"},
    {"force_internal_navigation", "true"}, {"internal_url_regex", R"("^https://(a|b)\\.example")"},
    {"enable_find", "true"}, {"zoom", "125"}, {"min_width", "400"}, {"min_height", "300.25"},
    {"ignore_certificate_errors", "true"}};

// What write_window_config makes of kFullWindow.
const char* const kFullWindowWritten =
    R"({"url":"https://web.example/a\"b","hide_title_bar":true,"hide_window_decorations":true,"fullscreen":false,)"
    R"("maximize":true,"width":1000.0,"height":720.5,"resizable":true,"url_type":"web","always_on_top":false,)"
    R"("dark_mode":true,"disabled_web_shortcuts":false,"activation_shortcut":"CmdOrCtrl+Shift+M",)"
    R"("hide_on_close":true,"incognito":false,"password_autosave":true,"title":"Tab\tTitle","enable_wasm":false,)"
    R"("enable_drag_drop":true,"new_window":true,"start_to_tray":false,"force_internal_navigation":true,)"
    R"("internal_url_regex":"^https://(a|b)\\.example","enable_find":true,"zoom":125,"min_width":400.0,)"
    R"("min_height":300.25,"ignore_certificate_errors":true})";

// The keys of Defaulted fields plus title, which may also be left out of an object; removing all
// of them must still read.
const char* const kDefaultedKeys[] = {"hide_window_decorations", "password_autosave", "title", "new_window",
                                      "force_internal_navigation", "internal_url_regex", "enable_find", "zoom",
                                      "min_width", "min_height", "ignore_certificate_errors"};

// The full window with some members replaced (raw value) or removed (empty raw value), others appended.
std::string window_object(const std::vector<Member>& changes = {}) {
  // Changes apply in order; a key removed by one change and named again later is appended at the
  // end, since the search no longer finds it.
  std::vector<Member> members = kFullWindow;
  for (const auto& [key, raw] : changes) {
    auto it = std::find_if(members.begin(), members.end(), [&](const Member& m) { return m.first == key; });
    if (it == members.end()) {
      members.emplace_back(key, raw);
    } else if (raw.empty()) {
      members.erase(it);
    } else {
      it->second = raw;
    }
  }
  std::string out = "{";
  // Only the first member goes without a leading comma: out holds just "{" until then.
  for (const auto& [key, raw] : members) out += (out.size() > 1 ? ", \"" : "\"") + key + "\": " + raw;
  return out + "}";
}

// Takes the first count values in declaration order; past the 28 known ones it adds true, so
// window_array(29) has one element too many.
std::string window_array(std::size_t count) {
  std::string out = "[";
  for (std::size_t i = 0; i < count && i < kFullWindow.size(); ++i) out += (i ? "," : "") + kFullWindow[i].second;
  for (std::size_t i = kFullWindow.size(); i < count; ++i) out += ",true";
  return out + "]";
}

// Always holds the five required top-level keys, windows_value first, plus an unknown inject key;
// extra is pasted in as is, so it must begin with a comma.
std::string tovi_document(const std::string& windows_value, const std::string& extra = "") {
  return R"({"windows": )" + windows_value +
         R"(, "user_agent": {"macos": "m", "linux": "l", "windows": "w"},
            "system_tray": {"macos": false, "linux": true, "windows": false},
            "system_tray_path": "png/icon.ico", "inject": [[1, {"x": []}]], "proxy_url": "")" +
         extra + "}";
}

// Reads one window as a whole document, so text after it is an error here too.
json::ReadResult<WindowConfig> parse_window(const std::string& text) {
  return json::read_document(text, read_window_config);
}

// ---- errors ----

struct ErrorCase {
  const char* name;
  std::string document;
  bool whole_config;  // read as a ToviConfig, else as one WindowConfig
  std::string message;
};

class ConfigErrors : public testing::TestWithParam<ErrorCase> {};

// Each case must fail, and only the message is compared, without a position; CarryLineAndColumn
// checks positions.
TEST_P(ConfigErrors, StopWithTheReaderMessage) {
  const ErrorCase& c = GetParam();
  std::string message;
  if (c.whole_config) {
    auto config = parse_tovi_config(c.document);
    ASSERT_FALSE(config.ok());
    message = config.error().message;
  } else {
    auto window = parse_window(c.document);
    ASSERT_FALSE(window.ok());
    message = window.error().message;
  }
  EXPECT_EQ(message, c.message);
}

// Keys match exactly, so hideTitleBar does not stand in for hide_title_bar; with several fields
// missing, the first in declaration order is named; window_array(16) stops at title, which the
// array form requires; window_array(2) reports length 3 because the defaulted third field takes
// its default before the required fullscreen is found missing; window_array(29) leaves one element
// over, reported as trailing characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigErrors,
    testing::Values(
        ErrorCase{"CamelCaseKeyIsSkipped", window_object({{"hide_title_bar", ""}, {"hideTitleBar", "true"}}), false,
                  "missing field `hide_title_bar`"},
        ErrorCase{"FirstMissingInDeclarationOrder", window_object({{"width", ""}, {"url", ""}}), false,
                  "missing field `url`"},
        ErrorCase{"DuplicateEvenIfEqual", window_object({{"zoom", "100"}, {"other", "1"}}) .insert(1, "\"zoom\": 100, "),
                  false, "duplicate field `zoom`"},
        ErrorCase{"NegativeZoom", window_object({{"zoom", "-1"}}), false, "invalid value: integer `-1`, expected u32"},
        ErrorCase{"ZoomBeyondU32", window_object({{"zoom", "4294967296"}}), false,
                  "invalid value: integer `4294967296`, expected u32"},
        ErrorCase{"FractionalZoom", window_object({{"zoom", "100.5"}}), false,
                  "invalid type: floating point `100.5`, expected u32"},
        ErrorCase{"NullString", window_object({{"url", "null"}}), false, "invalid type: null, expected a string"},
        ErrorCase{"QuotedBoolean", window_object({{"fullscreen", "\"true\""}}), false,
                  "invalid type: string \"true\", expected a boolean"},
        ErrorCase{"NumberTitle", window_object({{"title", "5"}}), false, "invalid type: integer `5`, expected a string"},
        ErrorCase{"StringWidth", window_object({{"width", "\"1000\""}}), false,
                  "invalid type: string \"1000\", expected f64"},
        ErrorCase{"StringForWindow", "\"x\"", false, "invalid type: string \"x\", expected struct WindowConfig"},
        ErrorCase{"ShortArray", window_array(16), false,
                  "invalid length 16, expected struct WindowConfig with 28 elements"},
        ErrorCase{"ArrayLengthSkipsDefaults", window_array(2), false,
                  "invalid length 3, expected struct WindowConfig with 28 elements"},
        ErrorCase{"LongArray", window_array(29), false, "trailing characters"},
        ErrorCase{"ArrayTrailingComma", window_array(28).insert(window_array(28).size() - 1, ","), false,
                  "trailing comma"},
        ErrorCase{"WindowsAsObject", tovi_document("{}"), true, "invalid type: map, expected a sequence"},
        ErrorCase{"ErrorInsideFirstWindow", tovi_document("[" + window_object({{"url", "5"}}) + "]"), true,
                  "invalid type: integer `5`, expected a string"},
        ErrorCase{"PlatformWithoutLinux",
                  R"({"windows": [], "user_agent": {"macos": "m", "windows": "w"}, "system_tray": [true, true, true],
                      "system_tray_path": "", "proxy_url": ""})",
                  true, "missing field `linux`"},
        ErrorCase{"PlatformShortArray",
                  R"({"windows": [], "user_agent": ["m", "l", "w"], "system_tray": [true, true],
                      "system_tray_path": "", "proxy_url": ""})",
                  true, "invalid length 2, expected struct PlatformSpecific with 3 elements"},
        ErrorCase{"StringTrayFlag",
                  R"({"windows": [], "user_agent": ["m", "l", "w"], "system_tray": [true, "yes", true],
                      "system_tray_path": "", "proxy_url": ""})",
                  true, "invalid type: string \"yes\", expected a boolean"},
        ErrorCase{"MissingProxy", R"({"windows": [], "user_agent": ["m", "l", "w"], "system_tray": [true, true, true],
                      "system_tray_path": ""})",
                  true, "missing field `proxy_url`"},
        ErrorCase{"NumberForConfig", "7", true, "invalid type: integer `7`, expected struct ToviConfig"},
        ErrorCase{"TextAfterDocument", tovi_document("[]") + " {}", true, "trailing characters"},
        ErrorCase{"TruncatedDocument", tovi_document("[]").substr(0, 60), true, "EOF while parsing a string"},
        // An unknown key's value is checked only by the grammar, with the grammar's texts.
        ErrorCase{"SkippedArrayTrailingComma", tovi_document("[]", R"(, "extra": [1, 2,])"), true, "expected value"},
        ErrorCase{"SkippedObjectTrailingComma", tovi_document("[]", R"(, "extra": {"a": 1,})"), true,
                  "key must be a string"},
        ErrorCase{"SkippedDeepUnclosed",
                  [] {
                    // An unknown value opening 100000 brackets and closing none.
                    auto text = tovi_document("[]", R"(, "extra": )" + std::string(100000, '['));
                    // pop_back drops the closing brace that tovi_document appended.
                    text.pop_back();  // the document ends inside the value
                    return text;
                  }(),
                  true, "EOF while parsing a list"},
        ErrorCase{"SkippedControlCharacter", tovi_document("[]", ", \"extra\": \"a\tb\""), true,
                  "control character (\\u0000-\\u001F) found while parsing a string"}),
    [](const testing::TestParamInfo<ErrorCase>& case_info) { return case_info.param.name; });

// Positions are 1-based and name the last character read when the error arose: the 5 at column 13,
// the closing quote of the second zoom at column 18, and the closing brace of "{}" at column 2.
TEST(ConfigErrors, CarryLineAndColumn) {
  auto config = parse_tovi_config("{\n  \"windows\": [\n    {\"url\": 5}\n  ]\n}");
  ASSERT_FALSE(config.ok());
  EXPECT_EQ(config.error().text(), "invalid type: integer `5`, expected a string at line 3 column 13");
  auto duplicate = parse_window(R"({"zoom": 1, "zoom": 1})");
  ASSERT_FALSE(duplicate.ok());
  EXPECT_EQ(duplicate.error().text(), "duplicate field `zoom` at line 1 column 18");
  auto missing = parse_window("{}");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text(), "missing field `url` at line 1 column 2");
}

// A key given twice is refused as soon as it has been read, before its colon and value: the error
// stands past the key and the whitespace after it, and past a closing brace found there.
TEST(ConfigErrors, DuplicateKeyIsRefusedBeforeItsColon) {
  const struct {
    const char* name;
    std::string document;
    bool whole_config;  // read as a ToviConfig, else as one WindowConfig
    const char* text;
  } cases[] = {
      {"ValueFollows", R"({"zoom": 1, "zoom": 1})", false, "duplicate field `zoom` at line 1 column 18"},
      {"ColonMissing", "{\n  \"url\": \"u\",\n  \"hide_title_bar\": true,\n  \"maximize\": true,\n  \"width\": 1,\n"
                       "      \"fullscreen\": false,\n      \"fullscreen\" false\n}",
       false, "duplicate field `fullscreen` at line 7 column 19"},
      {"SpaceBeforeColon", R"({"zoom": 1, "zoom"  : 1})", false, "duplicate field `zoom` at line 1 column 20"},
      {"ObjectEnds", R"({"zoom": 1, "zoom" })", false, "duplicate field `zoom` at line 1 column 20"},
      {"CommaFollows", R"({"zoom": 1, "zoom", "url": 1})", false, "duplicate field `zoom` at line 1 column 18"},
      {"TextEnds", R"({"zoom": 1, "zoom")", false, "duplicate field `zoom` at line 1 column 18"},
      {"InnerRecord", R"({"windows": [], "user_agent": {"linux": "a", "linux" 5}})", true,
       "duplicate field `linux` at line 1 column 53"},
      // Keys the record does not know may repeat; their colon is still required.
      {"UnknownKeyRepeated", R"({"other": 1, "other" 1})", false, "expected `:` at line 1 column 22"},
      {"FirstKeyWithoutColon", R"({"zoom" 1})", false, "expected `:` at line 1 column 9"},
      {"FirstKeyAtEnd", R"({"zoom")", false, "EOF while parsing an object at line 1 column 7"},
  };
  // Turns a success into the text "read", so every case compares one string.
  const auto error_text = [](const auto& result) -> std::string {
    return result.ok() ? "read" : result.error().text();
  };
  // Unlike the duplicate error, which stands before the character that follows the key, a missing
  // colon after a first or unknown key is reported at the offending character itself: column 9 for
  // the 1 in {"zoom" 1}, column 22 for the 1 after the repeated "other".
  for (const auto& c : cases) {
    EXPECT_EQ(c.whole_config ? error_text(parse_tovi_config(c.document)) : error_text(parse_window(c.document)), c.text)
        << c.name;
  }
}

// ---- successful reading and writing ----

TEST(WindowConfig, ReadsAndWritesEveryKeyInDeclarationOrder) {
  // The written text differs from the input in spacing and number form (width 1000 becomes 1000.0)
  // but not in key order, since kFullWindow is already in declaration order.
  auto window = parse_window(window_object());
  ASSERT_TRUE(window.ok()) << window.error().text();
  EXPECT_EQ(write_window_config(*window), kFullWindowWritten);

  // Reversed member order reads alike and writes in declaration order.
  std::vector<Member> reversed(kFullWindow.rbegin(), kFullWindow.rend());
  std::string text = "{";
  for (const auto& [key, raw] : reversed) text += (text.size() > 1 ? ",\"" : "\"") + key + "\":" + raw;
  auto reordered = parse_window(text + "}");
  ASSERT_TRUE(reordered.ok()) << reordered.error().text();
  EXPECT_EQ(*reordered, *window);

  // The array form takes the same 28 values by position, so it gives the same record.
  auto from_array = parse_window(window_array(28));
  ASSERT_TRUE(from_array.ok()) << from_array.error().text();
  EXPECT_EQ(*from_array, *window);
}

TEST(WindowConfig, AbsentKeysTakeTheirDefaults) {
  std::vector<Member> removed;
  // An empty raw value removes each of the 11 keys, leaving the 17 others.
  for (const char* key : kDefaultedKeys) removed.emplace_back(key, "");
  auto window = parse_window(window_object(removed));
  ASSERT_TRUE(window.ok()) << window.error().text();
  EXPECT_FALSE(window->hide_window_decorations || window->password_autosave || window->new_window ||
               window->force_internal_navigation || window->enable_find || window->ignore_certificate_errors);
  EXPECT_EQ(window->internal_url_regex, "");
  EXPECT_EQ(window->zoom, 100u);
  EXPECT_EQ(window->min_width, 0);
  EXPECT_EQ(window->min_height, 0);
  EXPECT_EQ(window->title, std::nullopt);
  // Even when absent, title is written, as null, so the written form always has all 28 keys.
  EXPECT_NE(write_window_config(*window).find(R"("title":null,)"), std::string::npos);

  // An explicit null reads the same as an absent title.
  auto null_title = parse_window(window_object({{"title", "null"}}));
  ASSERT_TRUE(null_title.ok());
  EXPECT_EQ(null_title->title, std::nullopt);
}

TEST(WindowConfig, ValueEdgeCases) {
  struct Case {
    std::vector<Member> changes;
    std::string written_fragment;
  } cases[] = {
      {{{"zoom", "0"}}, R"("zoom":0,)"},
      {{{"zoom", "4294967295"}}, R"("zoom":4294967295,)"},
      {{{"width", "1000.0"}}, R"("width":1000.0,)"},
      {{{"width", "1e3"}}, R"("width":1000.0,)"},
      {{{"height", "-0.5"}}, R"("height":-0.5,)"},
      {{{"min_width", "1e16"}}, R"("min_width":1e+16,)"},
      {{{"min_height", "0.00000015"}}, R"("min_height":1.5e-7,)"},
      {{{"url", R"("\u0001é\u00e9/\/")"}}, R"("url":"\u0001éé//",)"},
      // Unknown keys are skipped with their values, given twice or not.
      {{{"inject", R"([{"a": [1, 2]}, null])"}, {"Inject", "1"}}, R"("zoom":125,)"},
  };
  for (const auto& c : cases) {
    std::string text = window_object(c.changes);
    // The inject case also puts a first inject before the full window, so that unknown key appears
    // twice, besides Inject, which differs only in case.
    if (c.changes.front().first == "inject") text.insert(1, R"("inject": "first", )");
    auto window = parse_window(text);
    ASSERT_TRUE(window.ok()) << text << ": " << window.error().text();
    EXPECT_NE(write_window_config(*window).find(c.written_fragment), std::string::npos)
        << write_window_config(*window) << " lacks " << c.written_fragment;
  }
}

// 24 elements end just before zoom, the first of four trailing defaulted fields; the 24th value,
// enable_find true, still comes from the array.
TEST(WindowConfig, ArrayOf24TakesTheTrailingDefaults) {
  auto window = parse_window(window_array(24));
  ASSERT_TRUE(window.ok()) << window.error().text();
  EXPECT_EQ(window->zoom, 100u);
  EXPECT_EQ(window->min_width, 0);
  EXPECT_EQ(window->min_height, 0);
  EXPECT_FALSE(window->ignore_certificate_errors);
  EXPECT_TRUE(window->enable_find);
}

// tovi_document always carries an unknown inject key with nested arrays and objects, so each
// success here also shows it skipped.
TEST(ToviConfig, ReadsBothFormsAndSkipsUnknownKeys) {
  auto config = parse_tovi_config(tovi_document("[" + window_object() + "]", R"(, "multi_window": true)"));
  ASSERT_TRUE(config.ok()) << config.error().text();
  ASSERT_EQ(config->windows.size(), 1u);
  // current() gives the linux member, "l" here.
  EXPECT_EQ(config->user_agent.current(), "l");
  EXPECT_EQ(config->user_agent.windows, "w");
  EXPECT_TRUE(config->system_tray.current());
  EXPECT_EQ(config->system_tray_path, "png/icon.ico");
  EXPECT_TRUE(config->multi_window);
  EXPECT_FALSE(config->multi_instance);

  auto empty = parse_tovi_config(tovi_document("[]"));
  ASSERT_TRUE(empty.ok()) << empty.error().text();
  EXPECT_TRUE(empty->windows.empty());

  // The array form stops after the five required elements; the four defaulted ones keep their
  // defaults.
  auto array_form = parse_tovi_config(R"([[], ["m", "l", "w"], [false, true, false], "tray.png", "socks5://p"])");
  ASSERT_TRUE(array_form.ok()) << array_form.error().text();
  EXPECT_EQ(array_form->proxy_url, "socks5://p");
  EXPECT_EQ(array_form->download_dir, "");
  EXPECT_FALSE(array_form->basic_auth || array_form->multi_instance || array_form->multi_window);
}

// Unknown values are only checked against the JSON grammar: lone surrogate escapes, numbers beyond
// double range, raw high bytes and 100000 levels of nesting are all skipped, and the key after
// them still reads.
TEST(ToviConfig, SkipsAnyUnknownValueTheGrammarAccepts) {
  const std::string values[] = {
      std::string(1000, '[') + std::string(1000, ']'),
      std::string(100000, '[') + std::string(100000, ']'),
      R"({"a": [{"b": {}}, "\udc00", "\ud800"], "c": 1e400})",
      "\"\xff\xfe\"",
      "-1e999999999999999999999",
  };
  for (const auto& value : values) {
    auto config = parse_tovi_config(tovi_document("[]", R"(, "extra": )" + value + R"(, "multi_window": true)"));
    // Only the first 40 characters go into the message, since two of the values are thousands of
    // characters long.
    ASSERT_TRUE(config.ok()) << value.substr(0, 40) << ": " << config.error().text();
    EXPECT_TRUE(config->multi_window);
  }
}

TEST(ToviConfig, CloneCopiesEveryField) {
  // The second window lacks a title, so the comparison covers one title set and one nullopt.
  auto config = parse_tovi_config(tovi_document("[" + window_object() + ", " + window_object({{"title", ""}}) + "]",
                                                R"(, "download_dir": "/d", "basic_auth": true, "multi_instance": true)"));
  ASSERT_TRUE(config.ok()) << config.error().text();
  ToviConfig copy = clone_tovi_config(*config);
  EXPECT_EQ(copy, *config);
  // Changing the copy leaves the original as it was, so the windows vector is not shared.
  copy.windows[0].url = "changed";
  EXPECT_NE(config->windows[0].url, "changed");
  EXPECT_EQ(clone_window_configs(config->windows), config->windows);
}

// Positions count from 0 in table order; matching is exact, so a change of case or a trailing
// space gives nullopt.
TEST(ConfigKeys, MatchExactlyOrSkip) {
  EXPECT_EQ(match_tovi_config_key("windows"), 0u);
  EXPECT_EQ(match_tovi_config_key("multi_window"), 8u);
  EXPECT_EQ(match_tovi_config_key("inject"), std::nullopt);
  EXPECT_EQ(match_window_config_key("url"), 0u);
  EXPECT_EQ(match_window_config_key("title"), 16u);
  EXPECT_EQ(match_window_config_key("ignore_certificate_errors"), 27u);
  EXPECT_EQ(match_window_config_key("Url"), std::nullopt);
  EXPECT_EQ(match_platform_key("linux"), 1u);
  EXPECT_EQ(match_platform_key("linux "), std::nullopt);
}

}  // namespace
}  // namespace tovi::app
