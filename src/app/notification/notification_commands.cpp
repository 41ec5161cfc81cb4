/*
 * Runs the page's notification commands. Sending checks the identifier, looks up the notification
 * plugin by name, and hands it the title, body and icon. The answer comes from the plugin's
 * callback, which may run later, or at once from this function when the identifier is bad or no
 * plugin is registered. Closing performs only the identifier check.
 */
#include "app/notification/notification_commands.h"

#include "app/notification/notification_id.h"
#include "json/writer.h"
#include "shell/app.h"
#include "shell/notification.h"

namespace tovi::app {

std::string write_notification_outcome(const NotificationOutcome& outcome) {
  std::string out;
  json::Writer writer(out);
  writer.begin_object().key("nativeClick").boolean(outcome.native_click);
  writer.key("suppressed").boolean(outcome.suppressed).end_object();
  return out;
}

void send_notification(const shell::App& app, const NotificationParams& params, NotificationAnswer answer) {
  // The validator's message is passed on without a prefix, so the page sees exactly the rule that
  // was broken.
  if (auto valid = validate_notification_id(params.id); !valid.ok()) return answer(unexpected(std::move(valid).error()));
  const auto notifier =
      std::dynamic_pointer_cast<shell::NotificationPlugin>(app.plugin(shell::NotificationPlugin::kName));
  if (!notifier) {
    return answer(unexpected(std::string("Failed to show notification: no notification service is registered")));
  }
  // The page's identifier only names the notification page-side; the desktop gets none.
  notifier->show(shell::NotificationContent{params.title, params.body, params.icon},
                 [answer = std::move(answer)](Result<shell::NotificationId> shown) {
                   // The plugin's text is prefixed. On success the desktop's notification id is
                   // dropped.
                   if (!shown.ok()) return answer(unexpected("Failed to show notification: " + shown.error()));
                   // A default outcome, so both flags are false.
                   answer(NotificationOutcome{});
                 });
}

Status<> close_notification(std::string_view id) { return validate_notification_id(id); }

}  // namespace tovi::app
