// gdk-pixbuf does the decoding: it is the desktop's own image library, already loaded with GTK,
// and reads the three formats (ICO with its PNG and BMP entries included).
#include "shell/gtk/image_file/image_file.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>
#include <string>
#include <vector>

#include "shell/gtk/glib_ownership.h"

namespace tovi::shell::gtk {
namespace {

bool is_accepted_format(const std::filesystem::path& path) {
  GdkPixbufFormat* format = gdk_pixbuf_get_file_info(path.c_str(), nullptr, nullptr);
  if (format == nullptr) return false;
  const GCharsPtr name(gdk_pixbuf_format_get_name(format));
  const std::string text = name ? name.get() : "";
  return text == "png" || text == "ico" || text == "bmp";
}

}  // namespace

Result<Image> read_image_file(const std::filesystem::path& path) {
  if (!is_accepted_format(path)) return unexpected(path.string() + ": not a PNG, ICO or BMP image");

  GErrorOut error;
  const GObjectPtr<GdkPixbuf> decoded(gdk_pixbuf_new_from_file(path.c_str(), error.out()));
  if (!decoded) return unexpected(path.string() + ": " + message_or(error, "cannot decode the image"));
  // Four 8-bit channels whatever the file held.
  const GObjectPtr<GdkPixbuf> rgba(gdk_pixbuf_add_alpha(decoded.get(), FALSE, 0, 0, 0));
  if (!rgba || gdk_pixbuf_get_bits_per_sample(rgba.get()) != 8 || gdk_pixbuf_get_n_channels(rgba.get()) != 4) {
    return unexpected(path.string() + ": unsupported pixel format");
  }

  const int width = gdk_pixbuf_get_width(rgba.get());
  const int height = gdk_pixbuf_get_height(rgba.get());
  const int stride = gdk_pixbuf_get_rowstride(rgba.get());
  const guint8* pixels = gdk_pixbuf_read_pixels(rgba.get());
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> out(row * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    std::memcpy(out.data() + row * static_cast<std::size_t>(y), pixels + static_cast<std::ptrdiff_t>(stride) * y, row);
  }
  return Image::owned(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), std::move(out));
}

}  // namespace tovi::shell::gtk
