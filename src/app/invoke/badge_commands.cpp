/*
 * Keeps the badge count in a process-wide atomic counter and turns each command into text for the
 * main window's badge. The set, label and clear commands overwrite the counter (a label resets it
 * to 0), while increment reads it, advances it and stores it. Every path ends in apply_badge_text,
 * which parses the text back into a number for set_badge_count.
 */
#include "app/invoke/badge_commands.h"

#include <atomic>
#include <charconv>
#include <limits>
#include <string_view>

#include "shell/app.h"
#include "util/utf8.h"

namespace tovi::app {

namespace {

// Counted in decoded characters, not bytes, as the error text says.
constexpr std::size_t kMaxLabelCharacters = 16;

// Written only by the badge commands, which all run on the main thread, so the read-then-store of
// the increment is never interleaved with another change.
std::atomic<std::int64_t> g_badge_count{0};

bool in_badge_range(std::int64_t count) { return count >= 1 && count <= kMaxBadgeCount; }

// An optional single sign, then ASCII digits only, within the signed 64-bit range.
std::optional<std::int64_t> parse_badge_number(std::string_view text) {
  // e.g. "+42" gives 42, "-7" gives -7, and "", "+", " 5" or "4a" give nullopt.
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // Parse with the sign in place so that the most negative value still fits.
  std::string signed_text = negative ? "-" + std::string(digits) : std::string(digits);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(signed_text.data(), signed_text.data() + signed_text.size(), value);
  // A value past the 64-bit range, such as "9223372036854775808", makes from_chars report an
  // error, so the result is nullopt.
  if (error != std::errc() || end != signed_text.data() + signed_text.size()) return std::nullopt;
  return value;
}

// A byte that does not decode counts as one character and advances one byte, so the loop always
// moves forward.
std::size_t count_characters(std::string_view text) {
  std::size_t count = 0;
  while (!text.empty()) {
    const auto point = util::decode_utf8(text);
    text.remove_prefix(point ? point->length : 1);
    ++count;
  }
  return count;
}

}  // namespace

std::int64_t badge_count() { return g_badge_count.load(); }

Status<> apply_badge_text(shell::App& app, const std::optional<std::string>& text) {
  const auto main_window = app.get_window("tovi");
  if (!main_window) return unexpected(std::string("Main window not found"));
  // A label is parsed the same way, so "7" shows 7 while "new" gives nullopt.
  const auto count = text ? parse_badge_number(*text) : std::nullopt;
  if (auto set = main_window->set_badge_count(count); !set.ok()) {
    return unexpected("Failed to set badge count: " + set.error());
  }
  return Ok{};
}

Status<> apply_badge_count(shell::App& app, std::optional<std::int64_t> count) {
  // Out-of-range counts such as 0 or 100000 remove the badge; they are not clamped.
  if (count && in_badge_range(*count)) return apply_badge_text(app, std::to_string(*count));
  return apply_badge_text(app, std::nullopt);
}

Status<> increment_dock_badge(shell::App& app) {
  // Saturating step, then clamp: 0 becomes 1, and 99999 stays 99999.
  const std::int64_t current = g_badge_count.load();
  std::int64_t next = current == std::numeric_limits<std::int64_t>::max() ? current : current + 1;
  if (next < 1) next = 1;
  if (next > kMaxBadgeCount) next = kMaxBadgeCount;
  g_badge_count.exchange(next);
  return apply_badge_count(app, next);
}

Status<> set_dock_badge(shell::App& app, std::optional<std::int64_t> count) {
  // An invalid count such as -3 stores 0, so the next increment shows 1.
  const bool valid = count && in_badge_range(*count);
  g_badge_count.store(valid ? *count : 0);
  return apply_badge_count(app, valid ? count : std::nullopt);
}

Status<> set_dock_badge_label(shell::App& app, const std::optional<std::string>& label) {
  // The counter is reset first, even when the label is then refused for its length.
  g_badge_count.store(0);
  if (!label) return apply_badge_text(app, std::nullopt);
  const std::string_view trimmed = util::trim_unicode_white_space(*label);
  // A label of only white space removes the badge, just as no label does.
  if (trimmed.empty()) return apply_badge_text(app, std::nullopt);
  if (count_characters(trimmed) > kMaxLabelCharacters) {
    return unexpected(std::string("Badge label must be 16 characters or fewer"));
  }
  return apply_badge_text(app, std::string(trimmed));
}

Status<> clear_dock_badge(shell::App& app) {
  g_badge_count.store(0);
  return apply_badge_count(app, std::nullopt);
}

}  // namespace tovi::app
