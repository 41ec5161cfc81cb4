#include "url/input.h"

#include <cstdint>
#include <cstring>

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

// Whether any of the 8 bytes is non-ASCII, a tab, LF or CR (the word-at-a-time zero-byte test).
bool has_byte_to_clean(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHighs = 0x8080808080808080;
  auto has_zero = [](uint64_t v) { return ((v - kOnes) & ~v & kHighs) != 0; };
  return (word & kHighs) != 0 || has_zero(word ^ (kOnes * '\t')) || has_zero(word ^ (kOnes * '\n')) ||
         has_zero(word ^ (kOnes * '\r'));
}

}  // namespace

std::string_view clean_input(std::string_view input, std::string& scratch) {
  while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) input.remove_prefix(1);
  while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) input.remove_suffix(1);

  bool clean = true;
  size_t i = 0;
  for (; i + 8 <= input.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, input.data() + i, 8);
    if (has_byte_to_clean(word)) break;
  }
  while (i < input.size()) {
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
  for (i = 0; i < input.size();) {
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
