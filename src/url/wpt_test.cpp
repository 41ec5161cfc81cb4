// The web-platform-tests URL suite (urltestdata.json), read from shared/testdata beside the project root.
// Absent on users' machines, where the suite is skipped.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "url/url.h"

namespace {

// Just enough JSON for the test data: a tree of values, strings decoded to UTF-8 (a lone surrogate
// becomes U+FFFD, as in a browser's USVString conversion).
struct JsonValue {
  // Kind decides which field holds the value: boolean for booleans, text for strings and numbers
  // (numbers kept as their source characters), items for arrays and members for objects.
  enum class Kind { null, boolean, number, string, array, object } kind = Kind::null;
  bool boolean = false;
  std::string text;
  std::vector<JsonValue> items;
  // Sorted by key, so member order is lost; a key repeated in the source keeps its last value,
  // since parse_value assigns over it.
  std::map<std::string, JsonValue> members;

  // Null when the key is absent, which lets callers tell a missing field from an empty one.
  const JsonValue* member(const std::string& key) const {
    const auto found = members.find(key);
    return found == members.end() ? nullptr : &found->second;
  }
};

// A recursive-descent reader with pos_ as its only state: each step starts at pos_ and leaves it
// just past what it read, and any error throws std::runtime_error naming that offset.
class JsonParser {
 public:
  explicit JsonParser(std::string_view text) : text_(text) {}

  // One value, then only white space may follow: for "[1] x", pos_ is 4 after skipping the space,
  // short of the size 5, so it fails at offset 4.
  JsonValue parse_document() {
    JsonValue value = parse_value();
    skip_space();
    if (pos_ != text_.size()) fail("trailing characters");
    return value;
  }

 private:
  [[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string(what) + " at offset " + std::to_string(pos_));
  }

  void skip_space() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\r' ||
                                   text_[pos_] == '\t')) {
      ++pos_;
    }
  }

  // Advances only on an exact match, so a failed try leaves pos_ unchanged and the caller can test
  // another word.
  bool consume(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  // The first character picks the kind; lists check for the closing bracket first, then read with
  // a do-while, so "[]" is empty but "[1,]" fails because a value must follow each comma.
  JsonValue parse_value() {
    skip_space();
    if (pos_ >= text_.size()) fail("unexpected end");
    JsonValue value;
    const char c = text_[pos_];
    if (c == '"') {
      value.kind = JsonValue::Kind::string;
      value.text = parse_string();
    } else if (c == '[') {
      value.kind = JsonValue::Kind::array;
      ++pos_;
      skip_space();
      if (!consume("]")) {
        do {
          value.items.push_back(parse_value());
          skip_space();
        } while (consume(","));
        if (!consume("]")) fail("expected ]");
      }
    } else if (c == '{') {
      value.kind = JsonValue::Kind::object;
      ++pos_;
      skip_space();
      if (!consume("}")) {
        do {
          skip_space();
          std::string key = parse_string();
          skip_space();
          if (!consume(":")) fail("expected :");
          value.members[key] = parse_value();
          skip_space();
        } while (consume(","));
        if (!consume("}")) fail("expected }");
      }
    } else if (consume("null")) {
    } else if (consume("true") || consume("false")) {
      value.kind = JsonValue::Kind::boolean;
      // Both words end in "e", so the letter before it tells them apart: "true" ends "ue", "false"
      // ends "se".
      value.boolean = text_[pos_ - 1] == 'e' && text_[pos_ - 2] == 'u';
    } else {
      // Any run of sign, digit, dot and exponent characters is accepted as a number without
      // checking its form.
      value.kind = JsonValue::Kind::number;
      const size_t start = pos_;
      while (pos_ < text_.size() && std::string_view("+-0123456789.eE").find(text_[pos_]) != std::string_view::npos) {
        ++pos_;
      }
      if (start == pos_) fail("unexpected character");
      value.text = std::string(text_.substr(start, pos_ - start));
    }
    return value;
  }

  // Reads exactly four hex digits of either case, giving 0 to 0xFFFF; "00e9" gives 0xE9.
  unsigned parse_hex4() {
    if (pos_ + 4 > text_.size()) fail("short \\u escape");
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[pos_++];
      value <<= 4;
      if (c >= '0' && c <= '9') value |= c - '0';
      else if (c >= 'a' && c <= 'f') value |= c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') value |= c - 'A' + 10;
      else fail("bad \\u escape");
    }
    return value;
  }

  // Picks one to four bytes by range; 0xE9 is below 0x800 and becomes 0xC3 (0xC0 | 3) and 0xA9
  // (0x80 | 0x29).
  static void append_utf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }

  // Called with pos_ on the opening quote; bytes other than a backslash, raw UTF-8 included, are
  // copied as they are.
  std::string parse_string() {
    if (!consume("\"")) fail("expected string");
    std::string out;
    while (true) {
      if (pos_ >= text_.size()) fail("unterminated string");
      const char c = text_[pos_++];
      if (c == '"') return out;
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (pos_ >= text_.size()) fail("unterminated escape");
      const char e = text_[pos_++];
      switch (e) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          unsigned cp = parse_hex4();
          if (cp >= 0xD800 && cp <= 0xDBFF && text_.substr(pos_, 2) == "\\u") {
            const size_t saved = pos_;
            pos_ += 2;
            const unsigned low = parse_hex4();
            if (low >= 0xDC00 && low <= 0xDFFF) {
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else {
              pos_ = saved;
            }
          }
          // Any surrogate still unpaired, high or low, ends up here, so append_utf8 never receives
          // one.
          if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
          append_utf8(out, cp);
          break;
        }
        default: fail("bad escape");
      }
    }
  }

  // Only a view: the text given to the constructor must outlive the parser, as the named local in
  // the test does.
  std::string_view text_;
  size_t pos_ = 0;
};

// Cases allowed to fail (file: URLs with Windows drive letters only), as "input" or "input against base".
const std::vector<std::string> kAllowedFailures = {};

// Also the key looked up in kAllowedFailures, so allowed entries must match this form exactly,
// quotes included.
std::string describe(const std::string& input, const JsonValue& base) {
  std::string text = "\"" + input + "\"";
  if (base.kind == JsonValue::Kind::string) text += " against \"" + base.text + "\"";
  return text;
}

// Empty when the case passes, else what went wrong.
std::string run_case(const JsonValue& entry) {
  const std::string& input = entry.member("input")->text;
  const JsonValue* base_value = entry.member("base");
  // Only the presence of the "failure" key counts, not its value.
  const bool expect_failure = entry.member("failure") != nullptr;

  std::optional<tovi::url::Url> base;
  if (base_value && base_value->kind == JsonValue::Kind::string) {
    base = tovi::url::Url::parse(base_value->text);
    // When failure is expected, a base that fails to parse counts as a pass; otherwise it is
    // reported and the input is not tried.
    if (!base) return expect_failure ? "" : "base did not parse";
  }
  const auto url = tovi::url::Url::parse(input, base ? &*base : nullptr);
  // With failure expected, no field is compared.
  if (expect_failure) return url ? "parsed as " + url->href() + ", expected failure" : "";
  if (!url) return "failed to parse";

  std::string problems;
  // A field missing from the case is not checked; each one that differs appends " name: got ...
  // want ...;", so a non-empty result starts with a space.
  auto check = [&](const char* field, const std::string& actual) {
    const JsonValue* expected = entry.member(field);
    if (expected && expected->text != actual) {
      problems += std::string(" ") + field + ": got \"" + actual + "\" want \"" + expected->text + "\";";
    }
  };
  const auto port = url->port();
  check("href", url->href());
  check("origin", url->origin());
  check("protocol", url->protocol());
  check("username", std::string(url->username()));
  check("password", std::string(url->password()));
  check("host", url->host());
  check("hostname", url->hostname());
  check("port", port ? std::to_string(*port) : "");
  check("pathname", url->pathname());
  check("search", url->search());
  check("hash", url->hash());
  return problems;
}

std::filesystem::path test_data_path() {
  const char* root = std::getenv("TOVI_SOURCE_DIR");
  const std::filesystem::path project = root ? root : ".";
  // TOVI_SOURCE_DIR names the project root, or else the working directory is taken as the root;
  // the data lies one folder above it.
  return project / ".." / "shared" / "testdata" / "wpt-url" / "urltestdata.json";
}

TEST(WptUrlSuite, EveryCasePasses) {
  const auto path = test_data_path();
  std::ifstream file(path, std::ios::binary);
  // A missing file skips the test; a file that is present but not valid JSON makes the parser
  // throw, which fails the test.
  if (!file) GTEST_SKIP() << "WPT URL suite not found at " << path.string() << "; skipped";
  std::stringstream contents;
  contents << file.rdbuf();
  const std::string text = contents.str();
  const JsonValue cases = JsonParser(text).parse_document();
  ASSERT_EQ(cases.kind, JsonValue::Kind::array);

  size_t total = 0;
  size_t passed = 0;
  std::vector<std::string> failures;
  for (const JsonValue& entry : cases.items) {
    if (entry.kind != JsonValue::Kind::object) continue;  // comments between cases
    ++total;
    const std::string problem = run_case(entry);
    if (problem.empty()) {
      ++passed;
      continue;
    }
    const std::string name = describe(entry.member("input")->text, *entry.member("base"));
    // Field problems already start with a space and other messages do not, so exactly one space
    // follows the colon.
    failures.push_back(name + ":" + (problem.front() == ' ' ? "" : " ") + problem);
    // Every failure is recorded and printed below, but only those not listed in kAllowedFailures
    // fail the test.
    const bool allowed = std::find(kAllowedFailures.begin(), kAllowedFailures.end(), name) != kAllowedFailures.end();
    if (!allowed) ADD_FAILURE() << "WPT case " << failures.back();
  }
  std::printf("%zu of %zu cases pass\n", passed, total);
  for (const std::string& failure : failures) std::printf("  failing: %s\n", failure.c_str());
}

}  // namespace
