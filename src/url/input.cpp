/*
 * Cleans URL input: trims bytes up to 0x20 from both ends, then scans for tab, LF, CR or invalid
 * UTF-8, eight bytes per step while all are plain ASCII. When nothing is found the trimmed view of
 * input comes back without a copy; otherwise the text is rebuilt in scratch, and the returned view
 * lasts only as long as scratch.
 */
#include "url/input.h"

#include <cstdint>
#include <cstring>

#include "base/utf8.h"

namespace tovi::url::detail {
namespace {

// Whether any of the 8 bytes is non-ASCII, a tab, LF or CR (the word-at-a-time zero-byte test).
bool has_byte_to_clean(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHighs = 0x8080808080808080;
  auto has_zero = [](uint64_t v) { return ((v - kOnes) & ~v & kHighs) != 0; };
  // XOR zeroes each byte equal to the target, so the zero-byte test flags it; a set high bit marks
  // a byte for UTF-8 checking.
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
    const Utf8Sequence sequence = read_utf8_sequence(input.substr(i));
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
    const Utf8Sequence sequence = read_utf8_sequence(input.substr(i));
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
