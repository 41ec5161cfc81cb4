#include "shell/gtk/start_up_memory.h"

#include <glib.h>
#include <malloc.h>

namespace tovi::shell::gtk {

void release_start_up_memory_soon() {
  // A second leaves room for the first show and paint, which allocate and free again.
  g_timeout_add_seconds(1, [](gpointer) -> gboolean {
    malloc_trim(0);
    return G_SOURCE_REMOVE;
  }, nullptr);
}

}  // namespace tovi::shell::gtk
