#include "url/input.h"

namespace tovi::url::detail {
namespace {

struct Sequence {
  size_t length;  // bytes taken: the whole sequence, or the broken start that one U+FFFD replaces
  bool valid;
};

// Reads the UTF-8 sequence at text[i] as the WHATWG UTF-8 decoder does: a broken sequence is replaced
// as a whole up to (not including) the first byte that cannot continue it.
Sequence read_sequence(std::string_view text, size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x80) return {1, true};
  size_t needed = 0;
  unsigned low = 0x80;
  unsigned high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    if (lead == 0xE0) low = 0xA0;  // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    if (lead == 0xF0) low = 0x90;  // overlong
    if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
  } else {
    return {1, false};
  }
  size_t length = 1;
  while (length <= needed) {
    if (i + length >= text.size()) return {length, false};
    const auto byte = static_cast<unsigned char>(text[i + length]);
    if (byte < low || byte > high) return {length, false};
    low = 0x80;
    high = 0xBF;
    ++length;
  }
  return {length, true};
}

}  // namespace

std::string_view clean_input(std::string_view input, std::string& scratch) {
  while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) input.remove_prefix(1);
  while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) input.remove_suffix(1);

  bool clean = true;
  for (size_t i = 0; i < input.size();) {
    const auto c = static_cast<unsigned char>(input[i]);
    if (c == '\t' || c == '\n' || c == '\r') {
      clean = false;
      break;
    }
    if (c < 0x80) {
      ++i;
      continue;
    }
    const Sequence sequence = read_sequence(input, i);
    if (!sequence.valid) {
      clean = false;
      break;
    }
    i += sequence.length;
  }
  if (clean) return input;

  scratch.clear();
  scratch.reserve(input.size() + 8);
  for (size_t i = 0; i < input.size();) {
    const auto c = static_cast<unsigned char>(input[i]);
    if (c == '\t' || c == '\n' || c == '\r') {
      ++i;
      continue;
    }
    const Sequence sequence = read_sequence(input, i);
    if (sequence.valid) {
      scratch.append(input.substr(i, sequence.length));
    } else {
      scratch += "\xEF\xBF\xBD";
    }
    i += sequence.length;
  }
  return scratch;
}

}  // namespace tovi::url::detail
