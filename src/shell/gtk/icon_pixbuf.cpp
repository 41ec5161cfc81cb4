#include "shell/gtk/icon_pixbuf.h"

#include <algorithm>
#include <string_view>

namespace tovi::shell::gtk {
namespace {

// A whole PNG file ends with its IEND chunk (empty, with its fixed checksum).
bool ends_whole(std::span<const std::uint8_t> png) {
  constexpr std::string_view kEnd("\0\0\0\0IEND\xae\x42\x60\x82", 12);
  return png.size() >= kEnd.size() &&
         std::equal(kEnd.begin(), kEnd.end(), png.end() - kEnd.size(),
                    [](char expected, std::uint8_t byte) { return static_cast<std::uint8_t>(expected) == byte; });
}

Result<GdkPixbuf*> decode_png(const Image& icon) {
  // The loader takes a cut-off image for a whole one, its missing rows left blank.
  if (!ends_whole(icon.png())) return unexpected(std::string("the icon's PNG image is cut off"));
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return unexpected(std::string("no PNG decoder"));
  GError* error = nullptr;
  const bool decoded = gdk_pixbuf_loader_write(loader, icon.png().data(), icon.png().size(), &error) &&
                       gdk_pixbuf_loader_close(loader, &error);
  GdkPixbuf* pixbuf = decoded ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (pixbuf) g_object_ref(pixbuf);
  if (!decoded) (void)gdk_pixbuf_loader_close(loader, nullptr);  // a loader must be closed before it goes
  g_object_unref(loader);
  std::string reason = error ? error->message : "no image";
  if (error) g_error_free(error);
  if (!pixbuf) return unexpected("the icon is not a readable PNG image: " + reason);
  if (gdk_pixbuf_get_width(pixbuf) != static_cast<int>(icon.width()) ||
      gdk_pixbuf_get_height(pixbuf) != static_cast<int>(icon.height())) {
    g_object_unref(pixbuf);
    return unexpected(std::string("the icon's PNG image is not of its stated size"));
  }
  return pixbuf;
}

}  // namespace

Result<GdkPixbuf*> icon_pixbuf(const Image& icon) {
  if (!icon.valid()) return unexpected(std::string("the icon is not an RGBA image of its size"));
  if (icon.is_png()) return decode_png(icon);
  GBytes* bytes = g_bytes_new(icon.rgba().data(), icon.rgba().size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width()),
                                                static_cast<int>(icon.height()), static_cast<int>(icon.width() * 4));
  g_bytes_unref(bytes);
  return pixbuf;
}

}  // namespace tovi::shell::gtk
