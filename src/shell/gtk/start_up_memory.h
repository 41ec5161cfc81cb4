// Start-up reads the configuration, decodes icons and loads the toolkit's theme, and frees most of
// what that took; the C library keeps freed memory for reuse rather than returning it. Once the first
// page has loaded and its window has painted, that memory goes back to the system.
#pragma once

namespace tovi::shell::gtk {

// Returns the process's freed heap memory to the system a second from now, on the main loop.
void release_start_up_memory_soon();

}  // namespace tovi::shell::gtk
