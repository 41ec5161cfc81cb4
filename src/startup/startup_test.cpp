/*
 * Tests the start-up path in three parts: deriving the start-up flags from the configuration,
 * configure_builder's plugins and handlers, and run_app's exit codes. RecordingPlugins stands in
 * for the platform plugin factory and records the arguments each plugin was asked for. When
 * announcing, it also writes each plugin's name to stderr, which lets the death tests check, from
 * a child process, which plugins were made and in what order. The run_app tests each run in a
 * child process and match the exit code and stderr output.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <stdexcept>

#include "fake_shell.h"
#include "startup/context/context_builder.h"
#include "startup/run_app.h"
#include "resources/embedded.h"

namespace tovi::startup {
namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

// ---------------------------------------------------------------------------------------------------
// Start-up flags

using Configure = std::function<void(app::ToviConfig&, app::WindowConfig&)>;

struct FlagsCase {
  std::string name;
  Configure configure;  // changes to a configuration with one "web" window and the tray off
  StartupFlags expected;
};

// Lets the test framework print a failing parameter by its case name instead of its raw bytes.
void PrintTo(const FlagsCase& c, std::ostream* os) { *os << c.name; }

// The tray is off because only the linux member counts and it is false. configure runs before the
// window is appended, so its changes to the window end up in the configuration.
app::ToviConfig config_with(const FlagsCase& c) {
  app::ToviConfig config;
  app::WindowConfig window;
  window.url = "https://app.example.com/";
  window.url_type = "web";
  // Only the linux member is the running platform's.
  config.system_tray = {true, false, true};
  c.configure(config, window);
  config.windows.push_back(window);
  return config;
}

// The baseline expects remember_last_url true, because the base window is "web" and not incognito.
// Each case then changes only what its configuration changes.
StartupFlags flags(bool remember_last_url, std::function<void(StartupFlags&)> change = nullptr) {
  StartupFlags f;
  f.remember_last_url = remember_last_url;
  if (change) change(f);
  return f;
}

class DeriveFlags : public testing::TestWithParam<FlagsCase> {};

// The second window flips every field that feeds the flags and adds a shortcut, yet the flags stay
// the same: only the first window counts.
TEST_P(DeriveFlags, FromTheFirstWindowAndTheConfiguration) {
  const FlagsCase& c = GetParam();
  app::ToviConfig config = config_with(c);
  EXPECT_EQ(derive_startup_flags(config), c.expected);

  // A second window description changes nothing.
  app::WindowConfig other = config.windows.front();
  other.url_type = other.url_type == "web" ? "local" : "web";
  other.incognito = !other.incognito;
  other.fullscreen = !other.fullscreen;
  other.hide_on_close = !other.hide_on_close;
  other.start_to_tray = !other.start_to_tray;
  other.activation_shortcut = "Ctrl+Shift+K";
  config.windows.push_back(other);
  EXPECT_EQ(derive_startup_flags(config), c.expected);
}

// "Web" and "web " do not count as "web", because the type is compared exactly. start_to_tray
// without a tray leaves start_hidden false, and the shortcut is kept untrimmed.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeriveFlags,
    testing::Values(
        FlagsCase{"web", [](auto&, auto&) {}, flags(true)},
        FlagsCase{"local", [](auto&, auto& w) { w.url_type = "local"; }, flags(false)},
        FlagsCase{"Web_is_not_web", [](auto&, auto& w) { w.url_type = "Web"; }, flags(false)},
        FlagsCase{"web_with_space", [](auto&, auto& w) { w.url_type = "web "; }, flags(false)},
        FlagsCase{"incognito", [](auto&, auto& w) { w.incognito = true; }, flags(false)},
        FlagsCase{"tray", [](auto& c, auto&) { c.system_tray.linux = true; },
                  flags(true, [](auto& f) { f.tray_enabled = true; })},
        FlagsCase{"start_to_tray_without_tray", [](auto&, auto& w) { w.start_to_tray = true; }, flags(true)},
        FlagsCase{"start_to_tray_with_tray",
                  [](auto& c, auto& w) {
                    c.system_tray.linux = true;
                    w.start_to_tray = true;
                  },
                  flags(true, [](auto& f) { f.tray_enabled = f.start_hidden = true; })},
        FlagsCase{"fullscreen", [](auto&, auto& w) { w.fullscreen = true; },
                  flags(true, [](auto& f) { f.fullscreen = true; })},
        FlagsCase{"hide_on_close", [](auto&, auto& w) { w.hide_on_close = true; },
                  flags(true, [](auto& f) { f.hide_on_close = true; })},
        FlagsCase{"shortcut_kept_untrimmed", [](auto&, auto& w) { w.activation_shortcut = "  Ctrl+K "; },
                  flags(true, [](auto& f) { f.activation_shortcut = "  Ctrl+K "; })},
        FlagsCase{"multi_window", [](auto& c, auto&) { c.multi_window = true; },
                  flags(true, [](auto& f) { f.multi_window = true; })},
        FlagsCase{"multi_instance", [](auto& c, auto&) { c.multi_instance = true; },
                  flags(true, [](auto& f) { f.multi_instance = true; })}),
    [](const testing::TestParamInfo<FlagsCase>& param) { return param.param.name; });

TEST(DeriveFlags, EmbeddedConfiguration) {
  auto documents = read_embedded_documents();
  ASSERT_TRUE(documents.ok()) << documents.error();
  // On Linux the embedded configuration switches the tray on; nothing else is set.
  StartupFlags expected = flags(true);
  expected.tray_enabled = true;
  EXPECT_EQ(derive_startup_flags(documents->tovi_config), expected);
}

TEST(WindowStateFlags, RestoreFullscreenOnlyOrEverythingButVisibility) {
  EXPECT_EQ(startup_window_state_flags(false), 23u);  // size, position, maximized, decorations
  EXPECT_EQ(startup_window_state_flags(true), 32u);   // fullscreen
}

// ---------------------------------------------------------------------------------------------------
// Plugins and handlers

class RecordedWindowState : public shell::WindowStatePlugin {
 public:
  Status<> save_window_state(shell::App&, std::uint32_t) override { return Ok{}; }
};

class RecordedNotification : public shell::NotificationPlugin {
 public:
  void show(const shell::NotificationContent&, Shown done) override { done(1); }
  Status<> close(shell::NotificationId) override { return Ok{}; }
};

// Records what is asked of it; with `announce`, also tells standard error (seen by death tests).
class RecordingPlugins : public shell::PlatformPlugins {
 public:
  explicit RecordingPlugins(bool announce = false) : announce_(announce) {}

  // Records the flags it was asked for, so a test can compare them with
  // startup_window_state_flags.
  std::shared_ptr<shell::WindowStatePlugin> window_state(uint32_t state_flags) override {
    window_state_flags = state_flags;
    return made(std::make_shared<RecordedWindowState>());
  }
  std::shared_ptr<shell::Plugin> sign_in_loopback() override { return made(std::make_shared<NamedPlugin>("oauth")); }
  std::shared_ptr<shell::Plugin> http() override { return made(std::make_shared<NamedPlugin>("http")); }
  std::shared_ptr<shell::NotificationPlugin> notification() override {
    return made(std::make_shared<RecordedNotification>());
  }
  // Records whether the opener was asked to handle page links; the test expects it never is.
  std::shared_ptr<shell::Plugin> opener(bool page_link_handler) override {
    opener_link_handler = page_link_handler;
    return made(std::make_shared<NamedPlugin>("opener"));
  }
  // Records only whether a handler was supplied; the handler is never called.
  std::shared_ptr<shell::SingleInstancePlugin> single_instance(shell::SecondInstanceHandler handler) override {
    has_second_instance_handler = static_cast<bool>(handler);
    return made(std::make_shared<shell::SingleInstancePlugin>());
  }
  Result<std::shared_ptr<shell::GlobalShortcutPlugin>> global_shortcut(shell::ShortcutHandler) override {
    return unexpected(std::string("not at start-up"));
  }
  Result<shell::Image> read_image_file(const std::filesystem::path&) override {
    return unexpected(std::string("no image files here"));
  }

  std::optional<uint32_t> window_state_flags;
  bool opener_link_handler = false;
  bool has_second_instance_handler = false;

 private:
  class NamedPlugin : public shell::Plugin {
   public:
    explicit NamedPlugin(std::string name) : name_(std::move(name)) {}
    std::string_view name() const override { return name_; }

   private:
    std::string name_;
  };

  // The announcement is made when the plugin is handed out, so the stderr order follows the order
  // configure_builder asks for the plugins.
  template <class P>
  std::shared_ptr<P> made(std::shared_ptr<P> plugin) {
    if (announce_) std::cerr << "adding plugin " << plugin->name() << '\n';
    return plugin;
  }
  bool announce_;
};

std::vector<std::string> plugin_names(const shell::AppBuilder& builder) {
  std::vector<std::string> names;
  for (const auto& plugin : builder.plugins()) names.emplace_back(plugin->name());
  return names;
}

// Fullscreen changes only the window-state flags, from 23 to 32. Multi-instance drops the last
// plugin, single-instance, and with it the second-instance handler.
TEST(ConfigureBuilder, AddsThePluginsInOrderAndRegistersTheFourHandlers) {
  auto documents = read_embedded_documents();
  ASSERT_TRUE(documents.ok()) << documents.error();

  struct Case {
    bool fullscreen;
    bool multi_instance;
    uint32_t state_flags;
    std::vector<std::string> names;
  };
  // "shell" appears in the builder's list but is not made by this factory, so it never shows up in
  // the announced output.
  const std::vector<std::string> all = {"window-state", "oauth",  "http",           "shell",
                                        "notification", "opener", "single-instance"};
  const Case cases[] = {
      {false, false, 23, all},
      {true, false, 32, all},
      {false, true, 23, std::vector<std::string>(all.begin(), all.end() - 1)},
  };
  for (const Case& c : cases) {
    StartupFlags startup_flags = derive_startup_flags(documents->tovi_config);
    startup_flags.fullscreen = c.fullscreen;
    startup_flags.multi_instance = c.multi_instance;
    RecordingPlugins factory;
    shell::AppBuilder builder = configure_builder(documents.value(), startup_flags, factory);

    EXPECT_EQ(plugin_names(builder), c.names);
    EXPECT_EQ(factory.window_state_flags, c.state_flags);
    EXPECT_FALSE(factory.opener_link_handler) << "its link handler would take the clicks meant for new windows";
    EXPECT_EQ(factory.has_second_instance_handler, !c.multi_instance);
    EXPECT_TRUE(builder.page_load_hook());
    EXPECT_TRUE(builder.command_handler());
    EXPECT_TRUE(builder.setup_hook());
    EXPECT_TRUE(builder.window_event_handler());
  }
}

// Builds a fake app from the configured builder and sends an unknown command to its one window.
// The answer arrives as an error, which shows that the registered handler is the one replying.
TEST(ConfigureBuilder, TheRegisteredCommandHandlerAnswersThroughTheBridge) {
  auto documents = read_embedded_documents();
  ASSERT_TRUE(documents.ok());
  RecordingPlugins factory;
  shell::AppBuilder builder = configure_builder(documents.value(), derive_startup_flags(documents->tovi_config),
                                                factory);
  shell::fake::FakeApp app(std::move(builder));
  shell::WindowOptions options;
  options.label = "tovi";
  ASSERT_TRUE(app.build_window(std::move(options)).ok());
  // A key without the "plugin:" prefix reaches the application's handler, which takes no unknown one.
  auto answer = app.invoke("tovi", "no_such_command", "{}", "tovi://localhost/");
  EXPECT_TRUE(answer.answered);
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.payload, "Command no_such_command not found");
}

// ---------------------------------------------------------------------------------------------------
// The whole sequence and its endings, each in a child process

class RunApp : public testing::Test {
 protected:
  // The threadsafe style runs each death test in a freshly started child process instead of a
  // plain fork.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

  // Uses the embedded documents, the fake backend and the real create_app_context. Individual
  // tests override one field to reach each ending.
  Startup startup() { return Startup{backend, factory, resources::tovi_json(), resources::shell_settings_json(),
                                     &create_app_context}; }

  shell::fake::FakeBackend backend;
  // Built with announce on, so EXPECT_EXIT can match the plugin order in the child's stderr.
  RecordingPlugins factory{true};
};

// Parses as a valid document but has an empty windows array, which start-up rejects.
const std::string kNoWindows =
    R"({"windows": [], "user_agent": ["m", "l", "w"], "system_tray": [true, true, true],
        "system_tray_path": "", "proxy_url": ""})";

// A normal run exits with the event loop's code 0 after making the plugins in order; "shell" is
// not among the lines.
TEST_F(RunApp, RunsTheEventLoopAndEndsWithItsCode) {
  EXPECT_EXIT(run_app(startup()), testing::ExitedWithCode(0),
              HasSubstr("adding plugin window-state\nadding plugin oauth\nadding plugin http\n"
                        "adding plugin notification\nadding plugin opener\nadding plugin single-instance\n"));
}

// A bad tovi document, a bad shell document and an empty window list each end with
// kFatalStartupExitCode before any plugin is announced.
TEST_F(RunApp, MalformedDocumentsAreFatalBeforeAnyPlugin) {
  struct Case {
    std::string tovi_json;
    std::string shell_json;
    std::string message;
  };
  const Case cases[] = {
      {"{\"windows\": [", std::string(resources::shell_settings_json()), "Failed to parse tovi config: "},
      {std::string(resources::tovi_json()), "{}", "Failed to parse shell config: missing field `identifier`"},
      {kNoWindows, std::string(resources::shell_settings_json()),
       "tovi.json must define at least one window configuration\n"},
  };
  for (const Case& c : cases) {
    Startup s = startup();
    s.tovi_json = c.tovi_json;
    s.shell_settings_json = c.shell_json;
    EXPECT_EXIT(run_app(s), testing::ExitedWithCode(kFatalStartupExitCode),
                AllOf(HasSubstr(c.message), Not(HasSubstr("adding plugin"))));
  }
}

// A context factory that throws ends the process with exit code 101 and the panic message.
TEST_F(RunApp, ContextThatFailsEndsWith101) {
  Startup s = startup();
  s.create_context = [](shell::AssetTable, const shell::ShellConfig&) -> shell::AppContext {
    throw std::runtime_error("broken");
  };
  EXPECT_EXIT(run_app(s), testing::ExitedWithCode(101),
              HasSubstr("the generated Shell `Context` panicked during creation\n"));
}

// A backend that cannot build the application ends the process with exit code 1 and the build
// error in its message.
TEST_F(RunApp, ApplicationThatCannotBeBuiltEndsWith1) {
  backend.build_error = "cannot open display";
  EXPECT_EXIT(run_app(startup()), testing::ExitedWithCode(1),
              HasSubstr("[Tovi] Fatal error while building Shell application: cannot open display\n"));
}

// The wrapper ends the process with kFatalStartupExitCode and the setup error's text. A successful
// hook's Ok passes straight through.
TEST_F(RunApp, SetupHookErrorIsFatal) {
  shell::SetupHook failing = [](shell::App&) -> Status<> { return unexpected(std::string("no tray")); };
  shell::SetupHook guarded = end_start_up_on_setup_error(failing);
  shell::fake::FakeApp app{shell::AppBuilder{}};
  // The status is discarded because the child process exits inside the call.
  EXPECT_EXIT((void)guarded(app), testing::ExitedWithCode(kFatalStartupExitCode),
              HasSubstr("Failed to setup app: error encountered during setup hook: no tray\n"));

  shell::SetupHook passing = end_start_up_on_setup_error([](shell::App&) -> Status<> { return Ok{}; });
  EXPECT_TRUE(passing(app).ok());
}

}  // namespace
}  // namespace tovi::startup
