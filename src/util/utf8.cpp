#include "util/utf8.h"

#include "base/utf8.h"

namespace tovi::util {

std::optional<CodePoint> decode_utf8(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const Utf8Sequence sequence = read_utf8_sequence(text);
  if (!sequence.valid) return std::nullopt;
  return CodePoint{sequence.value, sequence.length};
}

bool is_valid_utf8(std::string_view text) {
  while (!text.empty()) {
    const auto point = decode_utf8(text);
    if (!point) return false;
    text.remove_prefix(point->length);
  }
  return true;
}

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

namespace {

// Byte length of the white-space code point ending at `end`, or 0.
std::size_t white_space_length_before(std::string_view text, std::size_t end) {
  // A code point is at most 4 bytes; find the start whose sequence ends exactly at `end`.
  for (std::size_t length = 1; length <= 4 && length <= end; ++length) {
    const auto point = decode_utf8(text.substr(end - length, length));
    if (point && point->length == length) return is_unicode_white_space(point->value) ? length : 0;
  }
  return 0;
}

}  // namespace

std::string_view trim_unicode_white_space(std::string_view text) {
  while (!text.empty()) {
    const auto point = decode_utf8(text);
    if (!point || !is_unicode_white_space(point->value)) break;
    text.remove_prefix(point->length);
  }
  while (!text.empty()) {
    const std::size_t length = white_space_length_before(text, text.size());
    if (length == 0) break;
    text.remove_suffix(length);
  }
  return text;
}

std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  std::size_t end = max_bytes;
  // Back off the continuation bytes of a sequence that the cut would split.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace tovi::util
