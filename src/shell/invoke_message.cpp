#include "shell/invoke_message.h"

namespace tovi::shell {
namespace {

// UTF-16 units of the code point that a UTF-8 byte starts; 0 for a continuation byte.
std::size_t units_started_by(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xC0) return 0;
  return byte >= 0xF0 ? 2 : 1;
}

// In valid UTF-8 (all the engine hands over) a UTF-16 unit takes one to three bytes, so only texts
// between the two bounds need counting; the byte bound also holds other bytes to the limit.
bool longer_than(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return false;
  return text.size() > 3 * limit || utf16_length(text) > limit;
}

// The start of `text`, at most `units` long, never ending inside a code point (and, for bytes that
// are not UTF-8, no longer than valid text of that many units could be).
std::string_view utf16_prefix(std::string_view text, std::size_t units) {
  std::size_t taken = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (at == 3 * units) return text.substr(0, at);
    const std::size_t more = units_started_by(static_cast<unsigned char>(text[at]));
    if (more > 0 && taken + more > units) return text.substr(0, at);
    taken += more;
  }
  return text;
}

}  // namespace

std::size_t utf16_length(std::string_view text) {
  std::size_t units = 0;
  for (char byte : text) units += units_started_by(static_cast<unsigned char>(byte));
  return units;
}

std::string message_too_long_error() {
  return "Invoke message not allowed: it is longer than " + std::to_string(kMaxInvokeMessage) + " characters";
}

std::string name_too_long_error(std::string_view name) {
  return "Command " + std::string(utf16_prefix(name, kRefusedNameShown)) + "\u2026 not allowed: its name is longer than " +
         std::to_string(kMaxCommandName) + " characters";
}

std::string arguments_too_long_error(std::string_view command) {
  return "Command " + std::string(command) + " not allowed: its arguments are longer than " +
         std::to_string(kMaxArguments) + " characters";
}

std::string address_too_long_error(std::string_view command) {
  return "Command " + std::string(command) + " not allowed: the page's address is longer than " +
         std::to_string(kMaxAddress) + " characters";
}

Result<InvokeMessage> read_invoke_message(std::string_view text) {
  if (text.empty() || (text[0] != '0' && text[0] != '1')) return unexpected(std::string(kMalformedInvokeMessage));
  InvokeMessage message;
  message.main_frame = text[0] == '1';
  text.remove_prefix(1);

  const auto address_end = text.find('\n');
  if (address_end == std::string_view::npos) return unexpected(std::string(kMalformedInvokeMessage));
  message.address = text.substr(0, address_end);
  text.remove_prefix(address_end + 1);

  // The command runs to the next line break, or to the end when the page sent no arguments.
  const auto command_end = text.find('\n');
  message.command = text.substr(0, command_end);
  message.args = command_end == std::string_view::npos ? std::string_view() : text.substr(command_end + 1);
  if (message.args.empty()) message.args = "{}";

  if (longer_than(message.command, kMaxCommandName)) return unexpected(name_too_long_error(message.command));
  if (longer_than(message.args, kMaxArguments)) return unexpected(arguments_too_long_error(message.command));
  if (longer_than(message.address, kMaxAddress)) return unexpected(address_too_long_error(message.command));
  return message;
}

}  // namespace tovi::shell
