// The notification plugin on Linux: freedesktop notifications over the session bus (GDBus).
#pragma once

#include <memory>

#include "shell/notification.h"

namespace tovi::shell::gtk {

std::shared_ptr<NotificationPlugin> make_notification_plugin();

}  // namespace tovi::shell::gtk
