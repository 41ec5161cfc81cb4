/*
 * Encoding first totals the body size, so both limits are checked and the buffer reserved before
 * any byte is written; append_u32 and append_bytes then write each field. Decoding walks the body
 * with BodyReader, a cursor over a string_view whose reads return nullopt rather than run past the
 * end, so every short or overlong field becomes the same malformed error. read_length_prefix is
 * the one big-endian reader, used by BodyReader and by whoever takes the four prefix bytes off the
 * socket.
 */
#include "shell/desktop/second_launch_message.h"

#include <optional>

namespace tovi::shell::desktop {
namespace {

// Most significant byte first: 16 becomes 00 00 00 10, the order read_length_prefix reads back.
void append_u32(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value >> 24));
  out.push_back(static_cast<char>(value >> 16));
  out.push_back(static_cast<char>(value >> 8));
  out.push_back(static_cast<char>(value));
}

void append_bytes(std::string& out, std::string_view bytes) {
  append_u32(out, static_cast<std::uint32_t>(bytes.size()));
  out.append(bytes);
}

class BodyReader {
 public:
  explicit BodyReader(std::string_view body) : rest_(body) {}
  std::optional<std::uint32_t> u32() {
    if (rest_.size() < 4) return std::nullopt;
    // Only reached with at least four bytes left, so the four-byte read stays inside the body.
    const auto value = read_length_prefix(reinterpret_cast<const unsigned char*>(rest_.data()));
    rest_.remove_prefix(4);
    return value;
  }
  std::optional<std::string> bytes() {
    auto length = u32();
    // A length larger than what remains means a truncated field; checking it before substr keeps
    // the copy inside the body.
    if (!length || *length > rest_.size()) return std::nullopt;
    std::string out(rest_.substr(0, *length));
    rest_.remove_prefix(*length);
    return out;
  }
  bool at_end() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

}  // namespace

std::uint32_t read_length_prefix(const unsigned char bytes[4]) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
         std::uint32_t{bytes[3]};
}

Result<std::string> encode_second_launch(const SecondLaunch& launch) {
  if (launch.args.size() > kMaxSecondLaunchArgs) return unexpected(std::string("too many arguments"));
  // Body size without the prefix: 4 for the count, then a 4-byte length plus the bytes for each
  // field. For args {"ab"}, cwd "/x" and no token: 4 + (4 + 2) + (4 + 2) = 16, so the whole
  // message is 20 bytes.
  std::size_t size = 4 + 4 + launch.cwd.size();
  for (const auto& arg : launch.args) size += 4 + arg.size();
  if (!launch.activation_token.empty()) size += 4 + launch.activation_token.size();
  if (size > kMaxSecondLaunchBody) return unexpected(std::string("the arguments are too long"));
  std::string body;
  body.reserve(size + 4);
  append_u32(body, static_cast<std::uint32_t>(size));
  append_u32(body, static_cast<std::uint32_t>(launch.args.size()));
  for (const auto& arg : launch.args) append_bytes(body, arg);
  append_bytes(body, launch.cwd);
  if (!launch.activation_token.empty()) append_bytes(body, launch.activation_token);
  return body;
}

Result<SecondLaunch> decode_second_launch(std::string_view body) {
  const std::string malformed = "malformed second-launch message";
  if (body.size() > kMaxSecondLaunchBody) return unexpected(malformed);
  BodyReader reader(body);
  auto count = reader.u32();
  // The count is capped before the loop, so a huge declared count is refused at once.
  if (!count || *count > kMaxSecondLaunchArgs) return unexpected(malformed);
  SecondLaunch launch;
  for (std::uint32_t i = 0; i < *count; ++i) {
    auto arg = reader.bytes();
    if (!arg) return unexpected(malformed);
    launch.args.push_back(std::move(*arg));
  }
  auto cwd = reader.bytes();
  if (!cwd) return unexpected(malformed);
  launch.cwd = std::move(*cwd);
  // Anything left after the folder can only be the token field, and it must end the body exactly;
  // a zero-length token field decodes to an empty token, the same as none.
  if (!reader.at_end()) {
    auto token = reader.bytes();
    if (!token || !reader.at_end()) return unexpected(malformed);
    launch.activation_token = std::move(*token);
  }
  return launch;
}

}  // namespace tovi::shell::desktop
