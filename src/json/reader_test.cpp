/*
 * Table-driven tests of the pull reader: each case runs one reader operation over a fixed text and
 * compares the error text, position included, with an expected string, where an empty string means
 * success. The ErrorCase tables cover typed reads, malformed numbers and literals, strings, hex
 * escapes, UTF-8, the quoting of found strings in messages, and long exponents. Each SkipCase row
 * pairs a text's result under skip_value with its result under raw_value, showing which checks
 * only strict reading makes. The plain tests at the end read valid input: decoded escapes, integer
 * limits, object iteration with raw capture, and end_array.
 */
#include "json/reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>

namespace tovi::json {
namespace {

// Names each case of a table after its `name`.
struct CaseName {
  // Google Test appends the returned string to the instantiation's name, so each `name` in a table
  // has to be unique and made only of letters, digits and underscores.
  template <class Case>
  std::string operator()(const testing::TestParamInfo<Case>& info) const {
    return info.param.name;
  }
};

// Runs one reader operation over `text` and gives its error text, or "" on success.
using Operation = std::function<std::string(Reader&)>;

// Success maps to the empty string, which is why an expectation of "" in the tables asserts that
// the operation passed rather than naming an error.
template <class T>
std::string error_of(const ReadResult<T>& result) {
  return result.ok() ? std::string() : result.error().text();
}

// Each typed operation reads one scalar and stops: nothing checks what follows it, so these rows
// test only the first value and where its error is placed.
const Operation kString = [](Reader& r) { return error_of(r.read_string()); };
const Operation kBool = [](Reader& r) { return error_of(r.read_bool()); };
const Operation kF64 = [](Reader& r) { return error_of(r.read_f64()); };
const Operation kU32 = [](Reader& r) { return error_of(r.read_u32()); };
const Operation kI64 = [](Reader& r) { return error_of(r.read_i64()); };
const Operation kU64 = [](Reader& r) { return error_of(r.read_u64()); };
// Unlike kDocument, kSkip does not call finish, so a row such as OnlyWhitespace tests skip_value
// alone reaching the end of the text.
const Operation kSkip = [](Reader& r) { return error_of(r.skip_value()); };
// One value read as strictly as by type (as raw_value does), then only whitespace.
const Operation kRaw = [](Reader& r) {
  // raw_value applies the typed checks, the nesting limit included, so this operation is the
  // strict counterpart of kDocument in the SkipCase table.
  if (auto value = r.raw_value(); !value.ok()) return value.error().text();
  return error_of(r.finish());
};
// One value skipped, then only whitespace.
const Operation kDocument = [](Reader& r) {
  // A skip failure is returned before finish runs, so a trailing-text error can only appear once
  // the value itself has been skipped without error.
  if (auto skipped = r.skip_value(); !skipped.ok()) return skipped.error().text();
  return error_of(r.finish());
};
// The first key of an object.
const Operation kKey = [](Reader& r) {
  // The key is read straight after the opening brace, and the colon and value are never touched,
  // so key errors are seen without any value parsing.
  if (auto begun = r.begin_object("a map"); !begun.ok()) return begun.error().text();
  return error_of(r.next_key());
};

// One row of an error table: the input text, the operation to run on a fresh reader over it, and
// the exact error text expected, position included.
struct ErrorCase {
  const char* name;
  std::string text;
  Operation operation;
  std::string expected;
  // Google Test prints a failing parameter through PrintTo; printing only the name keeps the
  // std::function and long texts such as nested(128) out of the failure message.
  friend void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }
};

class ReaderErrors : public testing::TestWithParam<ErrorCase> {};

// Runs every ErrorCase table instantiated below. Positions in the long-exponent rows work out as
// follows: "1e999999999999999999999" stops at column 12, which is the two characters of "1e" plus
// ten exponent digits. In LeadingZerosDoNotCount, the ten leading zeros are passed over first,
// giving 2 + 10 + 10 = 22. In the hex-escape table, TwoDigitsThenQuote reaches column 7 because
// the closing quote and the space after it are taken as the third and fourth hex characters before
// any of them is checked.
TEST_P(ReaderErrors, GiveTheMessageWithItsPosition) {
  // Each case builds its own reader, so no position, depth or pending-colon state carries over
  // between cases.
  Reader reader(GetParam().text);
  EXPECT_EQ(GetParam().operation(reader), GetParam().expected);
}

// Opens `levels` arrays and then closes them all, so nested(2) is "[[]]"; each "[" counts one
// level of depth against kMaxDepth.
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
        ErrorCase{"HugeMantissa", std::string(400, '9'), kF64, "number out of range at line 1 column 400"},
        ErrorCase{"TruncatedTrue", "tru", kBool, "EOF while parsing a value at line 1 column 3"},
        ErrorCase{"MisspeltFalse", "fals3", kBool, "expected ident at line 1 column 5"},
        ErrorCase{"NotAValue", "x", kString, "expected value at line 1 column 1"},
        ErrorCase{"Empty", "", kString, "EOF while parsing a value at line 1 column 0"},
        ErrorCase{"OnlyWhitespace", " \n ", kSkip, "EOF while parsing a value at line 2 column 1"},
        // Strings.
        ErrorCase{"UnclosedString", "\"abc", kString, "EOF while parsing a string at line 1 column 4"},
        ErrorCase{"BadEscape", "\"a\\qb\"", kString, "invalid escape at line 1 column 4"},
        ErrorCase{"ControlCharacter", "\"a\tb\"", kString,
                  "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        // Arrays and objects read by type.
        ErrorCase{"ArrayTrailingComma", "[1,]", kRaw, "trailing comma at line 1 column 4"},
        ErrorCase{"ArrayMissingComma", "[1 2]", kRaw, "expected `,` or `]` at line 1 column 4"},
        ErrorCase{"ArrayLeadingComma", "[,1]", kRaw, "expected value at line 1 column 2"},
        ErrorCase{"UnclosedArray", "[1", kRaw, "EOF while parsing a list at line 1 column 2"},
        ErrorCase{"ArrayEndsAfterComma", "[1,", kRaw, "EOF while parsing a value at line 1 column 3"},
        ErrorCase{"ObjectTrailingComma", "{\"a\":1,}", kRaw, "trailing comma at line 1 column 8"},
        ErrorCase{"ObjectMissingColon", "{\"a\" 1}", kRaw, "expected `:` at line 1 column 6"},
        ErrorCase{"ObjectNumberKey", "{1:2}", kRaw, "key must be a string at line 1 column 2"},
        ErrorCase{"ObjectMissingComma", "{\"a\":1 \"b\":2}", kRaw, "expected `,` or `}` at line 1 column 8"},
        ErrorCase{"UnclosedObject", "{\"a\":1", kRaw, "EOF while parsing an object at line 1 column 6"},
        ErrorCase{"ObjectWithoutValue", "{\"a\":", kRaw, "EOF while parsing a value at line 1 column 5"},
        ErrorCase{"ErrorOnLaterLine", "[\n  1,\n  x]", kRaw, "expected value at line 3 column 3"},
        // Nesting: 127 levels read, the 128th is refused where it opens.
        ErrorCase{"Nesting127", nested(127), kRaw, ""},
        ErrorCase{"Nesting128", nested(128), kRaw, "recursion limit exceeded at line 1 column 128"},
        ErrorCase{"DeepObjects", std::string(200, '{'), kRaw, "key must be a string at line 1 column 2"},
        ErrorCase{"DeepMixed", [] {
                    // Each repeat opens an object and an array, which is two levels in six
                    // characters, and nothing is ever closed. The 64th repeat brings the depth to
                    // 128, so its "[" at character 64 × 6 = 384 is where the limit is reported.
                    std::string s;
                    for (int i = 0; i < 200; ++i) s += "{\"a\":[";
                    return s;
                  }(),
                  kRaw, "recursion limit exceeded at line 1 column 384"},
        // Whole documents.
        ErrorCase{"TrailingCharacters", "{} x", kDocument, "trailing characters at line 1 column 4"},
        ErrorCase{"TrailingSecondValue", "1 2", kDocument, "trailing characters at line 1 column 3"},
        ErrorCase{"TrailingWhitespace", " [] \n", kDocument, ""}),
    CaseName());

// "\u" escapes in a typed string: four characters are taken before they are checked, and a leading
// surrogate must be followed by a "\u" escape of a trailing one.
INSTANTIATE_TEST_SUITE_P(
    HexEscapes, ReaderErrors,
    testing::Values(
        ErrorCase{"LoneTrailing", "\"\\udc00\"", kString, "lone leading surrogate in hex escape at line 1 column 7"},
        ErrorCase{"LeadingThenQuote", "\"\\ud800\"", kString, "unexpected end of hex escape at line 1 column 8"},
        ErrorCase{"LeadingThenLetter", "\"\\ud800x\"", kString, "unexpected end of hex escape at line 1 column 8"},
        ErrorCase{"LeadingThenOtherEscape", "\"\\ud800\\n\"", kString,
                  "unexpected end of hex escape at line 1 column 9"},
        ErrorCase{"LeadingAtEnd", "\"\\ud800", kString, "EOF while parsing a string at line 1 column 7"},
        ErrorCase{"LeadingThenBackslashAtEnd", "\"\\ud800\\", kString, "EOF while parsing a string at line 1 column 8"},
        ErrorCase{"LeadingThenNonTrailing", "\"\\ud800\\u0041\"", kString,
                  "lone leading surrogate in hex escape at line 1 column 13"},
        ErrorCase{"TwoLeading", "\"\\ud800\\udbff\"", kString,
                  "lone leading surrogate in hex escape at line 1 column 13"},
        ErrorCase{"ShortTrailingAtEnd", "\"\\ud800\\u12\"", kString, "EOF while parsing a string at line 1 column 12"},
        ErrorCase{"TwoDigitsThenQuote", "\"\\u12\" ", kString, "invalid escape at line 1 column 7"},
        ErrorCase{"TwoDigitsAtEnd", "\"\\u12\"", kString, "EOF while parsing a string at line 1 column 6"},
        ErrorCase{"NonHexThirdDigit", "\"\\u12g4\"", kString, "invalid escape at line 1 column 7"},
        ErrorCase{"NonHexFirstDigit", "\"\\ug234\"", kString, "invalid escape at line 1 column 7"},
        ErrorCase{"LoneTrailingInKey", "{\"\\udc00\": 1}", kKey,
                  "lone leading surrogate in hex escape at line 1 column 8"}),
    CaseName());

// Invalid UTF-8 in a typed string or key is reported at the closing quote, once the string is whole;
// an escape or control character error before that quote comes first.
INSTANTIATE_TEST_SUITE_P(
    Utf8, ReaderErrors,
    testing::Values(
        ErrorCase{"InvalidByte", "\"a\xff\"", kString, "invalid unicode code point at line 1 column 4"},
        ErrorCase{"InvalidByteThenText", "\"\xff" "abc\"", kString, "invalid unicode code point at line 1 column 6"},
        ErrorCase{"Truncated", "\"\xc3\"", kString, "invalid unicode code point at line 1 column 3"},
        ErrorCase{"TruncatedBeforeEscape", "\"\xc3\\u00a9\"", kString, "invalid unicode code point at line 1 column 9"},
        ErrorCase{"Overlong", "\"\xc0\xaf\"", kString, "invalid unicode code point at line 1 column 4"},
        ErrorCase{"EncodedSurrogate", "\"\xed\xa0\x80\"", kString, "invalid unicode code point at line 1 column 5"},
        ErrorCase{"InKey", "{\"\xff\": 1}", kKey, "invalid unicode code point at line 1 column 4"},
        ErrorCase{"ThenBadEscape", "\"\xff\\q\"", kString, "invalid escape at line 1 column 4"},
        ErrorCase{"ThenControlCharacter", "\"\xff\t\"", kString,
                  "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        ErrorCase{"ThenEnd", "\"\xff", kString, "EOF while parsing a string at line 1 column 2"}),
    CaseName());

// A found string in an error text: backslash escapes for quote, backslash, tab, line feed, carriage
// return and NUL; \u{hex} for what would not show as itself and for combining marks, wherever they stand.
INSTANTIATE_TEST_SUITE_P(
    QuotedStrings, ReaderErrors,
    testing::Values(
        ErrorCase{"NextLine", "\"\\u0085\"", kBool,
                  "invalid type: string \"\\u{85}\", expected a boolean at line 1 column 8"},
        ErrorCase{"NoBreakSpace", "\"a\\u00a0b\"", kBool,
                  "invalid type: string \"a\\u{a0}b\", expected a boolean at line 1 column 10"},
        ErrorCase{"SoftHyphen", "\"\\u00ad\"", kBool,
                  "invalid type: string \"\\u{ad}\", expected a boolean at line 1 column 8"},
        ErrorCase{"ZeroWidthSpace", "\"\\u200b\"", kBool,
                  "invalid type: string \"\\u{200b}\", expected a boolean at line 1 column 8"},
        ErrorCase{"LineAndParagraphSeparators", "\"\\u2028\\u2029\"", kBool,
                  "invalid type: string \"\\u{2028}\\u{2029}\", expected a boolean at line 1 column 14"},
        ErrorCase{"ByteOrderMark", "\"\\ufeffx\"", kBool,
                  "invalid type: string \"\\u{feff}x\", expected a boolean at line 1 column 9"},
        ErrorCase{"IdeographicSpace", "\"\\u3000\"", kBool,
                  "invalid type: string \"\\u{3000}\", expected a boolean at line 1 column 8"},
        ErrorCase{"LeadingCombiningMark", "\"\\u0301a\"", kBool,
                  "invalid type: string \"\\u{301}a\", expected a boolean at line 1 column 9"},
        ErrorCase{"CombiningMarkAfterLetter", "\"a\\u0301\"", kBool,
                  "invalid type: string \"a\\u{301}\", expected a boolean at line 1 column 9"},
        ErrorCase{"JoinerAndVariationSelector", "\"\\u200d\\ufe0f\"", kBool,
                  "invalid type: string \"\\u{200d}\\u{fe0f}\", expected a boolean at line 1 column 14"},
        ErrorCase{"PrivateUse", "\"\\ue000\"", kBool,
                  "invalid type: string \"\\u{e000}\", expected a boolean at line 1 column 8"},
        ErrorCase{"Unassigned", "\"\\u0378\"", kBool,
                  "invalid type: string \"\\u{378}\", expected a boolean at line 1 column 8"},
        ErrorCase{"LastCodePoint", "\"\\udbff\\udfff\"", kBool,
                  "invalid type: string \"\\u{10ffff}\", expected a boolean at line 1 column 14"},
        ErrorCase{"TagCharacter", "\"\\udb40\\udc01\"", kBool,
                  "invalid type: string \"\\u{e0001}\", expected a boolean at line 1 column 14"},
        ErrorCase{"DirectionMarks", "\"\\u061c\\u200e\"", kBool,
                  "invalid type: string \"\\u{61c}\\u{200e}\", expected a boolean at line 1 column 14"},
        ErrorCase{"C1Controls", "\"\\u0080\\u009f\"", kBool,
                  "invalid type: string \"\\u{80}\\u{9f}\", expected a boolean at line 1 column 14"},
        ErrorCase{"AsciiControls", "\"\\u001b\\u007f\\u0000\"", kBool,
                  "invalid type: string \"\\u{1b}\\u{7f}\\0\", expected a boolean at line 1 column 20"},
        ErrorCase{"ShortEscapes", "\"\\t\\n\\r\\\\\\\"\"", kBool,
                  "invalid type: string \"\\t\\n\\r\\\\\\\"\", expected a boolean at line 1 column 12"},
        ErrorCase{"SingleQuoteKept", "\"it's\"", kBool,
                  "invalid type: string \"it's\", expected a boolean at line 1 column 6"},
        ErrorCase{"PrintableKept", "\"\\u00e9 \\ud83d\\ude00 \\u1e9e \\ud83c\\udde6\"", kBool,
                  "invalid type: string \"\u00e9 \U0001F600 \u1e9e \U0001F1E6\", expected a boolean "
                  "at line 1 column 41"}),
    CaseName());

// An exponent too long for 32 bits is out of range at the digit where it stopped fitting, unless
// the number is zero or shrinks by it.
INSTANTIATE_TEST_SUITE_P(
    LongExponents, ReaderErrors,
    testing::Values(
        ErrorCase{"Positive", "1e999999999999999999999", kF64, "number out of range at line 1 column 12"},
        ErrorCase{"SignedFraction", "-2.5E+99999999999999", kF64, "number out of range at line 1 column 16"},
        ErrorCase{"LeadingZerosDoNotCount", "1e0000000000999999999999", kF64,
                  "number out of range at line 1 column 22"},
        ErrorCase{"AsInteger", "7e999999999999999999999", kU32, "number out of range at line 1 column 12"},
        ErrorCase{"FitsButTooLarge", "1e2000000000", kF64, "number out of range at line 1 column 12"},
        ErrorCase{"Zero", "0.0e999999999999999999999", kF64, ""},
        ErrorCase{"Negative", "1e-999999999999999999999", kF64, ""}),
    CaseName());

// A skipped value is checked only as far as finding its end needs; the same text read strictly
// (as by type, or as raw_value does) gets every check.
struct SkipCase {
  const char* name;
  // The same text is given to the skipping reader and to the strict one.
  std::string text;
  std::string skipped;  // error of skip_value then finish, "" for none
  std::string strict;   // error of raw_value then finish
  friend void PrintTo(const SkipCase& c, std::ostream* os) { *os << c.name; }
};

class SkippedValues : public testing::TestWithParam<SkipCase> {};

// skip_value and raw_value each run on their own reader over the same text. The pair of
// expectations shows where a check exists only on the strict path (surrogates, UTF-8, number
// ranges, depth) and where both paths report the same text.
TEST_P(SkippedValues, CheckOnlyTheGrammar) {
  Reader skipping(GetParam().text);
  EXPECT_EQ(kDocument(skipping), GetParam().skipped);
  Reader strict(GetParam().text);
  EXPECT_EQ(kRaw(strict), GetParam().strict);
}

// Concatenates `part` `times` times; with a count of zero or less, the result is empty.
std::string repeated(std::string_view part, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += part;
  return out;
}

// Shared prefix of the control-character message. The rows append different positions because a
// skipped string stops before the raw character, while a typed string consumes it first.
const std::string kControl = "control character (\\u0000-\\u001F) found while parsing a string";

INSTANTIATE_TEST_SUITE_P(
    Cases, SkippedValues,
    testing::Values(
        // Depth: counted without recursion and without a limit.
        SkipCase{"Nested1000", nested(1000), "", "recursion limit exceeded at line 1 column 128"},
        SkipCase{"Nested100000", nested(100000), "", "recursion limit exceeded at line 1 column 128"},
        SkipCase{"MixedDeep", repeated("{\"a\":[", 50000) + repeated("]}", 50000), "",
                 "recursion limit exceeded at line 1 column 384"},
        SkipCase{"UnclosedDeepArrays", std::string(100000, '['), "EOF while parsing a list at line 1 column 100000",
                 "recursion limit exceeded at line 1 column 128"},
        SkipCase{"UnclosedDeepObjects", repeated("{\"a\":", 100000), "EOF while parsing a value at line 1 column 500000",
                 "recursion limit exceeded at line 1 column 636"},
        SkipCase{"WrongClosingDeep", std::string(1000, '[') + "}", "expected value at line 1 column 1001",
                 "recursion limit exceeded at line 1 column 128"},
        // Trailing commas: the grammar's own texts.
        SkipCase{"ArrayTrailingComma", "[1,]", "expected value at line 1 column 4", "trailing comma at line 1 column 4"},
        SkipCase{"ObjectTrailingComma", "{\"a\":1,}", "key must be a string at line 1 column 8",
                 "trailing comma at line 1 column 8"},
        SkipCase{"InnerObjectTrailingComma", "{\"a\":{\"b\":1,}}", "key must be a string at line 1 column 13",
                 "trailing comma at line 1 column 13"},
        SkipCase{"DeepTrailingComma", std::string(500, '[') + "1,]", "expected value at line 1 column 503",
                 "recursion limit exceeded at line 1 column 128"},
        // Not checked in a skipped value: surrogates, UTF-8, number ranges.
        SkipCase{"LoneTrailingSurrogate", "\"\\udc00\"", "", "lone leading surrogate in hex escape at line 1 column 7"},
        SkipCase{"LoneLeadingSurrogate", "[\"\\ud800\"]", "", "unexpected end of hex escape at line 1 column 9"},
        SkipCase{"InvalidUtf8", "\"\xff\"", "", "invalid unicode code point at line 1 column 3"},
        SkipCase{"InvalidUtf8InKey", "{\"\xc3\":0}", "", "invalid unicode code point at line 1 column 4"},
        SkipCase{"HugeExponent", "1e400", "", "number out of range at line 1 column 5"},
        SkipCase{"EndlessExponent", "-1e999999999999999999999", "", "number out of range at line 1 column 13"},
        SkipCase{"HugeMantissa", std::string(400, '9'), "", "number out of range at line 1 column 400"},
        // Raw control characters: a skipped string stops before the character, a typed one takes it.
        SkipCase{"ControlCharacter", "\"a\tb\"", kControl + " at line 1 column 2", kControl + " at line 1 column 3"},
        SkipCase{"NewlineInKey", "{\"k\n\":1}", kControl + " at line 1 column 3", kControl + " at line 2 column 0"},
        // Checked alike: escapes, number forms, literals, punctuation, ends of text.
        SkipCase{"BadEscape", "\"\\q\"", "invalid escape at line 1 column 3", "invalid escape at line 1 column 3"},
        SkipCase{"NonHexEscape", "\"\\u12g4\"", "invalid escape at line 1 column 7", "invalid escape at line 1 column 7"},
        SkipCase{"ShortEscapeAtEnd", "\"\\u12", "EOF while parsing a string at line 1 column 5",
                 "EOF while parsing a string at line 1 column 5"},
        SkipCase{"ValidNumbers", "[1.5e-3, -0, 0.0E+1, 10]", "", ""},
        SkipCase{"LeadingZero", "01", "invalid number at line 1 column 2", "invalid number at line 1 column 2"},
        SkipCase{"MinusLetter", "-a", "invalid number at line 1 column 2", "invalid number at line 1 column 2"},
        SkipCase{"PointLetter", "1.x", "invalid number at line 1 column 3", "invalid number at line 1 column 3"},
        SkipCase{"EmptyExponent", "1e+]", "invalid number at line 1 column 4", "invalid number at line 1 column 4"},
        SkipCase{"MinusAtEnd", "-", "invalid number at line 1 column 1", "EOF while parsing a value at line 1 column 1"},
        SkipCase{"PointAtEnd", "1.", "invalid number at line 1 column 2", "EOF while parsing a value at line 1 column 2"},
        SkipCase{"ExponentAtEnd", "1e", "invalid number at line 1 column 2",
                 "EOF while parsing a value at line 1 column 2"},
        SkipCase{"TruncatedLiteral", "[tru", "EOF while parsing a value at line 1 column 4",
                 "EOF while parsing a value at line 1 column 4"},
        SkipCase{"MisspeltLiteral", "[nul1]", "expected ident at line 1 column 5", "expected ident at line 1 column 5"},
        SkipCase{"MissingComma", "[1 2]", "expected `,` or `]` at line 1 column 4",
                 "expected `,` or `]` at line 1 column 4"},
        SkipCase{"WrongCloser", "{\"a\":1]", "expected `,` or `}` at line 1 column 7",
                 "expected `,` or `}` at line 1 column 7"},
        SkipCase{"ArrayClosedByBrace", "[}", "expected value at line 1 column 2", "expected value at line 1 column 2"},
        SkipCase{"LeadingComma", "[,1]", "expected value at line 1 column 2", "expected value at line 1 column 2"},
        SkipCase{"NumberKey", "{1:2}", "key must be a string at line 1 column 2",
                 "key must be a string at line 1 column 2"},
        SkipCase{"MissingColon", "{\"a\" 1}", "expected `:` at line 1 column 6", "expected `:` at line 1 column 6"},
        SkipCase{"OpenBrace", "{", "EOF while parsing an object at line 1 column 1",
                 "EOF while parsing an object at line 1 column 1"},
        SkipCase{"KeyAtEnd", "{\"a\"", "EOF while parsing an object at line 1 column 4",
                 "EOF while parsing an object at line 1 column 4"},
        SkipCase{"ValueAtEnd", "{\"a\":", "EOF while parsing a value at line 1 column 5",
                 "EOF while parsing a value at line 1 column 5"},
        SkipCase{"UnclosedObject", "{\"a\":1", "EOF while parsing an object at line 1 column 6",
                 "EOF while parsing an object at line 1 column 6"},
        SkipCase{"UnclosedArray", "[1", "EOF while parsing a list at line 1 column 2",
                 "EOF while parsing a list at line 1 column 2"},
        SkipCase{"SecondValue", "[] []", "trailing characters at line 1 column 4",
                 "trailing characters at line 1 column 4"}),
    CaseName());

// The raw-string input mixes a four-digit escape, a surrogate pair, short escapes including the
// escaped solidus, and a literal "é". The expected bytes show the escapes decoded to UTF-8 and the
// literal's bytes kept as they are.
TEST(Reader, DecodesStringEscapesAndUtf8) {
  Reader reader(R"("a\u00e9\ud83d\ude00\n\/\"\\ é")");
  auto value = reader.read_string();
  ASSERT_TRUE(value.ok()) << value.error().text();
  EXPECT_EQ(*value, "a\xc3\xa9\xf0\x9f\x98\x80\n/\"\\ \xc3\xa9");
}

// Each element is read at an extreme of its target type. 1e-400 is smaller than any double, yet it
// reads as 0.0 rather than as out of range, matching the Negative long-exponent row. "-0.0" keeps
// its sign bit.
TEST(Reader, ReadsIntegerRangeLimits) {
  Reader reader("[4294967295, -9223372036854775808, 18446744073709551615, 1e-400, -0.0, 150]");
  ASSERT_TRUE(reader.begin_array("a sequence").ok());
  // Checks that another element follows before each read, which leaves the reader positioned just
  // before that element.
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
  // After the last element, next_element consumes the closing "]" and gives false, so finish finds
  // only the end of the text.
  EXPECT_FALSE(reader.next_element().value());
  EXPECT_TRUE(reader.finish().ok());
}

TEST(Reader, IteratesObjectsAndCapturesRawValues) {
  // The document has whitespace on both sides, an escaped key that decodes to "k1", a nested value
  // to capture raw, and a null to be read as an optional string.
  std::string text = R"( {"k\u0031": [1, {"x": null}], "b": true, "s": "v", "n": null} )";
  std::vector<std::string> keys;
  std::string_view raw;
  bool flag = false;
  std::optional<std::string> s, n;
  // read_document runs the callback and then finish, so an error from either one reaches `result`.
  auto result = read_document(text, [&](Reader& reader) {
    return read_object(reader, "a map", [&](Reader& r, std::string_view key) -> ReadStatus {
      keys.emplace_back(key);
      if (key == "k1") {
        // raw_value gives a std::string_view, so `raw` relies on `text` staying alive until the
        // checks below. It holds the value's characters without the whitespace around them.
        auto captured = r.raw_value();
        if (!captured.ok()) return unexpected(captured.error());
        raw = *captured;
      } else if (key == "b") {
        flag = r.read_bool().value();
      } else if (key == "s") {
        s = r.read_optional_string().value();
      } else {
        // The last key, "n", lands here: its null gives nullopt rather than the type error that
        // read_string gives for null.
        n = r.read_optional_string().value();
      }
      // Returning Ok lets read_object go on to the next key; its loop ends when next_key consumes
      // the closing brace.
      return Ok{};
    });
  });
  ASSERT_TRUE(result.ok()) << result.error().text();
  // Keys come back decoded and in document order.
  EXPECT_EQ(keys, (std::vector<std::string>{"k1", "b", "s", "n"}));
  EXPECT_EQ(raw, R"([1, {"x": null}])");
  EXPECT_TRUE(flag);
  EXPECT_EQ(s, "v");
  EXPECT_EQ(n, std::nullopt);
}

// end_array is called after reading only the first element, so every case except "[1]" still has
// text left before its end.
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
  // A fresh reader is made for each case, and the first element is read as f64 so that the number
  // is consumed before end_array looks at what follows.
  for (const auto& c : cases) {
    Reader reader(c.text);
    ASSERT_TRUE(reader.begin_array("a sequence").ok());
    ASSERT_TRUE(reader.next_element().value());
    ASSERT_TRUE(reader.read_f64().ok());
    // A comma followed by another element gives "trailing characters", a comma followed by "]"
    // gives "trailing comma", and a missing "]" gives EOF while parsing a list. The case text is
    // streamed so that a failure names its input.
    EXPECT_EQ(error_of(reader.end_array()), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace tovi::json
