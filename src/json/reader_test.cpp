#include "json/reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace tovi::json {
namespace {

// Runs one reader operation over `text` and gives its error text, or "" on success.
using Operation = std::function<std::string(Reader&)>;

template <class T>
std::string error_of(const ReadResult<T>& result) {
  return result.ok() ? std::string() : result.error().text();
}

const Operation kString = [](Reader& r) { return error_of(r.read_string()); };
const Operation kBool = [](Reader& r) { return error_of(r.read_bool()); };
const Operation kF64 = [](Reader& r) { return error_of(r.read_f64()); };
const Operation kU32 = [](Reader& r) { return error_of(r.read_u32()); };
const Operation kI64 = [](Reader& r) { return error_of(r.read_i64()); };
const Operation kU64 = [](Reader& r) { return error_of(r.read_u64()); };
const Operation kSkip = [](Reader& r) { return error_of(r.skip_value()); };
const Operation kDocument = [](Reader& r) {
  if (auto skipped = r.skip_value(); !skipped.ok()) return skipped.error().text();
  return error_of(r.finish());
};

struct ErrorCase {
  const char* name;
  std::string text;
  Operation operation;
  std::string expected;
};

class ReaderErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(ReaderErrors, GiveTheMessageWithItsPosition) {
  Reader reader(GetParam().text);
  EXPECT_EQ(GetParam().operation(reader), GetParam().expected);
}

std::string nested(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderErrors,
    testing::Values(
        // What was found instead of the expected type.
        ErrorCase{"IntegerForString", "5", kString, "invalid type: integer `5`, expected a string at line 1 column 1"},
        ErrorCase{"NegativeForString", " -7", kString, "invalid type: integer `-7`, expected a string at line 1 column 3"},
        ErrorCase{"FloatForBool", "1.5", kBool, "invalid type: floating point `1.5`, expected a boolean at line 1 column 3"},
        ErrorCase{"BoolForString", "true", kString, "invalid type: boolean `true`, expected a string at line 1 column 4"},
        ErrorCase{"NullForString", "null", kString, "invalid type: null, expected a string at line 1 column 4"},
        ErrorCase{"QuotedBool", "\"true\"", kBool, "invalid type: string \"true\", expected a boolean at line 1 column 6"},
        ErrorCase{"ArrayForString", " [1]", kString, "invalid type: sequence, expected a string at line 1 column 1"},
        ErrorCase{"ObjectForF64", "{}", kF64, "invalid type: map, expected f64 at line 1 column 0"},
        ErrorCase{"StringForF64", "\"a\\\"b\"", kF64, "invalid type: string \"a\\\"b\", expected f64 at line 1 column 6"},
        // Integer ranges.
        ErrorCase{"NegativeU32", "-1", kU32, "invalid value: integer `-1`, expected u32 at line 1 column 2"},
        ErrorCase{"LargeU32", "4294967296", kU32, "invalid value: integer `4294967296`, expected u32 at line 1 column 10"},
        ErrorCase{"FractionU32", "100.5", kU32, "invalid type: floating point `100.5`, expected u32 at line 1 column 5"},
        ErrorCase{"ExponentU32", "1e2", kU32, "invalid type: floating point `100.0`, expected u32 at line 1 column 3"},
        ErrorCase{"NegativeZeroU32", "-0", kU32, "invalid type: floating point `-0.0`, expected u32 at line 1 column 2"},
        ErrorCase{"LargeI64", "9223372036854775808", kI64,
                  "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 19"},
        ErrorCase{"FractionI64", "2.5", kI64, "invalid type: floating point `2.5`, expected i64 at line 1 column 3"},
        ErrorCase{"BeyondU64", "18446744073709551616", kU64,
                  "invalid type: floating point `1.8446744073709552e+19`, expected u64 at line 1 column 20"},
        ErrorCase{"NegativeU64", "-3", kU64, "invalid value: integer `-3`, expected u64 at line 1 column 2"},
        // Malformed numbers and literals.
        ErrorCase{"LeadingZero", "01", kF64, "invalid number at line 1 column 2"},
        ErrorCase{"LoneMinus", "-", kF64, "EOF while parsing a value at line 1 column 1"},
        ErrorCase{"MinusLetter", "-a", kF64, "invalid number at line 1 column 2"},
        ErrorCase{"PointAtEnd", "1.", kF64, "EOF while parsing a value at line 1 column 2"},
        ErrorCase{"PointLetter", "1.x", kF64, "invalid number at line 1 column 3"},
        ErrorCase{"EmptyExponent", "1e+]", kF64, "invalid number at line 1 column 4"},
        ErrorCase{"HugeExponent", "1e400", kF64, "number out of range at line 1 column 5"},
        ErrorCase{"HugeMantissa", "[" + std::string(400, '9') + "]", kSkip, "number out of range at line 1 column 401"},
        ErrorCase{"TruncatedTrue", "tru", kBool, "EOF while parsing a value at line 1 column 3"},
        ErrorCase{"MisspeltFalse", "fals3", kBool, "expected ident at line 1 column 5"},
        ErrorCase{"NotAValue", "x", kString, "expected value at line 1 column 1"},
        ErrorCase{"Empty", "", kString, "EOF while parsing a value at line 1 column 0"},
        ErrorCase{"OnlyWhitespace", " \n ", kSkip, "EOF while parsing a value at line 2 column 1"},
        // Strings.
        ErrorCase{"UnclosedString", "\"abc", kString, "EOF while parsing a string at line 1 column 4"},
        ErrorCase{"BadEscape", "\"a\\qb\"", kString, "invalid escape at line 1 column 4"},
        ErrorCase{"ShortHexEscape", "\"\\u12\"", kString, "EOF while parsing a string at line 1 column 6"},
        ErrorCase{"NonHexEscape", "\"\\u12g4\"", kString, "invalid escape at line 1 column 6"},
        ErrorCase{"ControlCharacter", "\"a\tb\"", kString,
                  "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        ErrorCase{"InvalidUtf8", "\"a\xff\"", kString, "invalid unicode code point at line 1 column 3"},
        ErrorCase{"TruncatedUtf8", "\"\xc3\"", kString, "invalid unicode code point at line 1 column 2"},
        ErrorCase{"OverlongUtf8", "\"\xc0\xaf\"", kString, "invalid unicode code point at line 1 column 2"},
        ErrorCase{"EncodedSurrogate", "\"\xed\xa0\x80\"", kString, "invalid unicode code point at line 1 column 2"},
        ErrorCase{"LoneHighSurrogate", "\"\\ud800x\"", kString, "lone leading surrogate in hex escape at line 1 column 7"},
        ErrorCase{"HighThenNonLow", "\"\\ud800\\u0041\"", kString,
                  "lone leading surrogate in hex escape at line 1 column 13"},
        ErrorCase{"LoneLowSurrogate", "\"\\udc00\"", kString, "invalid unicode code point at line 1 column 7"},
        // Arrays and objects.
        ErrorCase{"ArrayTrailingComma", "[1,]", kSkip, "trailing comma at line 1 column 4"},
        ErrorCase{"ArrayMissingComma", "[1 2]", kSkip, "expected `,` or `]` at line 1 column 4"},
        ErrorCase{"ArrayLeadingComma", "[,1]", kSkip, "expected value at line 1 column 2"},
        ErrorCase{"UnclosedArray", "[1", kSkip, "EOF while parsing a list at line 1 column 2"},
        ErrorCase{"ArrayEndsAfterComma", "[1,", kSkip, "EOF while parsing a value at line 1 column 3"},
        ErrorCase{"ObjectTrailingComma", "{\"a\":1,}", kSkip, "trailing comma at line 1 column 8"},
        ErrorCase{"ObjectMissingColon", "{\"a\" 1}", kSkip, "expected `:` at line 1 column 6"},
        ErrorCase{"ObjectNumberKey", "{1:2}", kSkip, "key must be a string at line 1 column 2"},
        ErrorCase{"ObjectMissingComma", "{\"a\":1 \"b\":2}", kSkip, "expected `,` or `}` at line 1 column 8"},
        ErrorCase{"UnclosedObject", "{\"a\":1", kSkip, "EOF while parsing an object at line 1 column 6"},
        ErrorCase{"ObjectWithoutValue", "{\"a\":", kSkip, "EOF while parsing a value at line 1 column 5"},
        ErrorCase{"ErrorOnLaterLine", "[\n  1,\n  x]", kSkip, "expected value at line 3 column 3"},
        // Nesting: 127 levels read, the 128th is refused where it opens.
        ErrorCase{"Nesting127", nested(127), kSkip, ""},
        ErrorCase{"Nesting128", nested(128), kSkip, "recursion limit exceeded at line 1 column 128"},
        ErrorCase{"DeepObjects", std::string(200, '{'), kSkip, "key must be a string at line 1 column 2"},
        ErrorCase{"DeepMixed", [] {
                    std::string s;
                    for (int i = 0; i < 200; ++i) s += "{\"a\":[";
                    return s;
                  }(),
                  kSkip, "recursion limit exceeded at line 1 column 384"},
        // Whole documents.
        ErrorCase{"TrailingCharacters", "{} x", kDocument, "trailing characters at line 1 column 4"},
        ErrorCase{"TrailingSecondValue", "1 2", kDocument, "trailing characters at line 1 column 3"},
        ErrorCase{"TrailingWhitespace", " [] \n", kDocument, ""}),
    [](const testing::TestParamInfo<ErrorCase>& case_info) { return case_info.param.name; });

TEST(Reader, DecodesStringEscapesAndUtf8) {
  Reader reader(R"("a\u00e9\ud83d\ude00\n\/\"\\ é")");
  auto value = reader.read_string();
  ASSERT_TRUE(value.ok()) << value.error().text();
  EXPECT_EQ(*value, "a\xc3\xa9\xf0\x9f\x98\x80\n/\"\\ \xc3\xa9");
}

TEST(Reader, ReadsIntegerRangeLimits) {
  Reader reader("[4294967295, -9223372036854775808, 18446744073709551615, 1e-400, -0.0, 150]");
  ASSERT_TRUE(reader.begin_array("a sequence").ok());
  auto next = [&] { ASSERT_TRUE(reader.next_element().value()); };
  next();
  EXPECT_EQ(reader.read_u32().value(), 4294967295u);
  next();
  EXPECT_EQ(reader.read_i64().value(), INT64_MIN);
  next();
  EXPECT_EQ(reader.read_u64().value(), UINT64_MAX);
  next();
  EXPECT_EQ(reader.read_f64().value(), 0.0);
  next();
  EXPECT_TRUE(std::signbit(reader.read_f64().value()));
  next();
  EXPECT_EQ(reader.read_f64().value(), 150.0);
  EXPECT_FALSE(reader.next_element().value());
  EXPECT_TRUE(reader.finish().ok());
}

TEST(Reader, IteratesObjectsAndCapturesRawValues) {
  std::string text = R"( {"k\u0031": [1, {"x": null}], "b": true, "s": "v", "n": null} )";
  std::vector<std::string> keys;
  std::string_view raw;
  bool flag = false;
  std::optional<std::string> s, n;
  auto result = read_document(text, [&](Reader& reader) {
    return read_object(reader, "a map", [&](Reader& r, std::string_view key) -> ReadStatus {
      keys.emplace_back(key);
      if (key == "k1") {
        auto captured = r.raw_value();
        if (!captured.ok()) return unexpected(captured.error());
        raw = *captured;
      } else if (key == "b") {
        flag = r.read_bool().value();
      } else if (key == "s") {
        s = r.read_optional_string().value();
      } else {
        n = r.read_optional_string().value();
      }
      return Ok{};
    });
  });
  ASSERT_TRUE(result.ok()) << result.error().text();
  EXPECT_EQ(keys, (std::vector<std::string>{"k1", "b", "s", "n"}));
  EXPECT_EQ(raw, R"([1, {"x": null}])");
  EXPECT_TRUE(flag);
  EXPECT_EQ(s, "v");
  EXPECT_EQ(n, std::nullopt);
}

TEST(Reader, EndArrayRefusesFurtherElements) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"[1]", ""},
      {"[1, 2]", "trailing characters at line 1 column 5"},
      {"[1 ,]", "trailing comma at line 1 column 5"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
  };
  for (const auto& c : cases) {
    Reader reader(c.text);
    ASSERT_TRUE(reader.begin_array("a sequence").ok());
    ASSERT_TRUE(reader.next_element().value());
    ASSERT_TRUE(reader.read_f64().ok());
    EXPECT_EQ(error_of(reader.end_array()), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace tovi::json
