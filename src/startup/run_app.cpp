#include "startup/run_app.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include "startup/context/context_builder.h"
#include "startup/context_thread.h"
#include "startup/handlers.h"
#include "resources/embedded.h"
#include "util/diagnostic.h"

namespace tovi::startup {
namespace {

// Ends the process at once: a start-up that fails may leave threads of the shell running, which must
// not race the static destructors that a normal exit would run.
[[noreturn]] void end_process_now(int code) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace

void fatal_start_up_error(std::string_view message) {
  std::cerr << message << '\n';
  end_process_now(kFatalStartupExitCode);
}

Startup default_startup(shell::Backend& backend, shell::PlatformPlugins& plugins) {
  return Startup{backend, plugins, resources::tovi_json(), resources::shell_settings_json(), &create_app_context};
}

shell::AppBuilder configure_builder(const EmbeddedDocuments& documents, const StartupFlags& flags,
                                    shell::PlatformPlugins& plugins) {
  shell::AppBuilder builder;
  auto visibility_handled = std::make_shared<std::atomic<bool>>(false);

  add_startup_plugins(builder, plugins, flags, make_second_instance_callback(visibility_handled, flags.multi_window));

  builder.on_page_load(make_page_load_hook(visibility_handled, flags.start_hidden));
  builder.invoke_handler(make_command_handler());
  builder.setup(end_start_up_on_setup_error(make_setup_hook(SetupCaptures{
      documents.shell_config, documents.tovi_config, flags.activation_shortcut, visibility_handled,
      flags.tray_enabled, flags.multi_window, flags.start_hidden,
      [&plugins](shell::ShortcutHandler handler) { return plugins.global_shortcut(std::move(handler)); },
      [&plugins](const std::filesystem::path& path) { return plugins.read_image_file(path); }})));
  builder.on_window_event(make_window_event_handler(std::move(visibility_handled), flags.remember_last_url,
                                                    flags.hide_on_close));
  return builder;
}

shell::SetupHook end_start_up_on_setup_error(shell::SetupHook hook) {
  return [hook = std::move(hook)](shell::App& app) -> Status<> {
    auto done = hook(app);
    if (!done.ok()) fatal_start_up_error("Failed to setup app: error encountered during setup hook: " + done.error());
    return done;
  };
}

void run_app(const Startup& startup) {
  // Both built-in documents, with at least one window description.
  auto documents = read_documents(startup.tovi_json, startup.shell_settings_json);
  if (!documents.ok()) fatal_start_up_error(documents.error());

  const StartupFlags flags = derive_startup_flags(documents->tovi_config);
  shell::AppBuilder builder = configure_builder(documents.value(), flags, startup.plugins);

  // The application context, on a thread of its own with a large stack, joined at once.
  std::optional<shell::AppContext> context;
  shell::AssetTable assets = build_asset_table();
  const shell::ShellConfig& shell_config = documents->shell_config;
  auto finished = run_on_own_thread(context_thread_name(), kContextThreadStackSize, [&] {
    context.emplace(startup.create_context(std::move(assets), shell_config));
  });
  if (!finished.ok()) fatal_start_up_error(finished.error());
  if (!finished.value() || !context) {
    std::cerr << "the generated " << shell::kShellName << " `Context` panicked during creation" << '\n';
    end_process_now(kContextFailedExitCode);
  }

  // The application: windows, plugins and handlers come to life on the backend.
  auto app = startup.backend.build(std::move(builder), std::move(*context));
  if (!app.ok()) {
    util::print_diagnostic("Fatal error while building " + std::string(shell::kShellName) + " application: " + app.error());
    end_process_now(kBuildFailedExitCode);
  }

  // The event loop; it returns only when the application ends.
  int code = app.value()->run(make_run_event_handler(flags.remember_last_url, flags.fullscreen));
  app.value().reset();
  std::fflush(nullptr);
  std::exit(code);
}

void run(const Startup& startup) { run_app(startup); }

}  // namespace tovi::startup
