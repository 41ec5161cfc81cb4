#include "resources/embedded.h"

#include <gtest/gtest.h>

namespace tovi::resources {
namespace {

unsigned char alpha_at(const RgbaImage& image, std::size_t x, std::size_t y) {
  return static_cast<unsigned char>(image.rgba[(y * image.width + x) * 4 + 3]);
}

TEST(Icons, AreRgbaOfTheirSizesWithTransparentCorners) {
  struct Case {
    RgbaImage image;
    std::size_t size;
  } cases[] = {{window_icon(), 256}, {tray_icon(), 512}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.image.width, c.size);
    EXPECT_EQ(c.image.height, c.size);
    ASSERT_EQ(c.image.rgba.size(), c.size * c.size * 4);
    EXPECT_EQ(alpha_at(c.image, 0, 0), 0);
    EXPECT_EQ(alpha_at(c.image, c.size - 1, c.size - 1), 0);
    EXPECT_EQ(alpha_at(c.image, c.size / 2, c.size / 4), 255);
  }
}

TEST(Documents, AreBuiltIn) {
  EXPECT_EQ(tovi_json().substr(0, 1), "{");
  EXPECT_NE(shell_settings_json().find("\"identifier\""), std::string_view::npos);
}

}  // namespace
}  // namespace tovi::resources
