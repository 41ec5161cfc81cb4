// The start-up sequence: documents → builder (plugins, handlers) → context on its own thread →
// application → event loop. It ends only by ending the process.
#pragma once

#include <functional>
#include <string_view>

#include "startup/embedded_documents.h"
#include "startup/plugins.h"
#include "startup/startup_flags.h"
#include "shell/app_builder.h"
#include "shell/context/app_context.h"

namespace tovi::startup {

// The exit status of a fatal start-up error (a malformed built-in document, a context thread that
// cannot start, a failing setup hook): EX_SOFTWARE of sysexits.h, since the documents are part of the
// program. Distinct from 0 (quit), 1 (build failed) and 101 (context creation failed).
inline constexpr int kFatalStartupExitCode = 70;
inline constexpr int kBuildFailedExitCode = 1;
inline constexpr int kContextFailedExitCode = 101;

using CreateContext = std::function<shell::AppContext(shell::AssetTable, const shell::ShellConfig&)>;

// What the sequence runs on. main() passes the real platform and the built-in documents.
struct Startup {
  shell::Backend& backend;
  shell::PlatformPlugins& plugins;
  std::string_view tovi_json;
  std::string_view shell_settings_json;
  CreateContext create_context;
};

// The built-in documents and create_app_context.
Startup default_startup(shell::Backend& backend, shell::PlatformPlugins& plugins);

// The builder with its plugins and the four handlers, in the order they must be registered.
shell::AppBuilder configure_builder(const EmbeddedDocuments& documents, const StartupFlags& flags,
                                    shell::PlatformPlugins& plugins);

// Ends the start-up after a setup hook error: "Failed to setup app: error encountered during setup
// hook: <text>" on standard error, then the fatal start-up status.
shell::SetupHook end_start_up_on_setup_error(shell::SetupHook hook);

// Writes the message and a line end to standard error and ends the process with kFatalStartupExitCode.
[[noreturn]] void fatal_start_up_error(std::string_view message);

[[noreturn]] void run_app(const Startup& startup);
// The public entry of the application library.
[[noreturn]] void run(const Startup& startup);

}  // namespace tovi::startup
