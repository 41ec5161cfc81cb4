// The running application: windows, managed state, plugins, tray icons, permissions, folders and
// the run time. It outlives every window, hook and task it runs, so those may keep an App&.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "base/result.h"
#include "shell/executor.h"
#include "shell/handlers.h"
#include "shell/image.h"
#include "shell/plugin.h"
#include "shell/tray.h"
#include "shell/window.h"
#include "shell/window_options.h"

namespace tovi::shell {

namespace permissions {
struct Capability;
}

class App {
 public:
  virtual ~App() = default;

  // Managed state, one value per type. False when a value of that type is already stored.
  template <class T>
  bool manage(std::shared_ptr<T> value) {
    std::lock_guard lock(state_mutex_);
    return state_.emplace(std::type_index(typeid(T)), std::move(value)).second;
  }
  template <class T>
  std::shared_ptr<T> state() const {
    std::lock_guard lock(state_mutex_);
    auto found = state_.find(std::type_index(typeid(T)));
    return found == state_.end() ? nullptr : std::static_pointer_cast<T>(found->second);
  }

  // Builds a window on the main thread (waiting for it when called from elsewhere). A label in
  // use is an error.
  virtual Result<WindowHandle> build_window(WindowOptions options) = 0;
  virtual WindowHandle get_window(std::string_view label) const = 0;
  virtual std::vector<WindowHandle> windows() const = 0;

  virtual std::optional<Image> default_window_icon() const = 0;

  // Resolves the capability against the permission tables and adds its grants.
  virtual Status<> add_capability(const permissions::Capability& capability) = 0;
  virtual Status<> add_plugin(std::shared_ptr<Plugin> plugin) = 0;
  virtual std::shared_ptr<Plugin> plugin(std::string_view name) const = 0;

  virtual Result<TrayHandle> create_tray(TrayOptions options) = 0;
  // The removed tray icon, or nullptr when there is none with that id.
  virtual TrayHandle remove_tray(std::string_view id) = 0;
  virtual TrayHandle tray(std::string_view id) const = 0;

  // Hands an address to the desktop's default handler for it.
  virtual Status<> open_uri(const std::string& uri) = 0;

  // A later launch handed over its startup-notification id or activation token. With a window, that
  // window answers the launch: its next show or focus counts as the launch's (the desktop lets it
  // take focus), and the launch's busy feedback ends once it is on screen, at once when it already
  // is. Without a window the feedback just ends.
  virtual void answer_launch(const std::string& token, const WindowHandle& window) = 0;

  // Ends the event loop; run() then returns `code` after the Exit event. While a loop of its own
  // runs inside the event loop (a dialog's), the Exit event comes at once and the process ends
  // with `code`.
  virtual void exit(int code) = 0;
  virtual Executor& executor() = 0;

  virtual const std::string& identifier() const = 0;
  // $XDG_DATA_HOME, else ~/.local/share.
  virtual Result<std::filesystem::path> data_home() const = 0;
  // data home / identifier.
  virtual Result<std::filesystem::path> app_data_dir() const = 0;
  // The XDG download folder, else ~/Downloads.
  virtual Result<std::filesystem::path> download_dir() const = 0;
  virtual Result<std::filesystem::path> home_dir() const = 0;
  // The scale factor of the primary monitor; nullopt when there is none.
  virtual std::optional<double> primary_monitor_scale() const = 0;

  // Runs the event loop on the calling (main) thread; returns the exit code.
  virtual int run(RunEventHandler on_run_event) = 0;

 private:
  mutable std::mutex state_mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> state_;
};

}  // namespace tovi::shell
