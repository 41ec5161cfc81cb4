/*
 * Checks that the built-in icons are PNG files that decode through GdkPixbuf to exactly the bytes
 * draw() produces at their declared sizes, and that both built-in documents are present. The
 * decode helper repacks the decoded rows without padding, so its result compares byte for byte
 * with the drawing.
 */
#include "resources/embedded.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <vector>

#include "icons/draw_icon.h"

namespace tovi::resources {
namespace {

// The straight RGBA bytes a PNG decodes to, or nothing when it does not decode.
std::vector<unsigned char> decode(std::string_view png, int& width, int& height) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  const bool decoded = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(),
                                               nullptr) &&
                       gdk_pixbuf_loader_close(loader, nullptr);
  std::vector<unsigned char> rgba;
  GdkPixbuf* pixbuf = decoded ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  // Only a 4-channel image with alpha is taken; anything else leaves the vector empty, which the
  // test reports as not an RGBA PNG.
  if (pixbuf && gdk_pixbuf_get_has_alpha(pixbuf) && gdk_pixbuf_get_n_channels(pixbuf) == 4) {
    width = gdk_pixbuf_get_width(pixbuf);
    height = gdk_pixbuf_get_height(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    // Rows can be padded past width * 4 bytes; copying each row only up to width * 4 drops that
    // padding.
    for (int y = 0; y < height; ++y) rgba.insert(rgba.end(), pixels + y * stride, pixels + y * stride + width * 4);
  }
  // When the write fails the && skips gdk_pixbuf_loader_close, so the loader is closed here before
  // it is released; the result of this close is not needed.
  if (!decoded) (void)gdk_pixbuf_loader_close(loader, nullptr);
  g_object_unref(loader);
  return rgba;
}

// Lossless: each icon decodes to exactly what was drawn, straight alpha and all.
TEST(Icons, ArePngImagesOfTheDrawnIconAtTheirSizes) {
  struct Case {
    PngImage image;
    int size;
  } cases[] = {{window_icon(), 256}, {tray_icon(), 512}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.image.width, static_cast<std::size_t>(c.size));
    EXPECT_EQ(c.image.height, static_cast<std::size_t>(c.size));
    EXPECT_LT(c.image.png.size(), 64u * 1024) << "the icons are built in compressed";
    int width = 0;
    int height = 0;
    const std::vector<unsigned char> rgba = decode(c.image.png, width, height);
    ASSERT_FALSE(rgba.empty()) << "the " << c.size << " icon is not an RGBA PNG image";
    EXPECT_EQ(width, c.size);
    EXPECT_EQ(height, c.size);
    EXPECT_TRUE(rgba == icons::draw(c.size)) << "the " << c.size << " icon differs from the drawing";
  }
}

TEST(Documents, AreBuiltIn) {
  EXPECT_EQ(tovi_json().substr(0, 1), "{");
  EXPECT_NE(shell_settings_json().find("\"identifier\""), std::string_view::npos);
}

}  // namespace
}  // namespace tovi::resources
