/*
 * Acts as a StatusNotifier watcher on the session bus, with a GLib main loop running in a private
 * main context on its own thread. That thread connects to the bus, exports the watcher object
 * described by kWatcherXml and claims the watcher name; the constructor waits on changed_ until
 * the name is acquired or a failure is recorded. Items that register arrive through
 * TrayHostCallbacks on the loop thread and are appended to items_ under mutex_. The test thread
 * reads an item's menu by fetching its Menu property and calling dbusmenu GetLayout, and clicks
 * entries with dbusmenu Event, all as synchronous calls on bus_.
 */
#include "tray_host.h"

#include <gio/gio.h>

#include <stdexcept>

#include "wait.h"

namespace tovi::e2e {

namespace {

// Only RegisterStatusNotifierItem does anything in method_call; every other method gets an empty
// reply.
constexpr char kWatcherXml[] = R"XML(
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>)XML";

// Bounds each synchronous call, so an item that stops answering fails the call after 5 s.
constexpr int kCallTimeoutMs = 5000;

// Drops every underscore: "_Quit" becomes "Quit", and "A__B" becomes "AB".
std::string without_mnemonics(std::string label) {
  std::string plain;
  for (char c : label) {
    if (c != '_') plain.push_back(c);
  }
  return plain;
}

}  // namespace

// The GDBus callbacks, with access to the host's private members.
struct TrayHostCallbacks {
  static void method_call(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                          const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                          gpointer data) {
    auto* host = static_cast<TrayHost*>(data);
    if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
      const gchar* argument = nullptr;
      // "&s" borrows the string from `parameters`; on_register copies it into std::string before
      // the call returns.
      g_variant_get(parameters, "(&s)", &argument);
      host->on_register(sender, argument);
    }
    // Sent for every method, including RegisterStatusNotifierHost.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  static GVariant* get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                const gchar* name, GError**, gpointer data) {
    auto* host = static_cast<TrayHost*>(data);
    // Reported as true at all times, with protocol version 0.
    if (g_strcmp0(name, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(TRUE);
    if (g_strcmp0(name, "ProtocolVersion") == 0) return g_variant_new_int32(0);
    // Any other property name gets the item list, each entry as service and path joined: ":1.5"
    // and "/StatusNotifierItem" give ":1.5/StatusNotifierItem".
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
    for (const auto& item : host->items()) {
      g_variant_builder_add(&builder, "s", (item.service + item.path).c_str());
    }
    return g_variant_builder_end(&builder);
  }

  static void name_acquired(GDBusConnection*, const gchar*, gpointer data) {
    auto* host = static_cast<TrayHost*>(data);
    std::lock_guard lock(host->mutex_);
    host->ready_ = true;
    host->changed_.notify_all();
  }

  static void name_lost(GDBusConnection*, const gchar* name, gpointer data) {
    auto* host = static_cast<TrayHost*>(data);
    std::lock_guard lock(host->mutex_);
    // A loss after the name was acquired records no failure, but either way the loop quits and run
    // returns.
    if (!host->ready_) host->failure_ = std::string("cannot own ") + name + " on the session bus";
    host->changed_.notify_all();
    g_main_loop_quit(host->loop_);
  }
};

TrayHost::TrayHost() {
  // A private context: the bus callbacks registered from thread_ are dispatched only by loop_.
  context_ = g_main_context_new();
  loop_ = g_main_loop_new(context_, FALSE);
  thread_ = std::thread([this] { run(); });
  std::unique_lock lock(mutex_);
  // Waits up to 10 s for name_acquired or a recorded failure.
  if (!changed_.wait_for(lock, 10s, [this] { return ready_ || !failure_.empty(); })) {
    failure_ = "the session bus did not answer";
  }
  // The lock is released before joining because the loop thread's callbacks take mutex_. The
  // cleanup is done here since no destructor runs when a constructor throws.
  if (!ready_) {
    lock.unlock();
    g_main_loop_quit(loop_);
    thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
    throw std::runtime_error(failure_);
  }
}

TrayHost::~TrayHost() {
  // Quitting the loop lets run unown the name and unregister the object on its own thread before
  // the join returns.
  g_main_loop_quit(loop_);
  thread_.join();
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
}

void TrayHost::run() {
  // Makes this context the thread default, so the object and name callbacks registered below are
  // dispatched by loop_.
  g_main_context_push_thread_default(context_);
  GError* error = nullptr;
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus_ == nullptr) {
    std::lock_guard lock(mutex_);
    failure_ = std::string("no session bus (run under dbus-run-session): ") + error->message;
    g_error_free(error);
    changed_.notify_all();
    g_main_context_pop_thread_default(context_);
    return;
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kWatcherXml, nullptr);
  // No set_property callback, so every property stays read-only.
  static const GDBusInterfaceVTable vtable = {TrayHostCallbacks::method_call, TrayHostCallbacks::get_property,
                                              nullptr, {}};
  // interfaces[0] is the single interface in kWatcherXml; `this` becomes the callbacks' data.
  registration_ = g_dbus_connection_register_object(bus_, "/StatusNotifierWatcher", node->interfaces[0], &vtable,
                                                    this, nullptr, nullptr);
  g_dbus_node_info_unref(node);
  // With DO_NOT_QUEUE, a name already owned elsewhere leads to name_lost instead of a place in the
  // queue.
  owner_ = g_bus_own_name_on_connection(bus_, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                                        TrayHostCallbacks::name_acquired, TrayHostCallbacks::name_lost, this,
                                        nullptr);
  g_main_loop_run(loop_);
  // Teardown reverses setup: release the name, unregister the object, flush pending messages, drop
  // the connection.
  g_bus_unown_name(owner_);
  g_dbus_connection_unregister_object(bus_, registration_);
  g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
  g_object_unref(bus_);
  g_main_context_pop_thread_default(context_);
}

void TrayHost::on_register(const std::string& sender, const std::string& argument) {
  // Some items pass their object path, others their bus name (then the path is the standard one).
  TrayItem item = argument.starts_with("/") ? TrayItem{sender, argument}
                                            : TrayItem{argument, "/StatusNotifierItem"};
  {
    std::lock_guard lock(mutex_);
    // Nothing is filtered: an item registering twice appears twice, and an item that has gone
    // stays listed.
    items_.push_back(item);
  }
  changed_.notify_all();
}

std::vector<TrayItem> TrayHost::items() const {
  std::lock_guard lock(mutex_);
  return items_;
}

std::optional<std::string> TrayHost::menu_path_of(const TrayItem& item) {
  GError* error = nullptr;
  // Properties.Get returns the Menu object path boxed in a variant, unboxed below.
  GVariant* reply = g_dbus_connection_call_sync(
      bus_, item.service.c_str(), item.path.c_str(), "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", "org.kde.StatusNotifierItem", "Menu"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
  if (reply == nullptr) {
    g_error_free(error);
    return std::nullopt;
  }
  GVariant* boxed = nullptr;
  g_variant_get(reply, "(v)", &boxed);
  std::string path = g_variant_get_string(boxed, nullptr);
  g_variant_unref(boxed);
  g_variant_unref(reply);
  return path;
}

std::optional<std::vector<TrayMenuEntry>> TrayHost::menu(const TrayItem& item) {
  auto menu_path = menu_path_of(item);
  if (!menu_path) return std::nullopt;
  GError* error = nullptr;
  // GetLayout from the root (id 0) to depth 1, so only the root's direct children, with just their
  // label and type properties.
  const gchar* properties[] = {"label", "type", nullptr};
  GVariant* reply =
      g_dbus_connection_call_sync(bus_, item.service.c_str(), menu_path->c_str(), "com.canonical.dbusmenu",
                                      "GetLayout", g_variant_new("(ii^as)", 0, 1, properties),
                                      G_VARIANT_TYPE("(u(ia{sv}av))"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs,
                                      nullptr, &error);
  if (reply == nullptr) {
    g_error_free(error);
    return std::nullopt;
  }
  std::vector<TrayMenuEntry> entries;
  // The reply is (u(ia{sv}av)): child 1 is the root layout, and its child 2 is the array of boxed
  // children.
  GVariant* layout = g_variant_get_child_value(reply, 1);
  GVariant* children = g_variant_get_child_value(layout, 2);
  for (gsize i = 0; i < g_variant_n_children(children); ++i) {
    GVariant* boxed_child = g_variant_get_child_value(children, i);
    GVariant* child = g_variant_get_variant(boxed_child);
    gint32 id = 0;
    GVariant* child_properties = nullptr;
    g_variant_get_child(child, 0, "i", &id);
    child_properties = g_variant_get_child_value(child, 1);
    const gchar* label = nullptr;
    const gchar* type = nullptr;
    // An entry counts as a separator only when its type is "separator"; an entry without a label
    // is kept with an empty label.
    const bool separator = g_variant_lookup(child_properties, "type", "&s", &type) && g_strcmp0(type, "separator") == 0;
    if (!separator) {
      std::string text;
      if (g_variant_lookup(child_properties, "label", "&s", &label)) text = without_mnemonics(label);
      entries.push_back({id, text});
    }
    // Each g_variant_get_child_value and g_variant_get_variant result holds a reference, released
    // here.
    g_variant_unref(child_properties);
    g_variant_unref(child);
    g_variant_unref(boxed_child);
  }
  g_variant_unref(children);
  g_variant_unref(layout);
  g_variant_unref(reply);
  return entries;
}

bool TrayHost::click(const TrayItem& item, int entry_id) {
  auto menu_path = menu_path_of(item);
  if (!menu_path) return false;
  GError* error = nullptr;
  // Event takes the entry id, the event name, a data variant (int32 0 here) and a timestamp (0);
  // no reply type is required.
  GVariant* reply = g_dbus_connection_call_sync(
      bus_, item.service.c_str(), menu_path->c_str(), "com.canonical.dbusmenu", "Event",
      g_variant_new("(isvu)", entry_id, "clicked", g_variant_new_int32(0), 0u), nullptr, G_DBUS_CALL_FLAGS_NONE,
      kCallTimeoutMs, nullptr, &error);
  if (reply == nullptr) {
    g_error_free(error);
    return false;
  }
  g_variant_unref(reply);
  return true;
}

std::optional<TrayItem> TrayHost::wait_for_item_with(const std::string& label, std::chrono::milliseconds timeout) {
  std::optional<TrayItem> found;
  // `found` is set only inside the predicate, so it stays empty unless some check sees the label.
  // Each check reads every item's menu again, skipping items whose menu cannot be read, and takes
  // the first match in registration order.
  eventually(
      [&] {
        for (const auto& item : items()) {
          auto entries = menu(item);
          if (!entries) continue;
          for (const auto& entry : *entries) {
            if (entry.label == label) {
              found = item;
              return true;
            }
          }
        }
        return false;
      },
      timeout, 100ms);
  return found;
}

}  // namespace tovi::e2e
