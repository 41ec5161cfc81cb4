// Why an input is not a URL. Internal to the parser; texts are what Url::parse_or_error reports.
#pragma once

#include <string_view>

namespace tovi::url::detail {

enum class ParseError {
  none,
  relative_without_base,
  relative_with_opaque_base,
  empty_host,
  invalid_port,
  invalid_ipv4,
  invalid_ipv6,
  invalid_domain_character,
  invalid_domain,
  too_long,
};

std::string_view error_text(ParseError error);

}  // namespace tovi::url::detail
