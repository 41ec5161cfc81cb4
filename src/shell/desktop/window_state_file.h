// The window-state record kept in ".window-state.json": per window label, the properties last
// saved. Plain data and file handling, free of GTK, so it reads and tests on its own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace tovi::shell::desktop {

// A property is absent until a save with its flag has recorded it.
struct WindowStateRecord {
  std::optional<double> width;   // inner size, logical pixels
  std::optional<double> height;
  std::optional<double> x;       // position, logical pixels (the one before maximizing)
  std::optional<double> y;
  std::optional<bool> maximized;
  std::optional<bool> visible;
  std::optional<bool> decorated;
  std::optional<bool> fullscreen;

  bool operator==(const WindowStateRecord&) const = default;
};

// By window label.
using WindowStates = std::map<std::string, WindowStateRecord, std::less<>>;

inline constexpr std::string_view kWindowStateFileName = ".window-state.json";
// Larger files are not ours: the record of a few windows takes a few hundred bytes.
inline constexpr std::uintmax_t kMaxWindowStateFileSize = 1 << 20;

// A part of the document left out because of its own fault: a window's record that is not an
// object, or a value of the wrong type or out of range.
struct IgnoredPart {
  std::string name;    // e.g. `width` of window "tovi-1"
  std::string reason;  // with its line and column
};

// Reads the document. One window's bad record or bad value costs only that record or value: it is
// left out, and noted in `ignored` when given. Text that is not JSON, or a document that is not an
// object, is invalid as a whole. Unknown members are skipped.
Result<WindowStates> parse_window_states(std::string_view text, std::vector<IgnoredPart>* ignored = nullptr);
std::string serialize_window_states(const WindowStates& states);

// A missing file reads as no states. Other failures (unreadable, too large, invalid) give a text
// that names the file. Parts left out are noted in `ignored`, as parse_window_states does.
Result<WindowStates> read_window_state_file(const std::filesystem::path& file,
                                            std::vector<IgnoredPart>* ignored = nullptr);
// Writes a temporary file beside `file`, then renames it over `file`: a failure leaves the old
// file as it was and no temporary behind. Creates the folder when missing.
Status<> write_window_state_file(const std::filesystem::path& file, const WindowStates& states);

}  // namespace tovi::shell::desktop
