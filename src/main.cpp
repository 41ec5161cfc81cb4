// Entry of tovi-melowyn: reads the documents built into the executable.
#include <cstdio>
#include <cstdlib>

#include "lib/embedded_documents.h"

int main() {
  auto documents = tovi::lib::read_embedded_documents();
  if (!documents.ok()) {
    // A fatal start-up error: the message, then an abnormal end (never 0, 1 or 101).
    std::fprintf(stderr, "%s\n", documents.error().c_str());
    std::abort();
  }
  return 0;
}
