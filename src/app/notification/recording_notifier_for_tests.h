// A notification plugin for unit tests: records what it is asked to show, or fails with a set text.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shell/notification.h"

namespace tovi::app {

class RecordingNotifier : public shell::NotificationPlugin {
 public:
  void show(const shell::NotificationContent& content, Shown done) override {
    if (fail_with) return done(unexpected(*fail_with));
    shown.push_back(content);
    done(shown.size());
  }
  Status<> close(shell::NotificationId) override { return Ok{}; }

  std::vector<shell::NotificationContent> shown;
  std::optional<std::string> fail_with;
};

}  // namespace tovi::app
