// Reading an icon from an image file (PNG, ICO or BMP) into RGBA pixels.
#pragma once

#include <filesystem>

#include "base/result.h"
#include "shell/image.h"

namespace tovi::shell::gtk {

// The decoded image, or why the file could not be read or is not a PNG, ICO or BMP image. A
// relative path is taken from the current directory.
Result<Image> read_image_file(const std::filesystem::path& path);

}  // namespace tovi::shell::gtk
