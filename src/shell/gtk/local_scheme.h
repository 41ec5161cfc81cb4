// The application's local origin (permissions::kLocalOrigin): serves the context's asset table;
// every other path is not found.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

namespace tovi::shell::gtk {

class GtkApp;

void register_local_scheme(WebKitWebContext* context, GtkApp& app);
// An AppPath resolved against the local origin; an absolute URL stands for itself.
std::string resolve_app_path(std::string_view path);

}  // namespace tovi::shell::gtk
