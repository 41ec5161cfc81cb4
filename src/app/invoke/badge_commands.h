// The launcher badge commands. The badge always belongs to the main window ("tovi"), whichever
// window called; a process-wide counter remembers the count for `increment_dock_badge`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"

namespace tovi::shell {
class App;
}

namespace tovi::app {

inline constexpr std::int64_t kMaxBadgeCount = 99999;

// The counter: 0 when no count is shown, else 1 to 99999.
std::int64_t badge_count();

Status<> increment_dock_badge(shell::App& app);
Status<> set_dock_badge(shell::App& app, std::optional<std::int64_t> count);
Status<> set_dock_badge_label(shell::App& app, const std::optional<std::string>& label);
Status<> clear_dock_badge(shell::App& app);

// Shows `count` when it is within 1 to 99999, else removes the badge.
Status<> apply_badge_count(shell::App& app, std::optional<std::int64_t> count);
// Hands the text, read as a signed 64-bit decimal number, to the main window's badge; no text or
// text that is not such a number removes the badge.
Status<> apply_badge_text(shell::App& app, const std::optional<std::string>& text);

}  // namespace tovi::app
