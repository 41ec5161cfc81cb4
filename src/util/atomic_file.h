// Small files replaced whole: a reader finds either the old or the new text, never a part, even
// after a crash or a power cut; and what a killed writer left behind is cleared later.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace tovi::util {

// Replaces the content of `file` with `text`, creating its folder when missing. The text goes to a
// temporary "<name>.XXXXXX" beside it, flushed to disk and then renamed over `file`; a failure
// leaves the old file as it was and no temporary behind. The temporary is locked while it exists,
// which tells a write in progress from what a killed writer left.
Status<> write_file_atomically(const std::filesystem::path& file, std::string_view text);

// Removes what writers of `file` killed half-way left behind: regular files of this user named
// "<name>." and six letters or digits beside it that no writer holds locked. Nothing else is
// touched, links are not followed. How many were removed.
std::size_t remove_stale_temp_files(const std::filesystem::path& file);

}  // namespace tovi::util
