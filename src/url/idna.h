// "domain to ASCII" of the URL Standard: UTS #46 processing through libidn2.
#pragma once

#include <string>
#include <string_view>

namespace tovi::url::detail {

// domain is percent-decoded UTF-8. Appends the ASCII form to out; false when the domain is not valid.
bool domain_to_ascii(std::string_view domain, std::string& out);

}  // namespace tovi::url::detail
