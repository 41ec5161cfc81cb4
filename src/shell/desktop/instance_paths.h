// The two names of single-instance handling in its private folder: the lock file that the running
// instance holds, and the socket it listens on. Whatever else is found under either name (a file,
// a folder, a symbolic link left by someone) is never followed or deleted: it is renamed aside
// within the folder, so nothing of it is lost and the name is free for its real use.
#pragma once

#include <filesystem>

#include "base/result.h"

namespace tovi::shell::desktop {

// Renames `path` (itself, never what a link points to) to a free "<name>.foreign-<pid>-<n>" beside
// it; the new path.
Result<std::filesystem::path> move_aside(const std::filesystem::path& path);

// Opens the lock file for reading and writing, creating it; anything at `path` that is not a
// regular file is moved aside first. The file descriptor, close-on-exec.
Result<int> open_lock_file(const std::filesystem::path& path);

// Frees the socket name for the holder of the lock: a socket there is stale and is removed,
// anything else is moved aside.
Status<> clear_socket_path(const std::filesystem::path& path);

}  // namespace tovi::shell::desktop
