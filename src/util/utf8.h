// Small UTF-8 helpers for texts that reach file names, environment values and page scripts.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace tovi::util {

// One decoded code point and the number of bytes it took.
struct CodePoint {
  char32_t value;
  std::size_t length;
};

// Decodes the code point at the start of `text`; nullopt for an empty text or a malformed,
// overlong or surrogate sequence.
std::optional<CodePoint> decode_utf8(std::string_view text);

bool is_valid_utf8(std::string_view text);

// The Unicode White_Space property.
bool is_unicode_white_space(char32_t c);

// `text` without leading and trailing Unicode white space.
std::string_view trim_unicode_white_space(std::string_view text);

// The longest start of `text` of at most `max_bytes` that does not end inside a UTF-8 sequence.
std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes);

}  // namespace tovi::util
