// An RGBA image (8-bit red, green, blue, alpha, four bytes a pixel, rows top to bottom).
// Compiled-in icons are borrowed in place; decoded files own their pixels.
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
    Image image;
    image.width_ = width;
    image.height_ = height;
    image.pixels_ = rgba;
    return image;
  }

  static Image owned(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> rgba) {
    Image image;
    image.width_ = width;
    image.height_ = height;
    image.storage_ = std::make_shared<const std::vector<std::uint8_t>>(std::move(rgba));
    image.pixels_ = *image.storage_;
    return image;
  }

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  std::span<const std::uint8_t> rgba() const { return pixels_; }
  bool valid() const {
    return width_ > 0 && height_ > 0 && pixels_.size() == std::size_t{width_} * height_ * 4;
  }

 private:
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::shared_ptr<const std::vector<std::uint8_t>> storage_;
  std::span<const std::uint8_t> pixels_;
};

}  // namespace tovi::shell
