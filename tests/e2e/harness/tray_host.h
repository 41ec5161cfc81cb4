// A minimal StatusNotifier host on the session bus, as a desktop panel would be: it owns
// org.kde.StatusNotifierWatcher, records the tray items that register, reads an item's menu
// through com.canonical.dbusmenu and clicks its entries the way a panel does (Event "clicked").
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <chrono>

struct _GDBusConnection;
struct _GMainContext;
struct _GMainLoop;

namespace tovi::e2e {

struct TrayItem {
  std::string service;  // unique bus name of the process that registered it
  std::string path;     // object path of its org.kde.StatusNotifierItem
};

struct TrayMenuEntry {
  int id;
  std::string label;  // mnemonic underscores removed
};

class TrayHost {
 public:
  TrayHost();  // throws when the session bus or the watcher name is unavailable
  ~TrayHost();
  TrayHost(const TrayHost&) = delete;
  TrayHost& operator=(const TrayHost&) = delete;

  std::vector<TrayItem> items() const;
  // The item's menu entries in order, separators left out; nothing when the item or its menu is gone.
  std::optional<std::vector<TrayMenuEntry>> menu(const TrayItem& item);
  // Sends the "clicked" event of the entry to the item's menu; false when the call failed.
  bool click(const TrayItem& item, int entry_id);
  // The first registered item that still answers with a menu holding an entry labelled `label`.
  std::optional<TrayItem> wait_for_item_with(const std::string& label, std::chrono::milliseconds timeout);

 private:
  void run();
  // The object path of the item's com.canonical.dbusmenu menu.
  std::optional<std::string> menu_path_of(const TrayItem& item);
  void on_register(const std::string& sender, const std::string& argument);

  _GDBusConnection* bus_ = nullptr;
  _GMainContext* context_ = nullptr;
  _GMainLoop* loop_ = nullptr;
  unsigned registration_ = 0;
  unsigned owner_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool ready_ = false;
  std::string failure_;
  std::vector<TrayItem> items_;
  std::thread thread_;

  friend struct TrayHostCallbacks;
};

}  // namespace tovi::e2e
