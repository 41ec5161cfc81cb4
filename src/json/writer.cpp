/*
 * Formats JSON text into a caller's string. append_string escapes text and repairs broken UTF-8,
 * and append_double prints a double in its shortest round-trip digits. Writer builds nested
 * objects and arrays on top of both. Writer keeps a stack with one flag per open container, plus a
 * flag for a pending key. Each method that starts a value or key first calls before_value, which
 * adds a comma when the innermost container already holds something, except straight after a key.
 * end_object and end_array only pop the stack, so calls must nest properly.
 */
#include "json/writer.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "base/utf8.h"

namespace tovi::json {

void append_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  // run marks the first byte not yet copied, so plain bytes are copied in blocks and flushed only
  // when an escape or a replacement must be written.
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const Utf8Sequence sequence = read_utf8_sequence(text.substr(i));
      if (!sequence.valid) {
        out.append(text.data() + run, i - run);
        out += "\xEF\xBF\xBD";  // U+FFFD
        run = i + sequence.length;
      }
      // Together with the loop's ++i, this moves i past the whole sequence; a valid sequence
      // simply stays in the pending run.
      i += sequence.length - 1;
      continue;
    }
    // Bytes from 0x20 up, including '/' and 0x7F, are copied as they are; only the quote and the
    // backslash need escapes.
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out.append(text.data() + run, text.size() - run);
  out += '"';
}

void append_double(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // Zero needs its own path: the fixed range below starts at 1e-5, so 0 would otherwise come out
  // in exponent form.
  if (value == 0) {
    out += std::signbit(value) ? "-0.0" : "0.0";
    return;
  }
  // The shortest digits that read back as the value, from the scientific form "d.ddde±XX".
  char buffer[64];
  // Scientific format with no precision gives the shortest round-trip digits; 123456.789 gives
  // "1.23456789e+05", so digits is "123456789" and exponent is 5.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  if (ec != std::errc()) {
    out += "null";
    return;
  }
  std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  const bool negative = text.front() == '-';
  if (negative) text.remove_prefix(1);
  const std::size_t e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e)) {
    if (c != '.') digits += c;
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());

  if (negative) out += '-';
  const double magnitude = std::fabs(value);
  if (magnitude >= 1e-5 && magnitude < 1e16) {
    // For 123456.789, point is 6, which takes the last branch: "123456", then ".", then "789".
    const int point = exponent + 1;  // digits before the decimal point
    // For 1e-5, the exponent is -5 and point is -4, giving "0." + "0000" + "1" = "0.00001".
    if (point <= 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-point), '0');
      out += digits;
    } else if (static_cast<std::size_t>(point) >= digits.size()) {
      out += digits;
      out.append(static_cast<std::size_t>(point) - digits.size(), '0');
      out += ".0";
    } else {
      out.append(digits, 0, static_cast<std::size_t>(point));
      out += '.';
      out.append(digits, static_cast<std::size_t>(point));
    }
    return;
  }
  // Outside the fixed range, the exponent is printed without leading zeros: 1.5e-7 gives "1.5e-7"
  // where to_chars gives "1.5e-07".
  out += digits.front();
  if (digits.size() > 1) {
    out += '.';
    out.append(digits, 1);
  }
  out += exponent < 0 ? "e-" : "e+";
  out += std::to_string(std::abs(exponent));
}

std::string format_double(double value) {
  std::string out;
  append_double(out, value);
  return out;
}

// After a key, the value belongs to that member, and key already set the container's flag, so no
// comma is written. With no open container nothing is tracked, so top-level values get no commas.
void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!has_value_.empty()) {
    if (has_value_.back()) out_ += ',';
    has_value_.back() = true;
  }
}

Writer& Writer::begin_object() {
  before_value();
  out_ += '{';
  has_value_.push_back(false);
  return *this;
}

Writer& Writer::end_object() {
  out_ += '}';
  has_value_.pop_back();
  return *this;
}

Writer& Writer::begin_array() {
  before_value();
  out_ += '[';
  has_value_.push_back(false);
  return *this;
}

Writer& Writer::end_array() {
  out_ += ']';
  has_value_.pop_back();
  return *this;
}

Writer& Writer::key(std::string_view name) {
  before_value();
  append_string(out_, name);
  out_ += ':';
  after_key_ = true;
  return *this;
}

Writer& Writer::string(std::string_view text) {
  before_value();
  append_string(out_, text);
  return *this;
}

Writer& Writer::boolean(bool value) {
  before_value();
  out_ += value ? "true" : "false";
  return *this;
}

Writer& Writer::null() {
  before_value();
  out_ += "null";
  return *this;
}

Writer& Writer::integer(std::int64_t value) {
  before_value();
  out_ += std::to_string(value);
  return *this;
}

Writer& Writer::unsigned_integer(std::uint64_t value) {
  before_value();
  out_ += std::to_string(value);
  return *this;
}

Writer& Writer::number(double value) {
  before_value();
  append_double(out_, value);
  return *this;
}

// The raw text counts as one value for comma placement, the same as any other value.
Writer& Writer::raw(std::string_view json) {
  before_value();
  out_ += json;
  return *this;
}

}  // namespace tovi::json
