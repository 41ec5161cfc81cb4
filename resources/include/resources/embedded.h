// Documents and icons built into the executable.
#pragma once

#include <cstddef>
#include <string_view>

namespace tovi::resources {

// The application configuration document ("tovi.json"; the build may choose another one).
std::string_view tovi_json();
// The desktop shell's settings document.
std::string_view shell_settings_json();

// An icon as the bytes of a PNG file, with the size it decodes to.
struct PngImage {
  std::string_view png;
  std::size_t width = 0;
  std::size_t height = 0;
};

PngImage window_icon();  // 256 x 256
PngImage tray_icon();    // 512 x 512

}  // namespace tovi::resources
