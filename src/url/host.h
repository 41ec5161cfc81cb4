// The host parser of the URL Standard: domains (through IDNA), IPv4 in all its number forms,
// IPv6 and the opaque hosts of non-special URLs.
#pragma once

#include <string>
#include <string_view>

#include "url/parse_error.h"

namespace tovi::url::detail {

// Parses input (the raw host text of a URL) and appends its serialisation to out.
// Opaque hosts are those of non-special schemes.
ParseError parse_host(std::string_view input, bool opaque, std::string& out);

}  // namespace tovi::url::detail
