// The percent-encode sets of the URL Standard, as byte tables over UTF-8 text.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tovi::url::detail {

// true for each byte that the set encodes. Every non-ASCII byte is in every set, so encoding UTF-8
// byte by byte gives the same text as encoding code points.
using EncodeSet = std::array<bool, 256>;

namespace encode_set_detail {
constexpr EncodeSet with(EncodeSet set, std::string_view extra) {
  for (char c : extra) set[static_cast<unsigned char>(c)] = true;
  return set;
}
constexpr EncodeSet c0_control() {
  EncodeSet set{};
  for (int b = 0; b < 256; ++b) set[b] = b < 0x20 || b > 0x7E;
  return set;
}
}  // namespace encode_set_detail

inline constexpr EncodeSet kC0ControlSet = encode_set_detail::c0_control();
inline constexpr EncodeSet kFragmentSet = encode_set_detail::with(kC0ControlSet, " \"<>`");
inline constexpr EncodeSet kQuerySet = encode_set_detail::with(kC0ControlSet, " \"#<>");
inline constexpr EncodeSet kSpecialQuerySet = encode_set_detail::with(kQuerySet, "'");
inline constexpr EncodeSet kPathSet = encode_set_detail::with(kQuerySet, "?^`{}");
inline constexpr EncodeSet kUserinfoSet = encode_set_detail::with(kPathSet, "/:;=@[\\]|");

inline void append_encoded(std::string& out, unsigned char byte, const EncodeSet& set) {
  if (!set[byte]) {
    out.push_back(static_cast<char>(byte));
    return;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  const char escaped[3] = {'%', kHex[byte >> 4], kHex[byte & 0xF]};
  out.append(escaped, 3);
}

inline void append_encoded(std::string& out, std::string_view text, const EncodeSet& set) {
  // Copy runs that need no escaping in one go; most text has none.
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!set[byte]) continue;
    out.append(text.data() + run, i - run);
    append_encoded(out, byte, set);
    run = i + 1;
  }
  out.append(text.data() + run, text.size() - run);
}

// Replaces each "%XX" (two hex digits) by its byte; other "%" stay as they are.
void percent_decode(std::string_view text, std::string& out);

}  // namespace tovi::url::detail
