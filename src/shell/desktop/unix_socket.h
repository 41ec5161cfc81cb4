// What both ends of the single-instance socket need of a Unix domain socket.
#pragma once

#include <sys/un.h>

#include <filesystem>

#include "base/result.h"

namespace tovi::shell::desktop {

// The address of the socket at `path`; an error when the path is too long for one.
Result<sockaddr_un> unix_socket_address(const std::filesystem::path& path);

// Whether the process at the other end of the connected socket runs as this process's user.
bool peer_is_this_user(int fd);

}  // namespace tovi::shell::desktop
