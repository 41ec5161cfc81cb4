// Documents and icons built into the executable.
#pragma once

#include <cstddef>
#include <string_view>

namespace tovi::resources {

// The application configuration document ("tovi.json"; the build may choose another one).
std::string_view tovi_json();
// The desktop shell's settings document.
std::string_view shell_settings_json();

// An icon as straight RGBA bytes, 4 per pixel, rows top to bottom.
struct RgbaImage {
  std::string_view rgba;
  std::size_t width = 0;
  std::size_t height = 0;
};

RgbaImage window_icon();  // 256 x 256
RgbaImage tray_icon();    // 512 x 512

}  // namespace tovi::resources
