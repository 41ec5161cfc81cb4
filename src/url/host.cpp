/*
 * Turns the raw host text of a URL into its serialised form, appended to the caller's string.
 * parse_host picks the route: bracketed text goes to the IPv6 parser, and opaque hosts are only
 * checked and percent-encoded. Domains are lower-cased on a fast path when they are plain ASCII,
 * or else percent-decoded and passed to domain_to_ascii. Every domain result ends in
 * finish_domain, which parses it again as IPv4 when its last label is a number. Each error path
 * leaves out at its length on entry.
 */
#include "url/host.h"

#include <array>
#include <cstdint>
#include <optional>

#include "url/idna.h"
#include "url/percent_encode.h"

namespace tovi::url::detail {
namespace {

// Forbidden host code points as bytes; "%" is not one, so opaque hosts keep their escapes.
constexpr bool is_forbidden_host_byte(unsigned char c) {
  switch (c) {
    case 0x00: case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':': case '<':
    case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

constexpr bool is_forbidden_domain_byte(unsigned char c) {
  return is_forbidden_host_byte(c) || c < 0x20 || c == '%' || c == 0x7F;
}

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An IPv4 part: decimal, "0x" hexadecimal or "0" octal. Values beyond 2^32 saturate, which is
// enough to reject them.
std::optional<uint64_t> parse_ipv4_number(std::string_view text) {
  // An empty part, as in "1..2", is no number; "0x" alone leaves empty text after its prefix and
  // gives 0.
  if (text.empty()) return std::nullopt;
  int radix = 10;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    radix = 16;
  } else if (text.size() >= 2 && text[0] == '0') {
    text.remove_prefix(1);
    radix = 8;
  }
  uint64_t value = 0;
  for (char c : text) {
    const int digit = radix == 16 ? hex_value(c) : (is_digit(c) ? c - '0' : -1);
    if (digit < 0 || digit >= radix) return std::nullopt;
    value = value * radix + digit;
    // The cap keeps value * 16 + 15 well inside uint64_t on later digits, and 2^32 is too big for
    // any IPv4 part.
    if (value > UINT32_MAX) value = uint64_t{UINT32_MAX} + 1;
  }
  return value;
}

// Whether the last label (ignoring one trailing dot) is a number, which makes the host an IPv4 address.
bool ends_in_a_number(std::string_view host) {
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  const size_t dot = host.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? host : host.substr(dot + 1);
  // All-decimal labels count even when too big, so "a.99999999999" goes to parse_ipv4 and fails
  // there instead of staying a domain.
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  return parse_ipv4_number(last).has_value();
}

ParseError parse_ipv4(std::string_view host, std::string& out) {
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  std::array<uint64_t, 4> numbers{};
  size_t count = 0;
  size_t start = 0;
  while (true) {
    const size_t dot = host.find('.', start);
    if (count == 4) return ParseError::invalid_ipv4;
    const auto number = parse_ipv4_number(host.substr(start, dot - start));
    if (!number) return ParseError::invalid_ipv4;
    numbers[count++] = *number;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  for (size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return ParseError::invalid_ipv4;
  }
  const uint64_t last = numbers[count - 1];
  // The last part fills the bytes the others leave: below 2^16 with three parts, below 2^32 with
  // one; "1.65535" gives 1.0.255.255.
  if (last >= (uint64_t{1} << (8 * (5 - count)))) return ParseError::invalid_ipv4;
  uint64_t address = last;
  for (size_t i = 0; i + 1 < count; ++i) address += numbers[i] << (8 * (3 - i));

  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift) out.push_back('.');
  }
  return ParseError::none;
}

ParseError parse_ipv6(std::string_view input, std::string& out) {
  std::array<uint16_t, 8> address{};
  int group = 0;
  int compress = -1;
  size_t p = 0;
  const size_t n = input.size();
  auto at = [&](size_t i) { return i < n ? input[i] : '\0'; };
  const auto fail = ParseError::invalid_ipv6;

  // A leading colon must start "::"; group 0 stays zero and compression is marked at group 1.
  if (at(p) == ':') {
    if (at(p + 1) != ':') return fail;
    p += 2;
    compress = ++group;
  }
  while (p < n) {
    if (group == 8) return fail;
    // A colon here follows the one consumed after the previous group, so it is a "::", allowed
    // once.
    if (input[p] == ':') {
      if (compress >= 0) return fail;
      ++p;
      compress = ++group;
      continue;
    }
    unsigned value = 0;
    int length = 0;
    // At most four hex digits; a fifth is then rejected as neither ':' nor '.'.
    while (length < 4 && p < n && hex_value(input[p]) >= 0) {
      value = value * 16 + hex_value(input[p]);
      ++p;
      ++length;
    }
    if (p < n && input[p] == '.') {
      // An embedded IPv4 address fills the last two groups.
      if (length == 0) return fail;
      p -= length;
      if (group > 6) return fail;
      int numbers_seen = 0;
      while (p < n) {
        if (numbers_seen > 0) {
          if (input[p] == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return fail;
          }
        }
        if (!is_digit(at(p))) return fail;
        int ipv4_part = -1;
        while (p < n && is_digit(input[p])) {
          const int number = input[p] - '0';
          if (ipv4_part == -1) {
            ipv4_part = number;
          } else if (ipv4_part == 0) {
            return fail;
          } else {
            ipv4_part = ipv4_part * 10 + number;
          }
          if (ipv4_part > 255) return fail;
          ++p;
        }
        address[group] = static_cast<uint16_t>(address[group] * 0x100 + ipv4_part);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++group;
      }
      if (numbers_seen != 4) return fail;
      break;
    }
    // One colon ends the group; a colon at the very end, as in "1:", or any other character fails.
    if (p < n && input[p] == ':') {
      ++p;
      if (p == n) return fail;
    } else if (p < n) {
      return fail;
    }
    address[group++] = static_cast<uint16_t>(value);
  }
  // Moves the groups after "::" to the end, leaving zeros in the gap: for "1::2" the 2, written to
  // group 2, is swapped into group 7.
  if (compress >= 0) {
    int swaps = group - compress;
    group = 7;
    while (group != 0 && swaps > 0) {
      std::swap(address[group], address[compress + swaps - 1]);
      --group;
      --swaps;
    }
  } else if (group != 8) {
    return fail;
  }

  // Serialise, compressing the first longest run of two or more zero groups.
  int best_start = -1;
  // Starting at 1 compresses only runs of two or more zero groups; the strict > keeps the first of
  // equal runs.
  int best_length = 1;
  for (int i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best_length) {
      best_start = i;
      best_length = j - i;
    }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('[');
  for (int i = 0; i < 8; ++i) {
    if (i == best_start) {
      // A run at the start needs both colons; elsewhere the group before it already wrote one.
      out += i == 0 ? "::" : ":";
      i += best_length - 1;
      continue;
    }
    const uint16_t value = address[i];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const int digit = (value >> shift) & 0xF;
      if (digit || started || shift == 0) {
        out.push_back(kHex[digit]);
        started = true;
      }
    }
    if (i != 7) out.push_back(':');
  }
  out.push_back(']');
  return ParseError::none;
}

ParseError parse_opaque_host(std::string_view input, std::string& out) {
  // Only forbidden host bytes fail; the rest goes through append_encoded with the C0 control set.
  for (char c : input) {
    if (is_forbidden_host_byte(static_cast<unsigned char>(c))) return ParseError::invalid_domain_character;
  }
  append_encoded(out, input, kC0ControlSet);
  return ParseError::none;
}

// Plain ASCII names (no "%", no "xn--" label) only need lower-casing; this is most hosts, so it
// skips the copies of the general path. Returns false to send the name the general way.
bool append_plain_ascii_domain(std::string_view input, std::string& out, ParseError& error) {
  const size_t start = out.size();
  bool label_start = true;
  for (size_t i = 0; i < input.size(); ++i) {
    const auto c = static_cast<unsigned char>(input[i]);
    if (c >= 0x80 || c == '%') {
      out.resize(start);
      return false;
    }
    // An "xn--" label, in any case, needs IDNA checks, so the name leaves for the general path.
    if (label_start && input.size() - i >= 4 && (c | 0x20) == 'x' && (input[i + 1] | 0x20) == 'n' &&
        input[i + 2] == '-' && input[i + 3] == '-') {
      out.resize(start);
      return false;
    }
    label_start = c == '.';
    // A forbidden byte is final: returning true with error set keeps parse_host from trying the
    // general path.
    if (is_forbidden_domain_byte(c)) {
      out.resize(start);
      error = ParseError::invalid_domain_character;
      return true;
    }
    out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
  }
  error = ParseError::none;
  return true;
}

ParseError finish_domain(std::string& out, size_t start) {
  const std::string_view domain = std::string_view(out).substr(start);
  if (domain.empty()) return ParseError::invalid_domain;
  if (!ends_in_a_number(domain)) return ParseError::none;
  // parse_ipv4 appends to out, which domain views, so the text is copied before out is cut back.
  const std::string text(domain);
  out.resize(start);
  return parse_ipv4(text, out);
}

}  // namespace

ParseError parse_host(std::string_view input, bool opaque, std::string& out) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return ParseError::invalid_ipv6;
    return parse_ipv6(input.substr(1, input.size() - 2), out);
  }
  if (opaque) return parse_opaque_host(input, out);

  const size_t start = out.size();
  ParseError error = ParseError::none;
  if (append_plain_ascii_domain(input, out, error)) {
    return error == ParseError::none ? finish_domain(out, start) : error;
  }

  thread_local std::string decoded;
  decoded.clear();
  percent_decode(input, decoded);
  if (!domain_to_ascii(decoded, out)) {
    out.resize(start);
    return ParseError::invalid_domain;
  }
  // domain_to_ascii can pass decoded bytes through: "a%20b" becomes "a b" and fails here on the
  // space.
  for (size_t i = start; i < out.size(); ++i) {
    if (is_forbidden_domain_byte(static_cast<unsigned char>(out[i]))) {
      out.resize(start);
      return ParseError::invalid_domain_character;
    }
  }
  return finish_domain(out, start);
}

void percent_decode(std::string_view text, std::string& out) {
  // run marks where the text not yet copied starts, so literal stretches are appended in one call.
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // A "%" without two more characters after it, or with non-hex ones as in "%zz", stays literal.
    if (text[i] != '%' || i + 2 >= text.size()) continue;
    const int high = hex_value(text[i + 1]);
    const int low = hex_value(text[i + 2]);
    if (high < 0 || low < 0) continue;
    out.append(text.data() + run, i - run);
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
    run = i + 1;
  }
  out.append(text.data() + run, text.size() - run);
}

}  // namespace tovi::url::detail
