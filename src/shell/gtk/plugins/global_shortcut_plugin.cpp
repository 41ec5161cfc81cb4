/*
 * Binds global shortcuts through keybinder and reports each press to the handler given at
 * construction. on_build must run before register_shortcut, since it records the application that
 * the handler receives. When that application is a GtkApp, binding runs on its GLib main thread;
 * otherwise it runs on the calling thread. Each binding lives in a heap record whose address
 * keybinder passes back to on_key. All bindings are released at the Exit run event or on
 * destruction, whichever comes first.
 */
#include "shell/gtk/plugins/global_shortcut_plugin.h"

#include <keybinder.h>

#include <string>
#include <vector>

#include "shell/app.h"
#include "shell/gtk/gtk_app.h"
#include "shell/desktop/shortcut_keys.h"
#include "shell/gtk/plugins/library_warning_filter.h"

namespace tovi::shell::gtk {
namespace {

class KeybinderPlugin : public GlobalShortcutPlugin {
 public:
  explicit KeybinderPlugin(ShortcutHandler handler) : handler_(std::move(handler)) {}
  ~KeybinderPlugin() override { unbind_all(); }

  Status<> on_build(App& app) override {
    app_ = &app;
    gtk_app_ = dynamic_cast<GtkApp*>(&app);
    return Ok{};
  }

  void on_run_event(App&, const RunEvent& event) override {
    if (event.kind == RunEventKind::Exit) unbind_all();
  }

  Status<> register_shortcut(const Shortcut& shortcut) override {
    if (!app_) return unexpected(std::string("the global-shortcut plugin is not added to the application"));
    // call_on_main hands back bind's Status, so the caller still learns why a binding failed.
    if (gtk_app_) return gtk_app_->glib_executor().call_on_main([&] { return bind(shortcut); });
    return bind(shortcut);
  }

 private:
  struct Binding {
    KeybinderPlugin* plugin;
    Shortcut shortcut;
    std::string accelerator;
  };

  // Main thread.
  Status<> bind(const Shortcut& shortcut) {
    if (!keybinder_supported()) {
      return unexpected(std::string("global shortcuts need an X11 display, and this session has none"));
    }
    auto accelerator = desktop::keybinder_accelerator(shortcut);
    if (!accelerator.ok()) return unexpected(accelerator.error());
    for (const auto& bound : bindings_) {
      // Duplicates are found by accelerator text, so two shortcuts that produce the same
      // accelerator are rejected as one.
      if (bound->accelerator == *accelerator) return unexpected(*accelerator + " is already registered");
    }
    // The static initialiser calls keybinder_init once per process, on the first binding attempt
    // that gets this far.
    static const bool initialised = (keybinder_init(), true);
    (void)initialised;
    // Held by unique_ptr so the address given to keybinder survives vector growth. The record is
    // kept only after keybinder_bind succeeds; on failure it is freed at return.
    auto binding = std::make_unique<Binding>(Binding{this, shortcut, *accelerator});
    // Keybinder warns about a key another program holds; the error below says it for the program.
    LibraryWarningFilter quiet_keybinder("Binding '");
    if (!keybinder_bind(accelerator->c_str(), on_key, binding.get())) {
      return unexpected(*accelerator + " cannot be bound: another program holds it, or the keyboard has no such key");
    }
    bindings_.push_back(std::move(binding));
    return Ok{};
  }

  static void on_key(const char*, void* data) {
    // data is the Binding pointer registered in bind, so the shortcut reported is the one that was
    // bound.
    auto& binding = *static_cast<Binding*>(data);
    KeybinderPlugin& plugin = *binding.plugin;
    if (plugin.handler_) {
      plugin.handler_(*plugin.app_, binding.shortcut, ShortcutEvent{binding.shortcut.id, ShortcutState::Pressed});
    }
  }

  void unbind_all() {
    if (bindings_.empty()) return;
    auto release = [this] {
      for (const auto& bound : bindings_) keybinder_unbind(bound->accelerator.c_str(), on_key);
      bindings_.clear();
    };
    // Unbinding happens on the main thread. A caller elsewhere hands the work there, while a
    // non-GTK application unbinds in place.
    if (gtk_app_ && !gtk_app_->glib_executor().on_main_thread()) {
      gtk_app_->glib_executor().call_on_main(release);
    } else {
      release();
    }
  }

  ShortcutHandler handler_;
  App* app_ = nullptr;
  GtkApp* gtk_app_ = nullptr;
  std::vector<std::unique_ptr<Binding>> bindings_;  // main thread
};

}  // namespace

Result<std::shared_ptr<GlobalShortcutPlugin>> make_global_shortcut_plugin(ShortcutHandler handler) {
  // An empty handler is refused here, before any plugin exists.
  if (!handler) return unexpected(std::string("a global-shortcut plugin needs a handler"));
  return std::shared_ptr<GlobalShortcutPlugin>(std::make_shared<KeybinderPlugin>(std::move(handler)));
}

}  // namespace tovi::shell::gtk
