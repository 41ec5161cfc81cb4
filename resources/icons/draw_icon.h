// The application's icon, drawn at any size: a rounded square with a violet-to-teal gradient
// carrying a white "M". Shared by the host tools that embed it and that write it as PNG files.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace tovi::icons {

struct Point {
  double x, y;
};

inline double distance_to_segment(Point p, Point a, Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Signed distance to a square of half-side `half` with corners rounded by `radius`, centred at 0.
inline double distance_to_rounded_square(Point p, double half, double radius) {
  const double qx = std::fabs(p.x) - (half - radius), qy = std::fabs(p.y) - (half - radius);
  const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
  return outside + std::min(std::max(qx, qy), 0.0) - radius;
}

// Coverage of a pixel by a shape given the signed distance (in pixels) of its centre.
inline double coverage(double signed_distance) { return std::clamp(0.5 - signed_distance, 0.0, 1.0); }

// Straight RGBA bytes, 4 per pixel, rows top to bottom.
inline std::vector<unsigned char> draw(int size) {
  const double s = size;
  const Point stroke[] = {{0.30, 0.70}, {0.30, 0.32}, {0.50, 0.56}, {0.70, 0.32}, {0.70, 0.70}};
  const double stroke_half_width = 0.055 * s;
  std::vector<unsigned char> rgba(static_cast<std::size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const Point p{x + 0.5, y + 0.5};
      const double square = coverage(distance_to_rounded_square({p.x - s / 2, p.y - s / 2}, s * 0.47, s * 0.2));
      double to_letter = 1e9;
      for (int i = 0; i + 1 < 5; ++i) {
        to_letter = std::min(to_letter, distance_to_segment(p, {stroke[i].x * s, stroke[i].y * s},
                                                             {stroke[i + 1].x * s, stroke[i + 1].y * s}));
      }
      const double letter = coverage(to_letter - stroke_half_width) * square;
      // Diagonal gradient from violet (top left) to teal (bottom right).
      const double t = (p.x + p.y) / (2 * s);
      const double r = 0x6d + (0x21 - 0x6d) * t, g = 0x4a + (0xb5 - 0x4a) * t, b = 0xff + (0xc9 - 0xff) * t;
      unsigned char* out = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
      out[0] = static_cast<unsigned char>(std::lround(r + (255 - r) * letter));
      out[1] = static_cast<unsigned char>(std::lround(g + (255 - g) * letter));
      out[2] = static_cast<unsigned char>(std::lround(b + (255 - b) * letter));
      out[3] = static_cast<unsigned char>(std::lround(255 * square));
    }
  }
  return rgba;
}

}  // namespace tovi::icons
