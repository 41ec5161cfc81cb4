// The one text a page's call travels in from the bridge's isolated world to the native side, and
// the limits that keep a page from stalling the UI with huge calls. Lengths count UTF-16 code
// units, as JavaScript's `length` does, so that the isolated world and the native side refuse
// exactly the same calls and the native side can check a message before converting it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.h"

namespace tovi::shell {

// The longest command key is far shorter; no granted key comes near this.
inline constexpr std::size_t kMaxCommandName = 256;
// The JSON text of a call's arguments. Commands take addresses, names and short texts.
inline constexpr std::size_t kMaxArguments = 4 * 1024 * 1024;
// The page's address, as long as the longest address Chromium will load.
inline constexpr std::size_t kMaxAddress = 2 * 1024 * 1024;
// The frame flag, the address, the command and the arguments with their two line breaks.
inline constexpr std::size_t kMaxInvokeMessage = 1 + kMaxAddress + 1 + kMaxCommandName + 1 + kMaxArguments;
// How much of an over-long name a refusal repeats.
inline constexpr std::size_t kRefusedNameShown = 40;

// "1" for the main frame (else "0"), the frame's address, "\n", the command, "\n", the JSON text
// of the arguments. The isolated world writes the flag and the address; the page only the rest,
// and no address holds a line break, so the page cannot shift them.
struct InvokeMessage {
  bool main_frame = false;
  std::string_view address;
  std::string_view command;
  std::string_view args;  // "{}" when the page sent none
};

// Splits a message and checks each part against its limit; the error is the page's refusal text.
Result<InvokeMessage> read_invoke_message(std::string_view text);

// Refusal texts, the same as the isolated world's.
std::string message_too_long_error();
std::string name_too_long_error(std::string_view name);
std::string arguments_too_long_error(std::string_view command);
std::string address_too_long_error(std::string_view command);
inline constexpr std::string_view kMalformedInvokeMessage = "malformed invoke message";

// The number of UTF-16 code units that UTF-8 `text` takes.
std::size_t utf16_length(std::string_view text);

}  // namespace tovi::shell
