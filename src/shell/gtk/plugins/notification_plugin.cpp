#include "shell/gtk/plugins/notification_plugin.h"

#include <gio/gio.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/app.h"
#include "shell/desktop/notification_text.h"
#include "shell/gtk/glib_ownership.h"
#include "shell/gtk/gtk_app.h"

namespace tovi::shell::gtk {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// A server that has not answered by then is taken as not answering: the page hears so.
constexpr int kAnswerDeadlineMs = 10000;

bool cancelled(const GErrorOut& error) { return error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED); }

std::string call_error_text(const GErrorOut& error) {
  if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
    return "the notification server did not answer within " + std::to_string(kAnswerDeadlineMs / 1000) + " s";
  }
  return message_or(error, "the notification server did not answer");
}

// Freedesktop notifications over the session bus, without ever waiting for the server: every call
// to it is asynchronous with a deadline, so a server that hangs holds up only its own answers. The
// server's capabilities (whether it reads markup) are asked once, and again when another process
// takes the name. Everything below runs on the main thread, where GDBus answers.
class DbusNotificationPlugin : public NotificationPlugin {
 public:
  DbusNotificationPlugin() : cancellable_(g_cancellable_new()) {}

  ~DbusNotificationPlugin() override {
    if (bus_) {
      for (const guint subscription : {owner_subscription_, closed_subscription_}) {
        if (subscription) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription);
      }
    }
    // The answers still on their way find the calls cancelled and leave this alone.
    g_cancellable_cancel(cancellable_.get());
  }

  Status<> on_build(App& app) override {
    app_ = dynamic_cast<GtkApp*>(&app);
    app_name_ = app_ ? app_->context().settings.product_name : std::string();
    if (app_name_.empty()) app_name_ = app.identifier();
    return Ok{};
  }

  void show(const NotificationContent& content, Shown shown) override {
    on_main([this, content, shown = std::move(shown)]() mutable {
      waiting_.push_back(Waiting{std::move(content), std::move(shown)});
      advance();
    });
  }

  Status<> close(NotificationId id) override {
    on_main([this, id] {
      auto found = shown_.find(id);
      if (found == shown_.end() || !bus_) return;
      g_dbus_connection_call(bus_.get(), kService, kPath, kInterface, "CloseNotification",
                             g_variant_new("(u)", found->second), nullptr, G_DBUS_CALL_FLAGS_NONE, kAnswerDeadlineMs,
                             cancellable_.get(), nullptr, nullptr);
    });
    return Ok{};
  }

 private:
  struct Waiting {
    NotificationContent content;
    Shown shown;
  };
  // A capability question on its way, and which owner of the name it went to.
  struct Asking {
    DbusNotificationPlugin* plugin;
    unsigned owner;
  };
  // One Notify call on its way, with whom to tell.
  struct Sending {
    DbusNotificationPlugin* plugin;
    Shown shown;
  };

  template <class F>
  void on_main(F&& job) {
    if (!app_ || app_->glib_executor().on_main_thread()) return job();
    app_->glib_executor().post_to_main(std::forward<F>(job));
  }

  // Takes the waiting notifications one step on: connect, learn the capabilities, send.
  void advance() {
    if (waiting_.empty()) return;
    if (!bus_) return connect();
    if (!markup_) return ask_capabilities();
    auto ready = std::exchange(waiting_, {});
    for (auto& waiting : ready) send(waiting);
  }

  void fail_waiting(const std::string& text) {
    auto failed = std::exchange(waiting_, {});
    for (auto& waiting : failed) waiting.shown(unexpected(text));
  }

  void connect() {
    if (connecting_) return;
    connecting_ = true;
    g_bus_get(G_BUS_TYPE_SESSION, cancellable_.get(), on_bus, this);
  }

  static void on_bus(GObject*, GAsyncResult* result, gpointer self) {
    GErrorOut error;
    GObjectPtr<GDBusConnection> bus(g_bus_get_finish(result, error.out()));
    if (cancelled(error)) return;
    auto& plugin = *static_cast<DbusNotificationPlugin*>(self);
    plugin.connecting_ = false;
    if (!bus) return plugin.fail_waiting("the session bus cannot be reached: " + message_or(error, "no bus"));
    plugin.bus_ = std::move(bus);
    plugin.owner_subscription_ = g_dbus_connection_signal_subscribe(
        plugin.bus_.get(), "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus",
        kService, G_DBUS_SIGNAL_FLAGS_NONE, on_name_owner_changed, self, nullptr);
    plugin.closed_subscription_ =
        g_dbus_connection_signal_subscribe(plugin.bus_.get(), kService, kInterface, "NotificationClosed", kPath,
                                           nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_notification_closed, self, nullptr);
    plugin.advance();
  }

  // One question to each owner of the name: a question to a server that has since given it up is
  // not waited for, the new owner is asked at once.
  void ask_capabilities() {
    if (asking_owner_ == owner_generation_) return;
    asking_owner_ = owner_generation_;
    g_dbus_connection_call(bus_.get(), kService, kPath, kInterface, "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"),
                           G_DBUS_CALL_FLAGS_NONE, kAnswerDeadlineMs, cancellable_.get(), on_capabilities,
                           new Asking{this, owner_generation_});
  }

  static void on_capabilities(GObject* bus, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Asking> asking(static_cast<Asking*>(data));
    GErrorOut error;
    GOwned<GVariant, g_variant_unref> answer(
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, error.out()));
    if (cancelled(error)) return;
    auto& plugin = *asking->plugin;
    if (asking->owner != plugin.owner_generation_) {
      // Another server took the name meanwhile (and is asked already), or none did: ask whoever has it.
      if (!plugin.waiting_.empty()) plugin.ask_capabilities();
      return;
    }
    plugin.asking_owner_.reset();
    if (!answer) return plugin.fail_waiting(call_error_text(error));
    bool markup = false;
    GVariantIter* names = nullptr;
    const char* name = nullptr;
    g_variant_get(answer.get(), "(as)", &names);
    while (g_variant_iter_next(names, "&s", &name)) markup = markup || desktop::kBodyMarkupCapability == name;
    g_variant_iter_free(names);
    plugin.markup_ = markup;
    plugin.advance();
  }

  void send(Waiting& waiting) {
    const auto& content = waiting.content;
    // The body as the server will show it as written: escaped where the server reads markup.
    const std::string body = *markup_ ? desktop::escape_notification_markup(content.body) : content.body;
    const char* const no_actions[] = {nullptr};
    GVariantBuilder no_hints;
    g_variant_builder_init(&no_hints, G_VARIANT_TYPE("a{sv}"));
    GVariant* parameters = g_variant_new("(susss^asa{sv}i)", app_name_.c_str(), 0u, content.icon.c_str(),
                                         content.title.c_str(), body.c_str(), no_actions, &no_hints, -1);
    g_dbus_connection_call(bus_.get(), kService, kPath, kInterface, "Notify", parameters, G_VARIANT_TYPE("(u)"),
                           G_DBUS_CALL_FLAGS_NONE, kAnswerDeadlineMs, cancellable_.get(), on_notified,
                           new Sending{this, std::move(waiting.shown)});
  }

  static void on_notified(GObject* bus, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Sending> sending(static_cast<Sending*>(data));
    GErrorOut error;
    GOwned<GVariant, g_variant_unref> answer(
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, error.out()));
    if (cancelled(error)) return;
    if (!answer) return sending->shown(unexpected(call_error_text(error)));
    guint32 server_id = 0;
    g_variant_get(answer.get(), "(u)", &server_id);
    auto& plugin = *sending->plugin;
    const NotificationId id = ++plugin.last_id_;
    plugin.shown_.emplace(id, server_id);
    sending->shown(id);
  }

  // Another process owns the name now (or none does): what the last one could do or showed is past.
  static void on_name_owner_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                    GVariant* parameters, gpointer self) {
    auto& plugin = *static_cast<DbusNotificationPlugin*>(self);
    const char* new_owner = nullptr;
    g_variant_get(parameters, "(&s&s&s)", nullptr, nullptr, &new_owner);
    ++plugin.owner_generation_;
    plugin.markup_.reset();
    plugin.shown_.clear();
    if (new_owner && *new_owner) plugin.ask_capabilities();
  }

  static void on_notification_closed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                     GVariant* parameters, gpointer self) {
    guint32 server_id = 0;
    guint32 reason = 0;
    g_variant_get(parameters, "(uu)", &server_id, &reason);
    std::erase_if(static_cast<DbusNotificationPlugin*>(self)->shown_,
                  [server_id](const auto& entry) { return entry.second == server_id; });
  }

  GtkApp* app_ = nullptr;
  std::string app_name_;
  GObjectPtr<GCancellable> cancellable_;
  GObjectPtr<GDBusConnection> bus_;
  bool connecting_ = false;
  guint owner_subscription_ = 0;
  guint closed_subscription_ = 0;

  std::vector<Waiting> waiting_;  // until the server's capabilities are known
  std::optional<bool> markup_;    // whether the server reads markup in the body; unknown until it says
  unsigned owner_generation_ = 0;        // counts the changes of the name's owner
  std::optional<unsigned> asking_owner_;  // the owner a question is on its way to, if any

  NotificationId last_id_ = 0;
  std::map<NotificationId, guint32> shown_;  // the server's id of each notification still on screen
};

}  // namespace

std::shared_ptr<NotificationPlugin> make_notification_plugin() { return std::make_shared<DbusNotificationPlugin>(); }

}  // namespace tovi::shell::gtk
