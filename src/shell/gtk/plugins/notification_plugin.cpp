#include "shell/gtk/plugins/notification_plugin.h"

#include <libnotify/notify.h>

#include <map>
#include <string>
#include <type_traits>

#include "shell/app.h"
#include "shell/desktop/notification_text.h"
#include "shell/gtk/glib_ownership.h"
#include "shell/gtk/gtk_app.h"

namespace tovi::shell::gtk {
namespace {

// The body as the server will show it as written: escaped where the server reads markup.
std::string body_as_text(const std::string& body) {
  GList* capabilities = notify_get_server_caps();
  bool markup = false;
  for (GList* item = capabilities; item; item = item->next) {
    markup = markup || desktop::kBodyMarkupCapability == static_cast<const char*>(item->data);
  }
  g_list_free_full(capabilities, g_free);
  return markup ? desktop::escape_notification_markup(body) : body;
}

// Everything below runs on the main thread: libnotify reports "closed" there.
class LibnotifyPlugin : public NotificationPlugin {
 public:
  Status<> on_build(App& app) override {
    app_ = dynamic_cast<GtkApp*>(&app);
    app_name_ = app_ ? app_->context().settings.product_name : std::string();
    if (app_name_.empty()) app_name_ = app.identifier();
    return Ok{};
  }

  Result<NotificationId> show(const NotificationContent& content) override {
    return on_main([&]() -> Result<NotificationId> {
      // Connecting is put off to the first notification, so start-up never waits on the bus.
      if (!notify_is_initted() && !notify_init(app_name_.c_str())) {
        return unexpected(std::string("the notification library cannot start"));
      }
      GObjectPtr<NotifyNotification> shown(notify_notification_new(
          content.title.c_str(), body_as_text(content.body).c_str(), content.icon.empty() ? nullptr : content.icon.c_str()));
      GErrorOut error;
      if (!notify_notification_show(shown.get(), error.out())) {
        return unexpected(message_or(error, "the notification server did not answer"));
      }
      const NotificationId id = ++last_id_;
      ScopedSignal closed(shown.get(), "closed", G_CALLBACK(on_closed), this);
      shown_.emplace(id, Shown{std::move(shown), std::move(closed)});
      return id;
    });
  }

  Status<> close(NotificationId id) override {
    return on_main([&]() -> Status<> {
      auto found = shown_.find(id);
      if (found == shown_.end()) return Ok{};
      GErrorOut error;
      if (!notify_notification_close(found->second.notification.get(), error.out())) {
        return unexpected(message_or(error, "the notification could not be closed"));
      }
      return Ok{};
    });
  }

 private:
  // A notification on screen, held until the server says it closed.
  struct Shown {
    GObjectPtr<NotifyNotification> notification;
    ScopedSignal closed;  // ends before the reference goes
  };

  template <class F>
  std::invoke_result_t<F> on_main(F&& job) {
    return app_ ? app_->glib_executor().call_on_main(std::forward<F>(job)) : job();
  }

  static void on_closed(NotifyNotification* closed, gpointer self) {
    auto& shown = static_cast<LibnotifyPlugin*>(self)->shown_;
    std::erase_if(shown, [closed](const auto& entry) { return entry.second.notification.get() == closed; });
  }

  GtkApp* app_ = nullptr;
  std::string app_name_;
  NotificationId last_id_ = 0;
  std::map<NotificationId, Shown> shown_;
};

}  // namespace

std::shared_ptr<NotificationPlugin> make_notification_plugin() { return std::make_shared<LibnotifyPlugin>(); }

}  // namespace tovi::shell::gtk
