// A notification plugin for unit tests: records what it is asked to show, or fails with a set text.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shell/notifier.h"
#include "shell/plugin.h"

namespace tovi::app {

class RecordingNotifier : public shell::Plugin, public shell::Notifier {
 public:
  std::string_view name() const override { return shell::kNotificationPluginName; }
  Status<> show(const shell::Notification& notification) override {
    if (fail_with) return unexpected(*fail_with);
    shown.push_back(notification);
    return Ok{};
  }

  std::vector<shell::Notification> shown;
  std::optional<std::string> fail_with;
};

}  // namespace tovi::app
