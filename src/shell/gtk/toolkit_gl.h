// Views that do not composite have no use for the toolkit's own GL, and GTK probes GL as it opens
// the display, which loads a GL driver into this process (without a GPU, Mesa's software driver and
// LLVM with it: about 1 MiB that stays). Where compositing is off and the user has not chosen for
// GTK (GDK_GL), GTK is told not to use GL.
#pragma once

#include <optional>
#include <string>

#include "shell/desktop/rendering_choice.h"

namespace tovi::shell::gtk {

// Whether GTK should be told not to use GL, given the choice and the user's GDK_GL.
bool toolkit_gl_unwanted(const desktop::RenderingChoice& choice, const std::optional<std::string>& user_gdk_gl);

// Applies that to this process; call before the display is opened. The engine then warns that GTK
// could not give it GL, which says no more than the rendering line: that one warning is dropped.
void keep_toolkit_gl_off_without_compositing();

}  // namespace tovi::shell::gtk
