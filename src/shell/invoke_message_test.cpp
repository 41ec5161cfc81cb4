/*
 * Checks how read_invoke_message splits the flag, address, command and arguments, and where it
 * refuses a message. Each limit is tested at its exact value and one unit past it, with over-long
 * names given in one-, two- and four-byte UTF-8 characters so that length is counted in UTF-16
 * units. Refusal texts are compared in full against the error builders' wording.
 */
#include "shell/invoke_message.h"

#include <gtest/gtest.h>

namespace tovi::shell {
namespace {

// Builds `piece` repeated `times` times, used for texts megabytes long.
std::string repeat(std::string_view piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

TEST(InvokeMessage, SplitsWhatTheIsolatedWorldSent) {
  struct Case {
    std::string text;
    bool main_frame;
    std::string address, command, args;
  };
  // The last case has an empty address and an empty command. Both are accepted, and the arguments
  // default to "{}".
  const Case cases[] = {
      {"1https://app.example/a?b#c\nplugin:window|close\n{\"a\":1}", true, "https://app.example/a?b#c",
       "plugin:window|close", R"({"a":1})"},
      {"0https://app.example/\necho\n{}", false, "https://app.example/", "echo", "{}"},
      // No arguments at all.
      {"1https://app.example/\necho", true, "https://app.example/", "echo", "{}"},
      {"1https://app.example/\necho\n", true, "https://app.example/", "echo", "{}"},
      // Line breaks after the command's end belong to the arguments.
      {"1about:blank\necho\n{\n}\n", true, "about:blank", "echo", "{\n}\n"},
      {"1\n\n", true, "", "", "{}"},
  };
  for (const auto& c : cases) {
    auto message = read_invoke_message(c.text);
    ASSERT_TRUE(message.ok()) << c.text << ": " << message.error();
    EXPECT_EQ(message->main_frame, c.main_frame) << c.text;
    EXPECT_EQ(message->address, c.address) << c.text;
    EXPECT_EQ(message->command, c.command) << c.text;
    EXPECT_EQ(message->args, c.args) << c.text;
  }
}

TEST(InvokeMessage, RefusesMalformedAndOversizedMessages) {
  const std::string name_at_limit = repeat("n", kMaxCommandName);
  // Limits count UTF-16 units as JavaScript does: two-byte characters are one unit, four-byte ones two.
  const std::string two_byte_name = repeat("\u00e9", kMaxCommandName);
  // 129 emoji are only 129 characters, but at two UTF-16 units each they make 258 units, two past
  // the 256 limit.
  const std::string four_byte_name = repeat("\U0001F600", kMaxCommandName / 2 + 1);
  // Two quotes plus 4194302 x's are exactly kMaxArguments (4194304) units.
  const std::string args_at_limit = "\"" + repeat("x", kMaxArguments - 2) + "\"";
  const std::string address_at_limit = repeat("a", kMaxAddress);
  const std::string refused_name = "Command " + repeat("n", kRefusedNameShown) +
                                   "\u2026 not allowed: its name is longer than 256 characters";
  struct Case {
    std::string text;
    std::string error;  // empty: accepted
  };
  // In the four-byte case the refusal shows 20 emoji, which is 40 units. With 39 n's first, the
  // next emoji would reach 41 units, so the shown part stops after the n's.
  const Case cases[] = {
      {"", "malformed invoke message"},
      {"2https://app.example/\necho\n{}", "malformed invoke message"},
      {"1https://app.example/ echo {}", "malformed invoke message"},
      {"1a\n" + name_at_limit + "\n{}", ""},
      {"1a\n" + two_byte_name + "\n{}", ""},
      {"1a\n" + name_at_limit + "n\n{}", refused_name},
      {"1a\n" + name_at_limit + "n", refused_name},
      // The refusal repeats whole characters only.
      {"1a\n" + four_byte_name + "\n{}",
       "Command " + repeat("\U0001F600", kRefusedNameShown / 2) + "\u2026 not allowed: its name is longer than 256 characters"},
      {"1a\n" + repeat("n", kRefusedNameShown - 1) + four_byte_name + "\n{}",
       "Command " + repeat("n", kRefusedNameShown - 1) + "\u2026 not allowed: its name is longer than 256 characters"},
      {"1a\necho\n" + args_at_limit, ""},
      {"1a\necho\n" + args_at_limit + " ",
       "Command echo not allowed: its arguments are longer than 4194304 characters"},
      {"1" + address_at_limit + "\necho\n{}", ""},
      {"1" + address_at_limit + "a\necho\n{}",
       "Command echo not allowed: the page's address is longer than 2097152 characters"},
  };
  for (const auto& c : cases) {
    auto message = read_invoke_message(c.text);
    // Only the first 60 bytes of a case are printed on failure, since some texts are megabytes
    // long.
    const std::string shown = c.text.substr(0, 60);
    if (c.error.empty()) {
      EXPECT_TRUE(message.ok()) << shown << ": " << message.error();
    } else {
      ASSERT_FALSE(message.ok()) << shown;
      EXPECT_EQ(message.error(), c.error) << shown;
    }
  }
  // 1 + 2097152 + 1 + 256 + 1 + 4194304 = 6291715.
  EXPECT_EQ(message_too_long_error(), "Invoke message not allowed: it is longer than 6291715 characters");
}

// é (two bytes) and € (three bytes) count one unit each, and the four-byte emoji counts two, so
// "a" plus the emoji gives 3.
TEST(InvokeMessage, CountsUtf16Units) {
  EXPECT_EQ(utf16_length(""), 0u);
  EXPECT_EQ(utf16_length("abc"), 3u);
  EXPECT_EQ(utf16_length("\u00e9\u20ac"), 2u);
  EXPECT_EQ(utf16_length("a\U0001F600"), 3u);
}

}  // namespace
}  // namespace tovi::shell
