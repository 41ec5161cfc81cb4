// An RGBA image (8-bit red, green, blue, alpha, four bytes a pixel, rows top to bottom), held as
// its pixels or as the bytes of a PNG file that decode to them. Compiled-in icons are PNG bytes
// borrowed in place, decoded only where a backend hands them to the toolkit; decoded files own
// their pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tovi::shell {

class Image {
 public:
  Image() = default;

  // The caller keeps `rgba` alive for as long as any copy of the image (executable data).
  static Image borrowed(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba) {
    Image image(width, height);
    image.pixels_ = rgba;
    return image;
  }

  // PNG bytes that decode to `width` x `height` pixels, borrowed like `borrowed`.
  static Image png(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> encoded) {
    Image image(width, height);
    image.png_ = encoded;
    return image;
  }

  static Image owned(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> rgba) {
    Image image(width, height);
    image.storage_ = std::make_shared<const std::vector<std::uint8_t>>(std::move(rgba));
    image.pixels_ = *image.storage_;
    return image;
  }

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  // The pixels; empty for an image held as PNG bytes.
  std::span<const std::uint8_t> rgba() const { return pixels_; }
  // The PNG bytes; empty for an image held as pixels.
  std::span<const std::uint8_t> png() const { return png_; }
  bool is_png() const { return !png_.empty(); }
  // Whether the pixels fill the size (PNG bytes are checked where they are decoded).
  bool valid() const {
    if (width_ == 0 || height_ == 0) return false;
    return is_png() || pixels_.size() == std::size_t{width_} * height_ * 4;
  }

 private:
  Image(std::uint32_t width, std::uint32_t height) : width_(width), height_(height) {}

  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::shared_ptr<const std::vector<std::uint8_t>> storage_;
  std::span<const std::uint8_t> pixels_;
  std::span<const std::uint8_t> png_;
};

}  // namespace tovi::shell
