/*
 * Builds a Unix socket address from a path and tells whether a connected peer runs as this
 * process's effective user.
 */
#include "shell/desktop/unix_socket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace tovi::shell::desktop {

Result<sockaddr_un> unix_socket_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  // The size check leaves room for the terminating NUL, which memcpy copies along with the text.
  if (text.size() >= sizeof address.sun_path) return unexpected(text + ": the path is too long for a socket");
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

bool peer_is_this_user(int fd) {
  ucred peer{};
  socklen_t length = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::geteuid();
}

}  // namespace tovi::shell::desktop
