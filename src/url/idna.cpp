#include "url/idna.h"

#include <idn2.h>

namespace tovi::url::detail {
namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool starts_with_ace_prefix(std::string_view label) {
  return label.size() >= 4 && ascii_lower(label[0]) == 'x' && ascii_lower(label[1]) == 'n' && label[2] == '-' &&
         label[3] == '-';
}

// ASCII names without "xn--" labels need no IDNA processing: UTS #46 only lower-cases them.
bool needs_idna(std::string_view domain) {
  size_t label_start = 0;
  for (size_t i = 0; i <= domain.size(); ++i) {
    if (i < domain.size() && static_cast<unsigned char>(domain[i]) >= 0x80) return true;
    if (i == domain.size() || domain[i] == '.') {
      if (starts_with_ace_prefix(domain.substr(label_start, i - label_start))) return true;
      label_start = i + 1;
    }
  }
  return false;
}

}  // namespace

bool domain_to_ascii(std::string_view domain, std::string& out) {
  if (!needs_idna(domain)) {
    for (char c : domain) out.push_back(ascii_lower(c));
    return true;
  }
  // libidn2 reads a C string; a NUL is a forbidden domain code point anyway.
  if (domain.find('\0') != std::string_view::npos) return false;
  const std::string input(domain);
  uint8_t* result = nullptr;
  const int rc = idn2_lookup_u8(reinterpret_cast<const uint8_t*>(input.c_str()), &result,
                                IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT);
  if (rc != IDN2_OK) return false;
  out += reinterpret_cast<const char*>(result);
  idn2_free(result);
  return true;
}

}  // namespace tovi::url::detail
