// Skipping a value by the JSON grammar alone, for keys a record does not know.
#include "json/reader.h"
#include "json/reader_texts.h"

namespace tovi::json {

// The form of a number, as in parse_number, without its value.
ReadStatus Reader::skip_number() {
  auto next_or_null = [&]() -> char { return index_ < text_.size() ? text_[index_++] : '\0'; };
  auto peek_or_null = [&]() -> char { return index_ < text_.size() ? text_[index_] : '\0'; };
  if (peek_or_null() == '-') ++index_;
  const char lead = next_or_null();
  if (lead == '0') {
    if (is_digit(peek_or_null())) return unexpected(peek_error(kInvalidNumber));
  } else if (is_digit(lead)) {
    while (is_digit(peek_or_null())) ++index_;
  } else {
    return unexpected(error(kInvalidNumber));
  }
  if (peek_or_null() == '.') {
    ++index_;
    if (!is_digit(peek_or_null())) return unexpected(peek_error(kInvalidNumber));
    while (is_digit(peek_or_null())) ++index_;
  }
  if (peek_or_null() == 'e' || peek_or_null() == 'E') {
    ++index_;
    if (peek_or_null() == '+' || peek_or_null() == '-') ++index_;
    if (!is_digit(next_or_null())) return unexpected(error(kInvalidNumber));
    while (is_digit(peek_or_null())) ++index_;
  }
  return Ok{};
}

ReadStatus Reader::skip_value() {
  if (auto colon = take_colon(); !colon.ok()) return colon;
  // The brackets still open, innermost last: depth costs heap, not stack, and has no limit.
  std::string open;
  for (;;) {
    const int c = peek_byte();
    switch (c) {
      case -1: return unexpected(peek_error(kEofValue));
      case '"': {
        ++index_;
        if (auto ok = parse_string<false>(nullptr); !ok.ok()) return ok;
        break;
      }
      case 't':
      case 'f':
      case 'n': {
        ++index_;
        if (auto ok = parse_literal(c == 't' ? "rue" : c == 'f' ? "alse" : "ull"); !ok.ok()) return ok;
        break;
      }
      case '[':
      case '{':
        ++index_;
        open += static_cast<char>(c);
        break;
      default:
        if (c != '-' && !is_digit(c)) return unexpected(peek_error(kExpectedValue));
        if (auto ok = skip_number(); !ok.ok()) return ok;
    }
    if (open.empty()) return Ok{};

    // Close what ends here. Right after an opening bracket its closing one may follow; after a value,
    // a comma or the closing bracket.
    bool after_value = c != '[' && c != '{';
    for (;;) {
      const int next = peek_byte();
      const bool in_array = open.back() == '[';
      if (next == ',' && after_value) {
        ++index_;
        break;
      }
      if (next == (in_array ? ']' : '}')) {
        ++index_;
        open.pop_back();
        if (open.empty()) return Ok{};
        after_value = true;
        continue;
      }
      if (next < 0) return unexpected(peek_error(in_array ? kEofList : kEofObject));
      if (after_value) return unexpected(peek_error(in_array ? kExpectedListCommaOrEnd : kExpectedObjectCommaOrEnd));
      break;
    }

    // An object member's key and colon come before its value.
    if (open.back() == '{') {
      int next = peek_byte();
      if (next < 0) return unexpected(peek_error(kEofObject));
      if (next != '"') return unexpected(peek_error(kKeyMustBeString));
      ++index_;
      if (auto ok = parse_string<false>(nullptr); !ok.ok()) return ok;
      next = peek_byte();
      if (next < 0) return unexpected(peek_error(kEofObject));
      if (next != ':') return unexpected(peek_error(kExpectedColon));
      ++index_;
    }
  }
}

}  // namespace tovi::json
