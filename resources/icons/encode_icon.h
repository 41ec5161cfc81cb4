// The application's icon drawn at a size and encoded as a PNG file's bytes, for the host tools.
// GdkPixbuf does the encoding: the toolkit brings it anyway.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string>
#include <vector>

#include "draw_icon.h"

namespace tovi::icons {

// The PNG bytes, or an empty string with the reason in `error`. Compressed as far as PNG goes:
// the bytes are built into the executable.
inline std::string encode_png(int size, std::string& error) {
  std::vector<unsigned char> rgba = draw(size);
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_data(rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, size, size, size * 4, nullptr, nullptr);
  gchar* buffer = nullptr;
  gsize length = 0;
  GError* failure = nullptr;
  const bool encoded =
      gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &length, "png", &failure, "compression", "9", nullptr);
  g_object_unref(pixbuf);
  std::string png;
  if (encoded) {
    png.assign(buffer, length);
  } else {
    error = failure ? failure->message : "cannot encode the icon";
  }
  g_free(buffer);
  if (failure) g_error_free(failure);
  return png;
}

}  // namespace tovi::icons
