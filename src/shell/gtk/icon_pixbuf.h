// An icon as the toolkit takes it: a GdkPixbuf of its pixels, decoded here when the icon is held
// as PNG bytes, so that decoded pixels exist only while the toolkit keeps them.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string>

#include "base/result.h"
#include "shell/gtk/glib_ownership.h"
#include "shell/image.h"

namespace tovi::shell::gtk {

// The pixbuf, or why the icon gives no image of its stated size.
Result<GObjectPtr<GdkPixbuf>> icon_pixbuf(const Image& icon);

}  // namespace tovi::shell::gtk
