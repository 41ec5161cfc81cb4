// libFuzzer target: any text given to the invoke message reader ends in its parts or a refusal, never
// a crash; the parts put back together give the text, and a refusal stays short.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "shell/invoke_message.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

bool valid_utf8(std::string_view text) {
  while (!text.empty()) {
    const auto sequence = tovi::read_utf8_sequence(text);
    if (!sequence.valid) return false;
    text.remove_prefix(sequence.length);
  }
  return true;
}

void fuzz_message(std::string_view text) {
  auto message = tovi::shell::read_invoke_message(text);
  if (!message.ok()) {
    check(message.error().size() < 2048);
    return;
  }
  check(message->main_frame == (text[0] == '1'));
  check(message->address.find('\n') == std::string_view::npos);
  check(message->command.find('\n') == std::string_view::npos);
  // The engine hands over valid UTF-8 only; other bytes are still bounded.
  check(message->command.size() <= 3 * tovi::shell::kMaxCommandName);
  if (valid_utf8(message->command)) check(tovi::shell::utf16_length(message->command) <= tovi::shell::kMaxCommandName);
  const std::string head = std::string(1, text[0]) + std::string(message->address) + "\n" + std::string(message->command);
  check(text.starts_with(head));
  const std::string_view rest = text.substr(head.size());
  if (rest.size() <= 1) {
    check(rest.empty() || rest == "\n");
    check(message->args == "{}");
  } else {
    check(rest[0] == '\n' && message->args == rest.substr(1));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_message(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
