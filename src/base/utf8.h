// The one UTF-8 decoder of the program, shared by the JSON reader, the URL parser and the helpers
// that check file names, environment values and page texts.
#pragma once

#include <cstddef>
#include <string_view>

namespace tovi {

struct Utf8Sequence {
  char32_t value;      // the code point; 0 when not valid
  std::size_t length;  // bytes taken: the whole sequence, or the broken start that one U+FFFD replaces
  bool valid;
};

// Reads the sequence at the start of `text`, which must not be empty, as the WHATWG UTF-8 decoder
// does: overlong forms, surrogates and code points beyond U+10FFFF are invalid, and a broken
// sequence runs up to (not including) the first byte that cannot continue it, at least one byte.
inline Utf8Sequence read_utf8_sequence(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t needed = 0;
  char32_t value = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1, value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2, value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3, value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
  } else {
    return {0, 1, false};
  }
  std::size_t length = 1;
  while (length <= needed) {
    if (length >= text.size()) return {0, length, false};
    const auto next = static_cast<unsigned char>(text[length]);
    if (next < low || next > high) return {0, length, false};
    value = (value << 6) | (next & 0x3F);
    low = 0x80;
    high = 0xBF;
    ++length;
  }
  return {value, length, true};
}

}  // namespace tovi
