/*
 * Checks the JSON writer in five ways: expected texts for a table of doubles, a random round trip
 * through the reader, escaping of strings, replacement of broken UTF-8, and comma placement in a
 * nested Writer chain.
 */
#include "json/writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "json/reader.h"

namespace tovi::json {
namespace {

struct DoubleCase {
  double value;
  const char* text;
};

class DoubleFormat : public testing::TestWithParam<DoubleCase> {};

TEST_P(DoubleFormat, IsShortestWithTheFixedAndExponentRules) {
  EXPECT_EQ(format_double(GetParam().value), GetParam().text);
}

// Several cases sit on the fixed/exponent boundary: 1e-5 is fixed and 9.9e-6 is exponent;
// 9999999999999998.0 is the largest value kept fixed, and 1e16 switches to exponent. The extremes
// 5e-324 and the largest finite double are also covered.
INSTANTIATE_TEST_SUITE_P(
    Cases, DoubleFormat,
    testing::Values(DoubleCase{1000, "1000.0"}, DoubleCase{0, "0.0"}, DoubleCase{-0.0, "-0.0"},
                    DoubleCase{720, "720.0"}, DoubleCase{0.1, "0.1"}, DoubleCase{-2.5, "-2.5"},
                    DoubleCase{1e16, "1e+16"}, DoubleCase{1.5e-7, "1.5e-7"}, DoubleCase{1e-5, "0.00001"},
                    DoubleCase{9.9e-6, "9.9e-6"}, DoubleCase{9999999999999998.0, "9999999999999998.0"},
                    DoubleCase{123456.789, "123456.789"}, DoubleCase{1.2345678901234568e17, "1.2345678901234568e+17"},
                    DoubleCase{5e-324, "5e-324"}, DoubleCase{1.7976931348623157e308, "1.7976931348623157e+308"},
                    DoubleCase{std::numeric_limits<double>::infinity(), "null"},
                    DoubleCase{-std::numeric_limits<double>::infinity(), "null"},
                    DoubleCase{std::numeric_limits<double>::quiet_NaN(), "null"}));

TEST(DoubleFormat, ReadsBackAsTheSameValue) {
  std::mt19937_64 random(7);
  // Random 64-bit patterns taken as doubles reach subnormals, huge exponents and both signs, and
  // seed 7 makes each run the same. Patterns that are not finite are skipped because they print
  // null.
  for (int i = 0; i < 20000; ++i) {
    std::uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value)) continue;
    const std::string text = format_double(value);
    Reader reader(text);
    auto back = reader.read_f64();
    ASSERT_TRUE(back.ok()) << text << ": " << back.error().text();
    ASSERT_EQ(*back, value) << text;
  }
}

TEST(Writer, EscapesStringsWithLowerCaseHex) {
  std::string out;
  // '/' and 0x7F are expected unescaped, and the two-byte "é" passes through unchanged.
  append_string(out, "q\"b\\s/\b\f\n\r\t\x01\x1f\x7f \xc3\xa9");
  EXPECT_EQ(out, "\"q\\\"b\\\\s/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f \xc3\xa9\"");
}

// File names and folder paths on Linux are bytes; the output must still be JSON that reads back.
TEST(Writer, ReplacesBytesThatAreNotUtf8) {
  // The expected texts fix how many replacements each broken input gets: one for the cut-off
  // sequence, three for the encoded surrogate and one for the lone 0xFF after a valid four-byte
  // sequence.
  const struct {
    std::string text;
    std::string written;
  } cases[] = {
      {"caf\xe9", "\"caf\xef\xbf\xbd\""},                          // Latin-1 byte
      {"a\xe2\x82", "\"a\xef\xbf\xbd\""},                          // cut-off sequence: one replacement
      {"\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},  // encoded surrogate
      {"\xf0\x9f\x98\x80\xff", "\"\xf0\x9f\x98\x80\xef\xbf\xbd\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    std::string out;
    append_string(out, c.text);
    EXPECT_EQ(out, c.written);
    Reader reader(out);
    EXPECT_TRUE(reader.read_string().ok());
  }
}

TEST(Writer, PlacesCommasAndWritesNestedValuesCompactly) {
  std::string out;
  Writer writer(out);
  writer.begin_object()
      .key("a").begin_array().integer(-1).unsigned_integer(18446744073709551615u).begin_object().end_object().end_array()
      .key("b").null()
      .key("c").number(2)
      .key("d").raw("[true]")
      .key("e").boolean(false)
      .end_object();
  // number(2) must print "2.0", and the empty inner object still gets a comma before it.
  EXPECT_EQ(out, R"({"a":[-1,18446744073709551615,{}],"b":null,"c":2.0,"d":[true],"e":false})");
}

}  // namespace
}  // namespace tovi::json
