// The notification plugin: desktop notifications through the platform's notification service.
// The application reaches it as App::plugin(NotificationPlugin::kName).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "shell/plugin.h"

namespace tovi::shell {

// Each text goes to the service unchanged, empty texts included. `icon` is an icon name, a file
// path or a file: address, as the service understands it.
struct NotificationContent {
  std::string title;
  std::string body;
  std::string icon;
};

// Names a shown notification for close().
using NotificationId = std::uint64_t;

class NotificationPlugin : public Plugin {
 public:
  static constexpr std::string_view kName = "notification";
  std::string_view name() const override { return kName; }

  // Called once, when the service has taken the notification (its id) or has failed to (the
  // error text, also when it does not answer in time).
  using Shown = std::function<void(Result<NotificationId>)>;

  // Asks the service to show the notification and returns without waiting for it; `shown` hears how
  // it went.
  virtual void show(const NotificationContent& content, Shown shown) = 0;
  // Withdraws a shown notification; an id that is unknown or already closed is no error.
  virtual Status<> close(NotificationId id) = 0;
};

}  // namespace tovi::shell
