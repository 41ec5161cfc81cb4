// Writes the application's icon as PNG files in the hicolor theme's layout, for installation:
// <folder>/hicolor/<size>x<size>/apps/<name>.png for each size given. GdkPixbuf encodes the PNGs;
// the toolkit brings it anyway.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib/gstdio.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "draw_icon.h"

namespace {

bool write_png(const std::string& folder, const std::string& name, int size) {
  const std::string directory = folder + "/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
  if (g_mkdir_with_parents(directory.c_str(), 0755) != 0) {
    std::perror(directory.c_str());
    return false;
  }
  std::vector<unsigned char> rgba = tovi::icons::draw(size);
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_data(rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, size, size, size * 4, nullptr, nullptr);
  const std::string path = directory + "/" + name + ".png";
  const std::string temporary = path + ".tmp";
  GError* error = nullptr;
  bool written = gdk_pixbuf_save(pixbuf, temporary.c_str(), "png", &error, nullptr);
  g_object_unref(pixbuf);
  if (written && std::rename(temporary.c_str(), path.c_str()) != 0) written = false;
  if (!written) {
    std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), error ? error->message : "rename failed");
    if (error) g_error_free(error);
    std::remove(temporary.c_str());
  }
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <folder> <icon name> <size>...\n", argv[0]);
    return 2;
  }
  for (int i = 3; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size <= 0 || !write_png(argv[1], argv[2], size)) return 1;
  }
  return 0;
}
