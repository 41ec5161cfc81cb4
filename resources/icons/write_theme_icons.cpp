// Writes the application's icon as PNG files in the hicolor theme's layout, for installation:
// <folder>/hicolor/<size>x<size>/apps/<name>.png for each size given.
#include <glib/gstdio.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "encode_icon.h"

namespace {

// Creates <folder>/hicolor/<size>x<size>/apps, encodes the icon at that size and writes it to
// <name>.png.tmp, then renames that over <name>.png, so a failed write removes the temporary file
// and leaves any earlier icon in place; prints the reason on stderr and returns false on failure.
bool write_png(const std::string& folder, const std::string& name, int size) {
  const std::string directory = folder + "/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
  if (g_mkdir_with_parents(directory.c_str(), 0755) != 0) {
    std::perror(directory.c_str());
    return false;
  }
  const std::string path = directory + "/" + name + ".png";
  std::string error;
  const std::string png = tovi::icons::encode_png(size, error);
  if (png.empty()) {
    std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  const std::string temporary = path + ".tmp";
  std::FILE* out = std::fopen(temporary.c_str(), "wb");
  bool written = out && std::fwrite(png.data(), 1, png.size(), out) == png.size();
  // The file is closed even after a short write, and a failing close also counts as not written.
  if (out && std::fclose(out) != 0) written = false;
  if (written && std::rename(temporary.c_str(), path.c_str()) != 0) written = false;
  if (!written) {
    std::perror(path.c_str());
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
    // atoi gives 0 for text that is not a number, so such a size ends the run with status 1, like
    // a failed write; sizes before it stay written.
    const int size = std::atoi(argv[i]);
    if (size <= 0 || !write_png(argv[1], argv[2], size)) return 1;
  }
  return 0;
}
