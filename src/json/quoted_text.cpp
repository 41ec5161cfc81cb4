#include "json/quoted_text.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "base/utf8.h"

namespace tovi::json {
namespace {

struct CodePointRange {
  char32_t first;
  char32_t last;
};

constexpr CodePointRange kWrittenAsUnicodeEscape[] = {
#include "json/unicode_escape_ranges.inc"
};

bool written_as_unicode_escape(char32_t c) {
  // upper_bound finds the first range starting after c. The range just before it is the only one
  // that can contain c, so c is inside when it does not pass that range's last.
  const auto after = std::upper_bound(std::begin(kWrittenAsUnicodeEscape), std::end(kWrittenAsUnicodeEscape), c,
                                      [](char32_t value, const CodePointRange& range) { return value < range.first; });
  return after != std::begin(kWrittenAsUnicodeEscape) && c <= std::prev(after)->last;
}

}  // namespace

std::string quote_for_message(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Sequence sequence = read_utf8_sequence(text.substr(i));
    // Invalid bytes become U+FFFD before the switch, so the replacement character itself is also
    // checked against the table.
    const char32_t c = sequence.valid ? sequence.value : U'\uFFFD';
    switch (c) {
      case U'"': out += "\\\""; break;
      case U'\\': out += "\\\\"; break;
      case U'\n': out += "\\n"; break;
      case U'\r': out += "\\r"; break;
      case U'\t': out += "\\t"; break;
      case U'\0': out += "\\0"; break;
      default:
        if (written_as_unicode_escape(c)) {
          char buffer[16];
          std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(c));
          out += buffer;
        } else if (sequence.valid) {
          // Copying the original bytes avoids encoding the code point again.
          out.append(text.substr(i, sequence.length));
        } else {
          out += "\xEF\xBF\xBD";
        }
    }
    // The index advances by the bytes consumed even for an invalid sequence, which is always at
    // least one, so the loop always ends.
    i += sequence.length;
  }
  out += '"';
  return out;
}

}  // namespace tovi::json
