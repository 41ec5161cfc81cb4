// Turning a name that a page or the engine proposes into a plain file name.
#pragma once

#include <string>
#include <string_view>

namespace tovi::util {

// The last non-blank segment of `proposed` split at both '/' and '\', trimmed of Unicode white space,
// with control characters (NUL included) replaced by '_'. "download" when there is no such segment,
// or the segment is "." or "..", or it contains ':'. The result is never empty and never names
// anything outside the folder it is joined onto.
std::string sanitize_file_name(std::string_view proposed);

}  // namespace tovi::util
