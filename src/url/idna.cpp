#include "url/idna.h"

#include <idn2.h>
#include <unicode/uidna.h>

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

bool to_ascii_with_libidn2(const std::string& domain, std::string& out) {
  uint8_t* result = nullptr;
  const int rc = idn2_lookup_u8(reinterpret_cast<const uint8_t*>(domain.c_str()), &result,
                                IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT);
  if (rc != IDN2_OK) return false;
  out += reinterpret_cast<const char*>(result);
  idn2_free(result);
  return true;
}

// UTS #46 exactly as the URL Standard sets it up: CheckHyphens and VerifyDnsLength off, so the hyphen
// and length errors that ICU always reports are ignored. Gives the errors that remain (all of them
// when ICU is unusable) and, when there are none, appends the ASCII form to out.
uint32_t to_ascii_with_uts46(const std::string& domain, std::string& out) {
  constexpr uint32_t kEveryError = ~uint32_t{0};
  static UIDNA* const idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* created =
        uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ, &status);
    return U_SUCCESS(status) ? created : nullptr;
  }();
  if (!idna) return kEveryError;
  constexpr uint32_t kIgnored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
  std::string result(domain.size() * 4 + 32, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t length = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()),
                                                  result.data(), static_cast<int32_t>(result.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      result.assign(static_cast<size_t>(length), '\0');
      continue;
    }
    if (U_FAILURE(status)) return kEveryError;
    const uint32_t errors = info.errors & ~kIgnored;
    if (errors == 0) out.append(result.data(), static_cast<size_t>(length));
    return errors;
  }
  return kEveryError;
}

}  // namespace

bool domain_to_ascii(std::string_view domain, std::string& out) {
  if (!needs_idna(domain)) {
    for (char c : domain) out.push_back(ascii_lower(c));
    return true;
  }
  // Both libraries read C strings; a NUL is a forbidden domain code point anyway.
  if (domain.find('\0') != std::string_view::npos) return false;
  const std::string input(domain);
  std::string from_uts46;
  const uint32_t uts46_errors = to_ascii_with_uts46(input, from_uts46);
  // libidn2 checks the bidi rule label by label only; once a domain has a right-to-left label, UTS #46
  // applies it to every label ("1.א" fails for its "1"). ICU's verdict on that stands.
  if ((uts46_errors & UIDNA_ERROR_BIDI) != 0) return false;
  // libidn2 applies the IDNA2008 rules on top of UTS #46: it refuses symbols such as U+2603 and
  // hyphen or length cases that the URL Standard accepts. Only those names take ICU's form.
  if (to_ascii_with_libidn2(input, out)) return true;
  if (uts46_errors != 0) return false;
  out += from_uts46;
  return true;
}

}  // namespace tovi::url::detail
