/*
 * A pull-style JSON reader over a borrowed text. Callers ask for the next value by type
 * (read_string, read_u32, begin_object, next_key and so on), and the reader moves index_ forward,
 * returning a value or an Error with line and column. Object reading spans calls: next_key sets
 * colon_due_, and the next value read consumes the colon first through take_colon, so each key
 * must be followed by exactly one value read or check. Nesting is tracked in depth_ and first_,
 * which decide whether a comma is due before the next entry. Numbers parse to the widest exact
 * form and are then narrowed by the typed readers, with error texts that describe the value found.
 */
#include "json/reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "base/utf8.h"
#include "json/quoted_text.h"
#include "json/reader_texts.h"
#include "json/writer.h"

namespace tovi::json {

namespace {

// Only the four JSON whitespace bytes count; form feed and vertical tab are not skipped.
bool is_whitespace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// Returns -1 for a non-hex byte, which read_hex_digits uses to flag the escape only after
// consuming all four digits.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// parse_hex_escape, the only caller here, passes at most U+10FFFF and never a lone surrogate, so
// four bytes are always enough.
void append_utf8(std::string& out, std::uint32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

}  // namespace

std::string Error::text() const {
  if (line == 0) return message;
  return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

// A parsed number in the widest form that holds it exactly: non-negative integers as u64, negative
// ones as i64, everything else (fractions, exponents, integers beyond those ranges, -0) as f64.
struct Reader::Number {
  enum class Kind { Unsigned, Signed, Float } kind = Kind::Unsigned;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double d = 0;

  double as_double() const {
    switch (kind) {
      // Integers beyond 2^53 lose precision here: 9007199254740993 becomes 9007199254740992.
      case Kind::Unsigned: return static_cast<double>(u);
      case Kind::Signed: return static_cast<double>(i);
      case Kind::Float: return d;
    }
    return d;
  }
  std::string describe() const {
    switch (kind) {
      case Kind::Unsigned: return "integer `" + std::to_string(u) + "`";
      case Kind::Signed: return "integer `" + std::to_string(i) + "`";
      // Floats are printed with the writer's format_double, so the message shows the value as the
      // writer would write it.
      case Kind::Float: return "floating point `" + format_double(d) + "`";
    }
    return {};
  }
};

// ---- positions and errors ----

namespace {
// Counts line feeds before index, and the column is the byte distance from the last line start, so
// an index just after a line feed reports column 0. The scan is linear in index and runs only when
// an error is built.
Error error_at(std::string_view text, std::size_t index, std::string message) {
  std::size_t start_of_line = 0;
  std::size_t line = 1;
  for (std::size_t i = 0; i < index; ++i) {
    if (text[i] == '\n') {
      ++line;
      start_of_line = i + 1;
    }
  }
  return Error{std::move(message), line, index - start_of_line};
}
}  // namespace

Error Reader::error(std::string message) const { return error_at(text_, index_, std::move(message)); }

// Points one byte past the cursor, clamped to the text size, which gives the 1-based column of the
// byte under the cursor; at the end of the text it reports the end.
Error Reader::peek_error(std::string message) const {
  return error_at(text_, std::min(text_.size(), index_ + 1), std::move(message));
}

Error Reader::invalid_length(std::size_t length, std::string_view expected) const {
  return error("invalid length " + std::to_string(length) + ", expected " + std::string(expected));
}

Error Reader::missing_field(std::string_view key) const {
  return error("missing field `" + std::string(key) + "`");
}

Error Reader::duplicate_field(std::string_view key) const {
  // Where a reader stands that gave up on the object and looked for its end: past the whitespace
  // after the key, and past a closing brace found there.
  std::size_t at = last_key_end_;
  while (at < text_.size() && is_whitespace(text_[at])) ++at;
  if (at < text_.size() && text_[at] == '}') ++at;
  // last_key_end_ is set by next_key right after the key's closing quote.
  return error_at(text_, at, "duplicate field `" + std::string(key) + "`");
}

// Consumes the next value far enough to name it in an error. Literals and strings are read in full
// and a number is parsed, but containers are named by their bracket and not entered. A problem met
// while reading the value is stored in failure, which invalid_type then returns instead of the
// type error.
std::string Reader::describe_next_value(Error* failure) {
  const int c = peek_byte();
  switch (c) {
    case 'n':
      ++index_;
      if (auto ok = parse_literal("ull"); !ok.ok()) *failure = std::move(ok).error();
      return "null";
    case 't':
      ++index_;
      if (auto ok = parse_literal("rue"); !ok.ok()) *failure = std::move(ok).error();
      return "boolean `true`";
    case 'f':
      ++index_;
      if (auto ok = parse_literal("alse"); !ok.ok()) *failure = std::move(ok).error();
      return "boolean `false`";
    case '"': {
      ++index_;
      std::string value;
      // The string is decoded fully even though only its quoted form is used, so a bad escape is
      // reported before a type mismatch.
      if (auto ok = parse_string<true>(&value); !ok.ok()) *failure = std::move(ok).error();
      return "string " + quote_for_message(value);
    }
    case '[': return "sequence";
    case '{': return "map";
    default:
      if (c == '-' || is_digit(c)) {
        auto number = parse_number();
        if (!number.ok()) {
          *failure = std::move(number).error();
          return {};
        }
        return number->describe();
      }
      *failure = c < 0 ? peek_error(kEofValue) : peek_error(kExpectedValue);
      return {};
  }
}

Error Reader::invalid_type(std::string_view expected) {
  // A missing colon after a key is reported before the type mismatch.
  if (auto colon = take_colon(); !colon.ok()) return std::move(colon).error();
  skip_whitespace();
  Error failure;
  std::string found = describe_next_value(&failure);
  // A default Error has an empty message, so a non-empty one means reading the found value itself
  // failed.
  if (!failure.message.empty()) return failure;
  return error("invalid type: " + found + ", expected " + std::string(expected));
}

// value_error separates a number of the right kind but out of range ("invalid value") from one of
// the wrong kind ("invalid type").
Error Reader::describe_number_error(const Number& number, std::string_view expected, bool value_error) const {
  return error(std::string(value_error ? "invalid value: " : "invalid type: ") + number.describe() +
               ", expected " + std::string(expected));
}

// ---- low level ----

int Reader::peek_byte() {
  // Whitespace is skipped as a side effect, so index_ can move even though nothing is consumed.
  skip_whitespace();
  return index_ < text_.size() ? static_cast<unsigned char>(text_[index_]) : -1;
}

ReadStatus Reader::take_colon() {
  // colon_due_ is set only by next_key, and each value read calls this first, so the colon between
  // a key and its value is consumed exactly once.
  if (!colon_due_) return Ok{};
  const int c = peek_byte();
  if (c < 0) return unexpected(peek_error(kEofObject));
  if (c != ':') return unexpected(peek_error(kExpectedColon));
  ++index_;
  colon_due_ = false;
  return Ok{};
}

std::optional<char> Reader::peek() {
  // Returns nullopt both at the end of the text and when the colon after a key is missing, without
  // telling which.
  if (!take_colon().ok()) return std::nullopt;
  skip_whitespace();
  if (index_ >= text_.size()) return std::nullopt;
  return text_[index_];
}

ValueKind Reader::peek_kind() {
  // Invalid here means a missing colon after a key; End means only whitespace remains.
  if (!take_colon().ok()) return ValueKind::Invalid;
  const int c = peek_byte();
  switch (c) {
    case -1: return ValueKind::End;
    case '"': return ValueKind::String;
    case 't':
    case 'f': return ValueKind::Bool;
    case 'n': return ValueKind::Null;
    case '[': return ValueKind::Array;
    case '{': return ValueKind::Object;
    default: return c == '-' || is_digit(c) ? ValueKind::Number : ValueKind::Invalid;
  }
}

void Reader::skip_whitespace() {
  while (index_ < text_.size() && is_whitespace(text_[index_])) ++index_;
}

// Compares byte by byte and consumes the mismatching byte too, so the error column points just
// after it.
ReadStatus Reader::parse_literal(std::string_view rest) {
  for (char expected : rest) {
    if (index_ >= text_.size()) return unexpected(error(kEofValue));
    if (text_[index_++] != expected) return unexpected(error("expected ident"));
  }
  return Ok{};
}

// Follows the JSON grammar: an optional minus, no leading zeros, at least one digit after a point,
// and at least one digit after an exponent's optional sign. Integer text is tried as an integer
// first; everything else goes through from_chars as a double.
ReadResult<Reader::Number> Reader::parse_number() {
  const std::size_t start = index_;
  const bool negative = index_ < text_.size() && text_[index_] == '-';
  if (negative) ++index_;
  if (index_ >= text_.size()) return unexpected(error(kEofValue));
  const char lead = text_[index_++];
  if (lead == '0') {
    // A zero followed by another digit, as in 01, is rejected; the error points at that digit.
    if (index_ < text_.size() && is_digit(text_[index_])) return unexpected(peek_error(kInvalidNumber));
  } else if (is_digit(lead)) {
    while (index_ < text_.size() && is_digit(text_[index_])) ++index_;
  } else {
    return unexpected(error(kInvalidNumber));
  }
  const std::size_t integer_end = index_;
  bool is_float = false;
  if (index_ < text_.size() && text_[index_] == '.') {
    is_float = true;
    ++index_;
    if (index_ >= text_.size()) return unexpected(peek_error(kEofValue));
    if (!is_digit(text_[index_])) return unexpected(peek_error(kInvalidNumber));
    while (index_ < text_.size() && is_digit(text_[index_])) ++index_;
  }
  const std::size_t mantissa_end = index_;
  std::int64_t exponent = 0;  // at most the 32-bit range: only its sign and rough size matter below
  if (index_ < text_.size() && (text_[index_] == 'e' || text_[index_] == 'E')) {
    is_float = true;
    ++index_;
    bool exponent_negative = false;
    if (index_ < text_.size() && (text_[index_] == '+' || text_[index_] == '-')) {
      exponent_negative = text_[index_] == '-';
      ++index_;
    }
    if (index_ >= text_.size()) return unexpected(error(kEofValue));
    if (!is_digit(text_[index_++])) return unexpected(error(kInvalidNumber));
    exponent = text_[index_ - 1] - '0';
    constexpr std::int64_t kExponentLimit = std::numeric_limits<std::int32_t>::max();
    while (index_ < text_.size() && is_digit(text_[index_])) {
      const int digit = text_[index_++] - '0';
      // Accumulation stops at INT32_MAX. 1e99999999999 has a non-zero mantissa and a growing
      // exponent, so it fails at once, while 0e99999999999 and 1e-99999999999 read on.
      if (exponent * 10 + digit <= kExponentLimit) {
        exponent = exponent * 10 + digit;
        continue;
      }
      // The exponent no longer fits: a non-zero number growing by it is out of range right here;
      // zero, or one shrinking by it, reads as zero whatever digits follow.
      const bool zero = std::all_of(text_.data() + start, text_.data() + mantissa_end,
                                    [](char c) { return c < '1' || c > '9'; });
      if (!zero && !exponent_negative) return unexpected(error("number out of range"));
      while (index_ < text_.size() && is_digit(text_[index_])) ++index_;
      // The clamped value keeps the sign and size that the out-of-range test below needs, and
      // every exponent digit has been consumed.
      exponent = kExponentLimit;
    }
    if (exponent_negative) exponent = -exponent;
  }

  Number number;
  const char* first = text_.data() + start;
  const char* last = text_.data() + index_;
  if (!is_float) {
    std::uint64_t magnitude = 0;
    // These are the digits after the optional minus, up to the integer end; any fraction or
    // exponent already set is_float and bypassed this branch.
    const char* digits = text_.data() + (negative ? start + 1 : start);
    auto [end, ec] = std::from_chars(digits, text_.data() + integer_end, magnitude);
    // from_chars stops with an error past UINT64_MAX, so 18446744073709551616 falls through to the
    // float path.
    if (ec == std::errc() && end == text_.data() + integer_end) {
      if (!negative) {
        number.kind = Number::Kind::Unsigned;
        number.u = magnitude;
        return number;
      }
      // Magnitudes up to 2^63 fit as negatives. 2^63 itself maps straight to INT64_MIN, because
      // negating it as an i64 would overflow.
      if (magnitude != 0 && magnitude <= (std::uint64_t{1} << 63)) {
        number.kind = Number::Kind::Signed;
        number.i = magnitude == (std::uint64_t{1} << 63) ? std::numeric_limits<std::int64_t>::min()
                                                         : -static_cast<std::int64_t>(magnitude);
        return number;
      }
      // -0 and integers below the i64 range are floats.
    }
  }
  number.kind = Number::Kind::Float;
  double value = std::numeric_limits<double>::quiet_NaN();
  auto [end, ec] = std::from_chars(first, last, value);
  if (ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: tell which by the decimal exponent of the leading digit.
    std::int64_t scale = exponent;
    const char* p = first + (negative ? 1 : 0);
    std::int64_t integer_digits = 0;
    while (p < last && *p == '0') ++p;
    const char* integer_stop = text_.data() + integer_end;
    if (p < integer_stop) {
      integer_digits = integer_stop - p;
      scale += integer_digits;
    } else {
      p = integer_stop + 1;  // after the point
      while (p < last && *p == '0') {
        --scale;
        ++p;
      }
    }
    if (scale > 0) return unexpected(error("number out of range"));
    // An underflow reads as zero with the sign of the input.
    value = negative ? -0.0 : 0.0;
  } else if (ec != std::errc() || end != last) {
    return unexpected(error(kInvalidNumber));
  }
  number.d = value;
  return number;
}

// The four digits of a \u escape: all four are consumed before any is checked.
ReadStatus Reader::read_hex_digits(std::uint32_t& value) {
  // With fewer than four bytes left, the cursor jumps to the end, so the error is reported at the
  // end of the text.
  if (text_.size() - index_ < 4) {
    index_ = text_.size();
    return unexpected(error(kEofString));
  }
  value = 0;
  bool all_hex = true;
  for (int i = 0; i < 4; ++i) {
    const int digit = hex_value(text_[index_++]);
    all_hex = all_hex && digit >= 0;
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  // The error is placed after all four digits, since they were consumed first.
  if (!all_hex) return unexpected(error(kInvalidEscape));
  return Ok{};
}

ReadStatus Reader::parse_hex_escape(std::string* out) {
  std::uint32_t code = 0;
  if (auto ok = read_hex_digits(code); !ok.ok()) return ok;
  // A trailing surrogate on its own is rejected; a leading one must be followed by its pair.
  if (code >= 0xDC00 && code <= 0xDFFF) return unexpected(error(kLoneSurrogate));
  if (code >= 0xD800 && code <= 0xDBFF) {
    // A leading surrogate needs a \u escape next; each character looked at is consumed.
    for (const char expected : {'\\', 'u'}) {
      if (index_ >= text_.size()) return unexpected(error(kEofString));
      if (text_[index_++] != expected) return unexpected(error("unexpected end of hex escape"));
    }
    std::uint32_t low = 0;
    if (auto ok = read_hex_digits(low); !ok.ok()) return ok;
    if (low < 0xDC00 || low > 0xDFFF) return unexpected(error(kLoneSurrogate));
    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
  }
  // out is null when the string is only checked, as check_value does.
  if (out) append_utf8(*out, code);
  return Ok{};
}

template <bool kValidate>
ReadStatus Reader::parse_string(std::string* out) {
  // Invalid UTF-8 is reported once the string is complete, at its closing quote: an escape or
  // control character error further on comes first.
  bool utf8_valid = true;
  // Bytes above this need no look in the plain-run loop (a skipped string passes them unchecked).
  constexpr unsigned char kPlainLimit = kValidate ? 0x7F : 0xFF;
  for (;;) {
    // Copy the run of plain characters at once.
    std::size_t run = index_;
    while (run < text_.size()) {
      const unsigned char c = static_cast<unsigned char>(text_[run]);
      if (c == '"' || c == '\\' || c < 0x20 || c > kPlainLimit) break;
      ++run;
    }
    // Whole runs are appended at once rather than byte by byte.
    if (out) out->append(text_.data() + index_, run - index_);
    index_ = run;
    if (index_ >= text_.size()) return unexpected(error(kEofString));
    const unsigned char c = static_cast<unsigned char>(text_[index_]);
    if (c == '"') {
      ++index_;
      // The closing quote is consumed before a UTF-8 error is returned, so the error column lands
      // just past it.
      if (!utf8_valid) return unexpected(error(kInvalidCodePoint));
      return Ok{};
    }
    if (c == '\\') {
      ++index_;
      if (index_ >= text_.size()) return unexpected(error(kEofString));
      const char escape = text_[index_++];
      char decoded = 0;
      switch (escape) {
        case '"': decoded = '"'; break;
        case '\\': decoded = '\\'; break;
        case '/': decoded = '/'; break;
        case 'b': decoded = '\b'; break;
        case 'f': decoded = '\f'; break;
        case 'n': decoded = '\n'; break;
        case 'r': decoded = '\r'; break;
        case 't': decoded = '\t'; break;
        case 'u': {
          if constexpr (kValidate) {
            if (auto ok = parse_hex_escape(out); !ok.ok()) return ok;
          } else {
            std::uint32_t ignored = 0;
            if (auto ok = read_hex_digits(ignored); !ok.ok()) return ok;
          }
          // This uses continue rather than break because the escape has written its own output,
          // and decoded must not be appended.
          continue;
        }
        default: return unexpected(error(kInvalidEscape));
      }
      if (out) *out += decoded;
      continue;
    }
    if (c < 0x20) {
      // A typed string consumes the character before reporting it; a skipped one stops before it.
      if (kValidate) ++index_;
      return unexpected(error(kControlCharacter));
    }
    // In a validating read only bytes above 0x7F reach this point. Each sequence is copied as it
    // stands, valid or not, and its validity is only recorded.
    const Utf8Sequence sequence = read_utf8_sequence(text_.substr(index_));
    utf8_valid = utf8_valid && sequence.valid;
    if (out) out->append(text_.data() + index_, sequence.length);
    index_ += sequence.length;
  }
}

// Only the non-validating form is instantiated explicitly; the validating one is instantiated by
// its uses in this file.
template ReadStatus Reader::parse_string<false>(std::string* out);

ReadStatus Reader::enter() {
  // depth_ indexes first_, so entering stops one level short of kMaxDepth; the error points at the
  // bracket.
  if (depth_ + 1 >= kMaxDepth) return unexpected(peek_error("recursion limit exceeded"));
  ++index_;
  ++depth_;
  // A new level starts with no comma due before its first entry.
  first_[depth_] = true;
  return Ok{};
}

// ---- scalars ----

ReadResult<std::string> Reader::read_string() {
  if (auto colon = take_colon(); !colon.ok()) return unexpected(std::move(colon).error());
  const int c = peek_byte();
  if (c < 0) return unexpected(peek_error(kEofValue));
  // invalid_type consumes the non-string value to describe it in the message.
  if (c != '"') return unexpected(invalid_type("a string"));
  ++index_;
  std::string value;
  if (auto ok = parse_string<true>(&value); !ok.ok()) return unexpected(std::move(ok).error());
  return value;
}

ReadResult<std::optional<std::string>> Reader::read_optional_string() {
  auto null = read_null_if_present();
  if (!null.ok()) return unexpected(std::move(null).error());
  // A null gives an empty optional; any other value must be a string.
  if (null.value()) return std::optional<std::string>();
  auto value = read_string();
  if (!value.ok()) return unexpected(std::move(value).error());
  return std::optional<std::string>(std::move(value).value());
}

ReadResult<bool> Reader::read_bool() {
  if (auto colon = take_colon(); !colon.ok()) return unexpected(std::move(colon).error());
  const int c = peek_byte();
  if (c < 0) return unexpected(peek_error(kEofValue));
  if (c == 't' || c == 'f') {
    ++index_;
    if (auto ok = parse_literal(c == 't' ? "rue" : "alse"); !ok.ok()) return unexpected(std::move(ok).error());
    return c == 't';
  }
  return unexpected(invalid_type("a boolean"));
}

ReadResult<bool> Reader::read_null_if_present() {
  if (auto colon = take_colon(); !colon.ok()) return unexpected(std::move(colon).error());
  // Nothing but whitespace is consumed when the value is not null.
  if (peek_byte() != 'n') return false;
  ++index_;
  if (auto ok = parse_literal("ull"); !ok.ok()) return unexpected(std::move(ok).error());
  return true;
}

ReadResult<Reader::Number> Reader::read_number(std::string_view expected) {
  if (auto colon = take_colon(); !colon.ok()) return unexpected(std::move(colon).error());
  const int c = peek_byte();
  if (c < 0) return unexpected(peek_error(kEofValue));
  if (c != '-' && !is_digit(c)) return unexpected(invalid_type(expected));
  return parse_number();
}

ReadResult<double> Reader::read_f64() {
  auto number = read_number("f64");
  if (!number.ok()) return unexpected(std::move(number).error());
  return number->as_double();
}

ReadResult<std::uint32_t> Reader::read_u32() {
  auto number = read_number("u32");
  if (!number.ok()) return unexpected(std::move(number).error());
  switch (number->kind) {
    case Number::Kind::Unsigned:
      // 4294967296 is an invalid value here, while 1.0 is an invalid type, since it parsed as a
      // float.
      if (number->u <= std::numeric_limits<std::uint32_t>::max()) return static_cast<std::uint32_t>(number->u);
      return unexpected(describe_number_error(*number, "u32", true));
    // A negative integer has the right type but is out of u32's range, so it is an invalid value.
    case Number::Kind::Signed: return unexpected(describe_number_error(*number, "u32", true));
    case Number::Kind::Float: break;
  }
  return unexpected(describe_number_error(*number, "u32", false));
}

ReadResult<std::int64_t> Reader::read_i64() {
  auto number = read_number("i64");
  if (!number.ok()) return unexpected(std::move(number).error());
  switch (number->kind) {
    case Number::Kind::Unsigned:
      if (number->u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return static_cast<std::int64_t>(number->u);
      }
      return unexpected(describe_number_error(*number, "i64", true));
    case Number::Kind::Signed: return number->i;
    case Number::Kind::Float: break;
  }
  return unexpected(describe_number_error(*number, "i64", false));
}

ReadResult<std::uint64_t> Reader::read_u64() {
  auto number = read_number("u64");
  if (!number.ok()) return unexpected(std::move(number).error());
  switch (number->kind) {
    case Number::Kind::Unsigned: return number->u;
    case Number::Kind::Signed: return unexpected(describe_number_error(*number, "u64", true));
    case Number::Kind::Float: break;
  }
  return unexpected(describe_number_error(*number, "u64", false));
}

// ---- containers ----

ReadStatus Reader::begin_object(std::string_view expected) {
  if (auto colon = take_colon(); !colon.ok()) return colon;
  const int c = peek_byte();
  if (c < 0) return unexpected(peek_error(kEofValue));
  if (c != '{') return unexpected(invalid_type(expected));
  return enter();
}

ReadResult<std::optional<std::string>> Reader::next_key() {
  // Called after begin_object and after each value. It returns nullopt once it has consumed the
  // closing brace and left the level.
  int c = peek_byte();
  if (c < 0) return unexpected(peek_error(kEofObject));
  if (c == '}') {
    ++index_;
    leave();
    return std::optional<std::string>();
  }
  if (first_[depth_]) {
    first_[depth_] = false;
  } else if (c == ',') {
    ++index_;
    c = peek_byte();
  } else {
    return unexpected(peek_error(kExpectedObjectCommaOrEnd));
  }
  // After a comma, a closing brace is a trailing comma; an empty {} never reaches this check
  // because the brace case above returned first.
  if (c == '}') return unexpected(peek_error(kTrailingComma));
  if (c < 0) return unexpected(peek_error(kEofValue));
  if (c != '"') return unexpected(peek_error(kKeyMustBeString));
  ++index_;
  std::string key;
  if (auto ok = parse_string<true>(&key); !ok.ok()) return unexpected(std::move(ok).error());
  // Recorded for duplicate_field, which places its error relative to the key.
  last_key_end_ = index_;
  // The next value read consumes the colon before the value itself.
  colon_due_ = true;
  return std::optional<std::string>(std::move(key));
}

ReadStatus Reader::begin_array(std::string_view expected) {
  if (auto colon = take_colon(); !colon.ok()) return colon;
  const int c = peek_byte();
  if (c < 0) return unexpected(peek_error(kEofValue));
  if (c != '[') return unexpected(invalid_type(expected));
  return enter();
}

ReadResult<bool> Reader::next_element() {
  // Returns true when an element follows and the caller must read or check exactly one value;
  // false once the closing bracket has been consumed.
  int c = peek_byte();
  if (c < 0) return unexpected(peek_error(kEofList));
  if (c == ']') {
    ++index_;
    leave();
    return false;
  }
  if (first_[depth_]) {
    first_[depth_] = false;
  } else if (c == ',') {
    ++index_;
    c = peek_byte();
  } else {
    return unexpected(peek_error(kExpectedListCommaOrEnd));
  }
  if (c == ']') return unexpected(peek_error(kTrailingComma));
  if (c < 0) return unexpected(peek_error(kEofValue));
  return true;
}

ReadStatus Reader::end_array() {
  // For readers of a fixed number of elements: anything but the closing bracket is an error, and a
  // comma counts as a trailing comma only when a bracket follows it.
  const int c = peek_byte();
  if (c == ']') {
    ++index_;
    leave();
    return Ok{};
  }
  if (c < 0) return unexpected(peek_error(kEofList));
  if (c == ',') {
    ++index_;
    return unexpected(peek_error(peek_byte() == ']' ? kTrailingComma : kTrailingCharacters));
  }
  return unexpected(peek_error(kTrailingCharacters));
}

// ---- whole values ----

// The next value checked as strictly as reading it by type.
ReadStatus Reader::check_value() {
  if (auto colon = take_colon(); !colon.ok()) return colon;
  const int c = peek_byte();
  switch (c) {
    case -1: return unexpected(peek_error(kEofValue));
    // The string is checked with full validation but not stored, since out is null.
    case '"': ++index_; return parse_string<true>(nullptr);
    case 't': ++index_; return parse_literal("rue");
    case 'f': ++index_; return parse_literal("alse");
    case 'n': ++index_; return parse_literal("ull");
    case '[': {
      if (auto ok = enter(); !ok.ok()) return ok;
      for (;;) {
        auto more = next_element();
        if (!more.ok()) return unexpected(std::move(more).error());
        if (!more.value()) return Ok{};
        // Recursion depth is bounded by the limit in enter, so deeply nested input fails before it
        // can exhaust the stack.
        if (auto ok = check_value(); !ok.ok()) return ok;
      }
    }
    case '{': {
      if (auto ok = enter(); !ok.ok()) return ok;
      for (;;) {
        auto key = next_key();
        if (!key.ok()) return unexpected(std::move(key).error());
        if (!key.value()) return Ok{};
        if (auto ok = check_value(); !ok.ok()) return ok;
      }
    }
    default:
      if (c == '-' || is_digit(c)) {
        auto number = parse_number();
        if (!number.ok()) return unexpected(std::move(number).error());
        return Ok{};
      }
      return unexpected(peek_error(kExpectedValue));
  }
}

ReadResult<std::string_view> Reader::raw_value() {
  if (auto colon = take_colon(); !colon.ok()) return unexpected(std::move(colon).error());
  skip_whitespace();
  // The captured span starts after leading whitespace and ends right after the value, so it has no
  // whitespace at either end.
  const std::size_t start = index_;
  if (auto ok = check_value(); !ok.ok()) return unexpected(std::move(ok).error());
  return text_.substr(start, index_ - start);
}

ReadStatus Reader::finish() {
  // Only whitespace may remain after the last value.
  if (peek_byte() >= 0) return unexpected(peek_error(kTrailingCharacters));
  return Ok{};
}

}  // namespace tovi::json
