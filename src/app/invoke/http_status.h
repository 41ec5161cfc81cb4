#pragma once

#include <string>

namespace tovi::app {

// "404 Not Found"; "<unknown status code>" stands in for the phrase of a code without one.
std::string http_status_text(long status);

}  // namespace tovi::app
