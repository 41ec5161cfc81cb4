// A small program with only the single-instance plugin, for tests that start it twice:
//   tovi_single_instance_probe <folder> [arguments...]
// The first instance prints "listening", then one line for the later launch it receives
// ("args=<arguments joined by |> cwd=<folder>") and ends with 0. A later launch ends inside the
// plugin: 0 when handed over.
//   tovi_single_instance_probe --grab
// Holds Ctrl+Alt+J through the global-shortcut plugin, prints "grabbed" (or the error) and waits
// until its standard input closes: another program holding a key, for the bind error path.
//   tovi_single_instance_probe --end-slowly
// Prints "running" once its loop runs; on a termination signal saves slowly twice, as the
// application does when the exit is asked for ("saving") and once its loop has ended ("saving at
// exit", then "saved"), then prints "ending" and takes 30 s to end: a slow exit path, for a further
// signal to cut short.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "shell/app.h"
#include "shell/app_builder.h"
#include "shell/context/app_context.h"
#include "shell/gtk/gtk_backend.h"
#include "shell/gtk/plugins/global_shortcut_plugin.h"
#include "shell/desktop/single_instance_plugin.h"

namespace {

// One line on standard output, at once: the test reads it while this program runs.
void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// A setup hook that says `line` once the event loop runs.
tovi::shell::SetupHook announce(std::string line) {
  return [line = std::move(line)](tovi::shell::App&) -> tovi::Status<> {
    say(line);
    return tovi::Ok{};
  };
}

int hold_a_grab() {
  using namespace tovi::shell;
  AppContext context;
  context.settings.identifier = "com.example.grab";
  auto app = gtk::GtkBackend().build(AppBuilder(), std::move(context));
  if (!app.ok()) return 3;
  auto plugin = gtk::make_global_shortcut_plugin([](App&, const Shortcut&, const ShortcutEvent&) {});
  if (!plugin.ok() || !(*app)->add_plugin(*plugin).ok()) return 3;
  auto bound = (*plugin)->register_shortcut(Shortcut::make(shortcut_modifier::kControl | shortcut_modifier::kAlt, "KeyJ"));
  say(bound.ok() ? "grabbed" : bound.error());
  while (std::fgetc(stdin) != EOF) {
  }
  return 0;
}

int end_slowly() {
  using namespace tovi::shell;
  AppBuilder builder;
  builder.setup(announce("running"));
  AppContext context;
  context.settings.identifier = "com.example.slow";
  auto app = gtk::GtkBackend().build(std::move(builder), std::move(context));
  if (!app.ok()) return 3;
  // Saves that take a moment, then a clean-up that hangs.
  const int code = (*app)->run([](App&, const RunEvent& event) {
    if (event.kind == RunEventKind::ExitRequested) {
      say("saving");
      std::this_thread::sleep_for(std::chrono::milliseconds(500));  // resumed after a signal, unlike usleep
    }
    if (event.kind == RunEventKind::Exit) {
      say("saving at exit");
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      say("saved");
    }
  });
  say("ending");
  ::sleep(30);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tovi::shell;
  if (argc < 2) return 2;
  if (std::string(argv[1]) == "--grab") return hold_a_grab();
  if (std::string(argv[1]) == "--end-slowly") return end_slowly();
  AppBuilder builder;
  builder.plugin(desktop::make_single_instance_plugin_in(
      argv[1], [](App& app, const std::vector<std::string>& args, const std::string& cwd, const std::string&) {
        std::string joined;
        for (std::size_t i = 1; i < args.size(); ++i) joined += (i > 1 ? "|" : "") + args[i];
        say("args=" + joined + " cwd=" + cwd);
        app.exit(0);
      }));
  builder.setup(announce("listening"));
  AppContext context;
  context.settings.identifier = "com.example.probe";
  auto app = gtk::GtkBackend().build(std::move(builder), std::move(context));
  if (!app.ok()) {
    std::fprintf(stderr, "%s\n", app.error().c_str());
    return 3;
  }
  return (*app)->run([](App&, const RunEvent&) {});
}
