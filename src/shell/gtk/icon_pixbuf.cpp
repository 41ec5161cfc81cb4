/*
 * Turns an Image into a GdkPixbuf for the toolkit. Raw RGBA pixels are wrapped as they stand. PNG
 * bytes are first checked to end as a whole file, then decoded through a PNG-only loader, then
 * checked against the image's stated width and height. Each failure comes back as a Result with a
 * message instead of a pixbuf.
 */
#include "shell/gtk/icon_pixbuf.h"

#include <algorithm>
#include <string_view>

namespace tovi::shell::gtk {
namespace {

// A whole PNG file ends with its IEND chunk (empty, with its fixed checksum).
bool ends_whole(std::span<const std::uint8_t> png) {
  constexpr std::string_view kEnd("\0\0\0\0IEND\xae\x42\x60\x82", 12);
  // Only the last twelve bytes are compared, so any input shorter than that counts as cut off.
  return png.size() >= kEnd.size() &&
         std::equal(kEnd.begin(), kEnd.end(), png.end() - kEnd.size(),
                    [](char expected, std::uint8_t byte) { return static_cast<std::uint8_t>(expected) == byte; });
}

Result<GObjectPtr<GdkPixbuf>> decode_png(const Image& icon) {
  // The loader takes a cut-off image for a whole one, its missing rows left blank.
  if (!ends_whole(icon.png())) return unexpected(std::string("the icon's PNG image is cut off"));
  const GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
  if (!loader) return unexpected(std::string("no PNG decoder"));
  GErrorOut error;
  // Close is what finishes decoding and reports bad data; the && skips it when the write already
  // failed, which the next line makes up for.
  const bool decoded = gdk_pixbuf_loader_write(loader.get(), icon.png().data(), icon.png().size(), error.out()) &&
                       gdk_pixbuf_loader_close(loader.get(), error.out());
  // Passing nullptr here keeps the first failure's message in error for the message below.
  if (!decoded) (void)gdk_pixbuf_loader_close(loader.get(), nullptr);  // a loader must be closed before it goes
  // The loader owns the pixbuf it hands out and is released when this function returns, so a
  // reference of our own is taken.
  auto pixbuf = decoded ? ref_object(gdk_pixbuf_loader_get_pixbuf(loader.get())) : nullptr;
  if (!pixbuf) return unexpected("the icon is not a readable PNG image: " + message_or(error, "no image"));
  if (gdk_pixbuf_get_width(pixbuf.get()) != static_cast<int>(icon.width()) ||
      gdk_pixbuf_get_height(pixbuf.get()) != static_cast<int>(icon.height())) {
    return unexpected(std::string("the icon's PNG image is not of its stated size"));
  }
  return pixbuf;
}

}  // namespace

Result<GObjectPtr<GdkPixbuf>> icon_pixbuf(const Image& icon) {
  if (!icon.valid()) return unexpected(std::string("the icon is not an RGBA image of its size"));
  if (icon.is_png()) return decode_png(icon);
  // The pixels are taken as rows of width * 4 bytes with no padding: a 16x16 icon gives rowstride
  // 64 and 1024 bytes, the length valid() is checked against above.
  const GBytesPtr bytes(g_bytes_new(icon.rgba().data(), icon.rgba().size()));
  const int width = static_cast<int>(icon.width());
  const int height = static_cast<int>(icon.height());
  // TRUE means the pixels carry alpha, at 8 bits per sample; the pixbuf takes its own reference to
  // bytes, so bytes may go at the end of this scope.
  return GObjectPtr<GdkPixbuf>(
      gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, width, height, width * 4));
}

}  // namespace tovi::shell::gtk
