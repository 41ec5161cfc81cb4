// A folder only this user can enter, for the single-instance socket and the tray's icon files:
// $XDG_RUNTIME_DIR/<identifier>, else /tmp/<identifier>-<uid>. Each folder on the way is checked
// before it is trusted (a real folder, not a link, owned by this user, closed to everyone else).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace tovi::shell::desktop {

// Creates it when missing.
Result<std::filesystem::path> private_runtime_dir(std::string_view identifier);

// Success when `folder` is a folder (not a link) owned by the effective user with no access for
// group or others; otherwise says what is wrong.
Status<> check_private_folder(const std::filesystem::path& folder);

// The identifier as one safe file name: characters other than letters, digits, '.', '-' and '_'
// become '_'; names made only of dots become "app".
std::string safe_file_name(std::string_view identifier);

}  // namespace tovi::shell::desktop
