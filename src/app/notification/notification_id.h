// The rules for the identifiers that pages give their notifications.
#pragma once

#include <string_view>

#include "base/result.h"

namespace tovi::app {

// 1 to 64 bytes, each an ASCII letter or digit, '-' or '_'. The length is checked first, in bytes,
// so a long identifier of non-ASCII letters reports its length.
Status<> validate_notification_id(std::string_view id);

}  // namespace tovi::app
