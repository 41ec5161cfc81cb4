// What a later launch sends to the running instance over the single-instance socket: its
// command-line arguments and working directory, as length-prefixed byte strings (arguments need not
// be UTF-8), and the launch's activation token when it has one. All numbers are 32-bit, big-endian:
//   total length of what follows | argument count | (length, bytes) per argument | length, bytes of the folder
//   [| length, bytes of the activation token]
// The token comes last and only when there is one, so a launch without one sends what earlier
// versions sent; an earlier version refuses a message with one as malformed (the sender then sends
// it again without). Free of GTK and sockets, so it reads and tests on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace tovi::shell::desktop {

struct SecondLaunch {
  std::vector<std::string> args;
  std::string cwd;
  // The desktop's startup-notification id or activation token of the launch; empty when none.
  std::string activation_token{};
  bool operator==(const SecondLaunch&) const = default;
};

// The running instance reads no more than this after the length prefix.
inline constexpr std::uint32_t kMaxSecondLaunchBody = 1 << 20;
inline constexpr std::uint32_t kMaxSecondLaunchArgs = 4096;

// The whole message, length prefix included. Fails when it would exceed the limits.
Result<std::string> encode_second_launch(const SecondLaunch& launch);
// The body: what follows the length prefix. Rejects anything that does not account for every byte.
Result<SecondLaunch> decode_second_launch(std::string_view body);
// The length prefix: the four bytes before the body.
std::uint32_t read_length_prefix(const unsigned char bytes[4]);

}  // namespace tovi::shell::desktop
