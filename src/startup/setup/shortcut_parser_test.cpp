/*
 * Table-driven tests of parse_shortcut. They check accepted texts against their expected modifier
 * bits and W3C key code, rejected texts against their exact error message, and that the resulting
 * ids match only for the same modifiers and key.
 */
#include "startup/setup/shortcut_parser.h"

#include <gtest/gtest.h>

namespace tovi::startup {
namespace {

namespace mod = shell::shortcut_modifier;

struct Parsed {
  const char* text;
  std::uint32_t modifiers;
  const char* key;
};

class ValidShortcut : public ::testing::TestWithParam<Parsed> {};

TEST_P(ValidShortcut, Parses) {
  const auto& c = GetParam();
  auto parsed = parse_shortcut(c.text);
  ASSERT_TRUE(parsed.ok()) << c.text << ": " << parsed.error();
  EXPECT_EQ(*parsed, shell::Shortcut::make(c.modifiers, c.key)) << c.text;
}

// The cases cover mixed case, every alias family, blanks around tokens, a repeated modifier,
// symbol keys and a bare key with no modifier.
INSTANTIATE_TEST_SUITE_P(
    Table, ValidShortcut,
    ::testing::Values(Parsed{"Ctrl+Shift+K", mod::kControl | mod::kShift, "KeyK"},
                      Parsed{"control+alt+delete", mod::kControl | mod::kAlt, "Delete"},
                      Parsed{"CmdOrCtrl+F5", mod::kControl, "F5"},
                      Parsed{"commandorcontrol+Digit1", mod::kControl, "Digit1"},
                      Parsed{"Super+Space", mod::kSuper, "Space"}, Parsed{"Cmd+1", mod::kSuper, "Digit1"},
                      Parsed{"Option+Up", mod::kAlt, "ArrowUp"}, Parsed{"Alt+ArrowUp", mod::kAlt, "ArrowUp"},
                      Parsed{" alt + shift + esc ", mod::kAlt | mod::kShift, "Escape"},
                      Parsed{"Shift+Num0", mod::kShift, "Numpad0"}, Parsed{"Ctrl+;", mod::kControl, "Semicolon"},
                      Parsed{"Ctrl+/", mod::kControl, "Slash"}, Parsed{"Ctrl+Ctrl+A", mod::kControl, "KeyA"},
                      Parsed{"F12", 0, "F12"}, Parsed{"keyz", 0, "KeyZ"}));

struct Invalid {
  const char* text;
  const char* error;
};

class InvalidShortcut : public ::testing::TestWithParam<Invalid> {};

TEST_P(InvalidShortcut, FailsWithItsReason) {
  const auto& c = GetParam();
  auto parsed = parse_shortcut(c.text);
  ASSERT_FALSE(parsed.ok()) << c.text;
  EXPECT_EQ(parsed.error(), c.error) << c.text;
}

// Each entry pins the first rule that rejects the text, since parsing stops at the first bad
// token.
INSTANTIATE_TEST_SUITE_P(Table, InvalidShortcut,
                         ::testing::Values(Invalid{"   ", "the shortcut names no key"},
                                           Invalid{" K", "unknown key ` K`"},  // one token is not trimmed
                                           Invalid{"Ctrl+Shift", "the shortcut names no key"},
                                           Invalid{"Ctrl++", "the shortcut has an empty part"},
                                           Invalid{"Ctrl+ +K", "the shortcut has an empty part"},
                                           Invalid{"K+Ctrl", "nothing may follow the key `K`"},
                                           Invalid{"Ctrl+A+B", "nothing may follow the key `A`"},
                                           Invalid{"Ctrl+Hyper", "unknown key `Hyper`"},
                                           Invalid{"Ctrl+F25", "unknown key `F25`"}));

// "ctrl+k" and "Control + K" normalise to the same Control bit and "KeyK", so their ids match; a
// changed modifier set or key changes the id.
TEST(ShortcutIdentity, EqualCombinationsAreEqualAndOthersDiffer) {
  EXPECT_EQ(parse_shortcut("ctrl+k")->id, parse_shortcut("Control + K")->id);
  EXPECT_NE(parse_shortcut("Ctrl+K")->id, parse_shortcut("Ctrl+Shift+K")->id);
  EXPECT_NE(parse_shortcut("Ctrl+K")->id, parse_shortcut("Ctrl+L")->id);
}

}  // namespace
}  // namespace tovi::startup
