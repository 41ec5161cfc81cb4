/*
 * Builds a double-quoted JavaScript literal by decoding the text one UTF-8 code point at a time,
 * escaping quotes, backslashes, control characters and the two line separators, and copying every
 * other code point's bytes unchanged.
 */
#include "util/js_string.h"

#include <cstdio>

#include "util/utf8.h"

namespace tovi::util {

namespace {

void append_unicode_escape(std::string& out, unsigned value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "\\u%04x", value);
  out += buffer;
}

}  // namespace

std::string js_string_literal(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  while (!text.empty()) {
    const auto point = decode_utf8(text);
    // Each byte that starts no valid sequence becomes one U+FFFD, so "\xff\xfe" gives two.
    if (!point) {
      out += "\\ufffd";
      text.remove_prefix(1);
      continue;
    }
    const char32_t c = point->value;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        // U+2028 and U+2029 are line terminators to JavaScript parsers before ES2019, so they are
        // escaped like C0 controls and DEL.
        if (c < 0x20 || c == 0x7F || c == 0x2028 || c == 0x2029) {
          append_unicode_escape(out, static_cast<unsigned>(c));
        } else {
          out.append(text.substr(0, point->length));
        }
    }
    text.remove_prefix(point->length);
  }
  out += '"';
  return out;
}

}  // namespace tovi::util
