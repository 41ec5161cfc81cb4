// Desktop notifications as the application's commands see them. The notification plugin
// (registered under the name "notification") implements this next to its Plugin side, so a
// command finds it through App::plugin.
#pragma once

#include <memory>
#include <string>

#include "base/result.h"
#include "shell/app.h"

namespace tovi::shell {

struct Notification {
  std::string title;
  std::string body;
  // An icon reference as the page gave it (a name, a path or an address); may be empty.
  std::string icon;
};

class Notifier {
 public:
  virtual ~Notifier() = default;
  // Shows the notification; the error carries the notification library's own text.
  virtual Status<> show(const Notification& notification) = 0;
};

inline constexpr std::string_view kNotificationPluginName = "notification";

// The registered notification plugin as a Notifier; nullptr when none is registered or it cannot show.
inline std::shared_ptr<Notifier> find_notifier(const App& app) {
  return std::dynamic_pointer_cast<Notifier>(app.plugin(kNotificationPluginName));
}

}  // namespace tovi::shell
