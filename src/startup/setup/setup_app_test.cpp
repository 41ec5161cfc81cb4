/*
 * Tests the start-up setup hook against a fake shell application, one step at a time. The fixture
 * builds inputs for a single web window and pre-creates the shell's own tray icon. It also swaps
 * in a recording global-shortcut plugin and a capability recorder that can be told to refuse. Each
 * test adjusts the inputs, runs setup_app with stderr captured, then inspects the fake app: the
 * granted capability, the shared state, the main window, the trays, the bound shortcut, pending
 * timers and the printed diagnostics. Parameterised suites cover each fatal step and each shortcut
 * problem that start-up survives.
 */
#include "startup/setup/setup_app.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/state/multi_window_state.h"
#include "fake_shell.h"
#include "shell/gtk/image_file/image_file.h"
#include "shell/permissions/permissions.h"
#include "util/temp_dir_for_tests.h"

namespace tovi::startup {
namespace {

using namespace std::chrono_literals;
using shell::fake::FakeApp;

// The expected capability copies this document's description, webviews and permissions but takes
// the configured-origins identifier instead of this one.
constexpr std::string_view kDocument = R"({"identifier": "tovi-capability", "description": "d",
  "webviews": ["tovi", "tovi-*"], "permissions": ["allow-set-zoom"]})";

// Stands in for the platform shortcut plugin. It keeps every shortcut it is asked to bind, and it
// fails the bind only when bind_error is set.
class RecordingShortcutPlugin : public shell::GlobalShortcutPlugin {
 public:
  // The shortcut is recorded before bind_error is checked, so even a failed bind leaves a trace in
  // `registered`.
  Status<> register_shortcut(const shell::Shortcut& shortcut) override {
    registered.push_back(shortcut);
    if (bind_error) return unexpected(*bind_error);
    return Ok{};
  }
  std::vector<shell::Shortcut> registered;
  std::optional<std::string> bind_error;
  // Filled in by the fixture's plugin factory with the handler the hook supplies. A test checks it
  // is non-empty to see that the hook wired one.
  shell::ShortcutHandler handler;
};

// Builds a minimal BMP file: 24-bit, bottom-up rows padded to four bytes.
void write_bmp(const std::filesystem::path& path, int width, int height) {
  // Each row of 3-byte pixels is rounded up to a multiple of four bytes. For width 3: 9 bytes,
  // then (9 + 3) / 4 * 4 = 12.
  const int row = (width * 3 + 3) / 4 * 4;
  // 54 is the 14-byte file header plus the 40-byte info header. For the 3x2 image used below the
  // file is 54 + 12 * 2 = 78 bytes.
  const int size = 54 + row * height;
  std::vector<unsigned char> b(size, 0);
  // Writes v little-endian, low byte first, as the BMP header fields are stored.
  auto put32 = [&](int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  // The header fields go at their standard offsets: file size, pixel-data offset, info-header
  // size, width, height and image size. A positive height means bottom-up rows, and compression
  // stays 0.
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, width);
  put32(22, height);
  b[26] = 1;   // planes
  b[28] = 24;  // bits per pixel
  put32(34, row * height);
  // Only the pixel area is filled; the header bytes written above are left as they are.
  for (int i = 54; i < size; ++i) b[i] = 0x80;
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // any test reads it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), size);
}

// Every test starts from this state: data home under a temp directory, one web window, no
// shortcut, and tray and multi-window off. The shell's own tray already exists, as it would after
// the application was built.
class SetupAppTest : public ::testing::Test {
 public:
  SetupAppTest() {
    app.data_home_value = data.path() / "data";
    inputs.tovi_config.windows.push_back(window("https://app.example.com/inbox"));
    inputs.shell_config.identifier = "com.example.tovi";
    inputs.visibility_handled = handled;
    inputs.capability_document = kDocument;
    inputs.shell_tray_id = "tovi-tray";
    inputs.read_image_file = shell::gtk::read_image_file;
    // Fails with plugin_error when a test sets it. Otherwise it hands out the fixture's single
    // shared plugin, so a test can compare the app's registered plugin with it by pointer.
    inputs.make_global_shortcut_plugin = [this](shell::ShortcutHandler handler)
        -> Result<std::shared_ptr<shell::GlobalShortcutPlugin>> {
      if (plugin_error) return unexpected(*plugin_error);
      shortcut_plugin->handler = std::move(handler);
      return std::shared_ptr<shell::GlobalShortcutPlugin>(shortcut_plugin);
    };
    // Every capability is recorded before refuse_capability is checked, so a refused one still
    // shows up in `added`.
    app.on_add_capability = [this](const shell::permissions::Capability& capability) -> Status<> {
      added.push_back(capability);
      if (refuse_capability) return unexpected(std::string("unknown permission"));
      return Ok{};
    };
    // The shell's own tray icon, made from its settings while the application was built.
    shell::TrayOptions shell_tray;
    // This matches inputs.shell_tray_id, which is how the hook finds the shell's icon in order to
    // remove it.
    shell_tray.id = "tovi-tray";
    (void)app.create_tray(std::move(shell_tray));
  }

  // The url_type defaults to "web", which is the type the hook grants remote origins for. The
  // fixed 800x600 size does not matter to these tests.
  static app::WindowConfig window(const char* url, const char* type = "web") {
    app::WindowConfig config;
    config.url = url;
    config.url_type = type;
    config.width = 800;
    config.height = 600;
    return config;
  }

  // Runs the hook with stderr captured into `diagnostics`.
  Status<> run() {
    ::testing::internal::CaptureStderr();
    // The capture brackets only the hook, so `diagnostics` holds exactly what setup_app printed.
    auto status = setup_app(app, inputs);
    diagnostics = ::testing::internal::GetCapturedStderr();
    return status;
  }

  // The tray the hook builds is looked up in the fake as "tray-1"; the shell's own icon is kept
  // under "tovi-tray".
  std::shared_ptr<FakeApp::FakeTray> app_tray() const { return app.fake_tray("tray-1"); }

  util::TempDirForTests data;
  FakeApp app{shell::AppBuilder{}};
  // Shared with the hook through inputs.visibility_handled, so a test can see when a handler or
  // the delayed show decides the main window's visibility.
  VisibilityHandledFlag handled = std::make_shared<std::atomic<bool>>(false);
  SetupInputs inputs;
  std::vector<shell::permissions::Capability> added;
  bool refuse_capability = false;
  std::shared_ptr<RecordingShortcutPlugin> shortcut_plugin = std::make_shared<RecordingShortcutPlugin>();
  std::optional<std::string> plugin_error;
  std::string diagnostics;
};

TEST_F(SetupAppTest, GrantsTheDocumentToTheConfiguredOriginsAsARemoteOnlyCapability) {
  inputs.tovi_config.windows.push_back(window("https://app.example.com/other"));
  inputs.tovi_config.windows.push_back(window("http://[::1]:8080/", "web"));
  ASSERT_TRUE(run().ok());
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].identifier, "tovi-configured-origins");
  EXPECT_FALSE(added[0].local);
  EXPECT_EQ(added[0].remote_urls, (std::vector<std::string>{"https://app.example.com/*", "http://[\\:\\:1]:8080/*"}));
  EXPECT_EQ(added[0].webviews, (std::vector<std::string>{"tovi", "tovi-*"}));
  EXPECT_EQ(added[0].permissions, (std::vector<std::string>{"allow-set-zoom"}));
  EXPECT_EQ(added[0].description, "d");
}

// Because run() succeeds with an unparsable document, the document was never parsed when no window
// is remote. The main window is still built under the label "tovi".
TEST_F(SetupAppTest, OnlyLocalWindowsAddNoCapabilityAndDoNotReadTheDocument) {
  inputs.tovi_config.windows = {window("index.html", "local")};
  inputs.capability_document = "not json";
  ASSERT_TRUE(run().ok());
  EXPECT_EQ(app.capabilities_added, 0u);
  EXPECT_NE(app.get_window("tovi"), nullptr);
}

// The hook's steps in order: grant the configured origins, store the shared state, build the main
// window, put the tray in place, bind the shortcut, plan the delayed show.
enum class Reached { Nothing, State, MainWindow };

// Each case names the input change that makes one step fail, the exact error the hook must return,
// and how far the build got before that step.
struct FailureCase {
  const char* name;
  std::function<void(SetupAppTest&)> arrange;
  const char* error;
  Reached reached;  // what was built before the failing step
};

class SetupAppFailure : public SetupAppTest, public ::testing::WithParamInterface<FailureCase> {};

// A shortcut is configured so the test can check that the failure stopped the hook before the
// shortcut step. Whatever Reached says may exist; nothing later may: no tray, no binding, no
// timer.
TEST_P(SetupAppFailure, EndsTheHookWithTheCauseAndBuildsNothingAfterIt) {
  inputs.activation_shortcut = "CmdOrCtrl+Shift+M";
  GetParam().arrange(*this);
  auto status = run();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), GetParam().error);
  const Reached reached = GetParam().reached;
  // The shared state is stored before the main window is built, so a window failure
  // (Reached::State) still leaves the state in the app.
  EXPECT_EQ(app.state<app::MultiWindowState>() != nullptr, reached != Reached::Nothing);
  EXPECT_EQ(app.get_window("tovi") != nullptr, reached == Reached::MainWindow);
  EXPECT_EQ(app_tray(), nullptr);
  EXPECT_TRUE(shortcut_plugin->registered.empty()) << "a shortcut was bound";
  EXPECT_EQ(app.fake_executor().pending_timers(), 0u) << "a delayed show was planned";
}

// The origin checks and the document parse all run before anything is stored, so those cases reach
// Nothing. The shell's own refusal text is returned unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetupAppFailure,
    ::testing::Values(
        FailureCase{"ftp", [](SetupAppTest& f) { f.inputs.tovi_config.windows[0].url = "ftp://files.example.com/"; },
                    "Remote IPC requires a literal HTTP or HTTPS origin", Reached::Nothing},
        FailureCase{"mailto", [](SetupAppTest& f) { f.inputs.tovi_config.windows[0].url = "mailto:a@example.com"; },
                    "Remote IPC requires a hostname", Reached::Nothing},
        FailureCase{"document", [](SetupAppTest& f) { f.inputs.capability_document = "{"; },
                    "EOF while parsing an object at line 1 column 1", Reached::Nothing},
        FailureCase{"refused", [](SetupAppTest& f) { f.refuse_capability = true; }, "unknown permission",
                    Reached::Nothing},
        FailureCase{"window", [](SetupAppTest& f) { f.app.build_window_error = "no display"; }, "no display",
                    Reached::State},
        FailureCase{"tray",
                    [](SetupAppTest& f) {
                      // The tray must be enabled, or the tray step never calls create_tray and the
                      // injected error is never hit.
                      f.inputs.tray_enabled = true;
                      f.app.create_tray_error = "no status notifier";
                    },
                    "no status notifier", Reached::MainWindow}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// The stored state starts with a window counter of 0 and a copy of the configuration equal to the
// input. The main window exists but is not visible.
TEST_F(SetupAppTest, StoresTheSharedStateAndBuildsTheMainWindowHidden) {
  ASSERT_TRUE(run().ok());
  auto state = app.state<app::MultiWindowState>();
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->window_counter.load(), 0u);
  EXPECT_EQ(state->tovi_config, inputs.tovi_config);
  auto main = app.fake_window("tovi");
  ASSERT_NE(main, nullptr);
  EXPECT_FALSE(main->visible);
}

// The first show fires at exactly 3000 ms: still hidden at 2999 ms, shown 1 ms later. Showing it
// also marks the visibility as handled.
TEST_F(SetupAppTest, DelayedFirstShowAfterThreeSecondsUnlessStartingHidden) {
  ASSERT_TRUE(run().ok());
  app.fake_executor().advance(2999ms);
  EXPECT_FALSE(app.fake_window("tovi")->visible);
  app.fake_executor().advance(1ms);
  EXPECT_TRUE(app.fake_window("tovi")->visible);
  EXPECT_TRUE(handled->load());
}

// Starting hidden leaves no timer at all, so the window stays hidden however much time passes.
TEST_F(SetupAppTest, StartingHiddenSchedulesNoShow) {
  inputs.start_hidden = true;
  ASSERT_TRUE(run().ok());
  EXPECT_EQ(app.fake_executor().pending_timers(), 0u);
  app.fake_executor().advance(10s);
  EXPECT_FALSE(app.fake_window("tovi")->visible);
}

// With the tray off the shell's own icon is removed and no replacement is built.
TEST_F(SetupAppTest, TrayOffRemovesTheShellsTrayIcon) {
  ASSERT_TRUE(run().ok());
  EXPECT_EQ(app.tray("tovi-tray"), nullptr);
  EXPECT_EQ(app_tray(), nullptr);
}

// Builds entries such as "quit=Quit" so one comparison checks both the ids and the order of the
// labels.
std::vector<std::string> menu_texts(const shell::Menu& menu) {
  std::vector<std::string> texts;
  for (const auto& item : menu.items) texts.push_back(item.id + "=" + item.text);
  return texts;
}

// Each iteration needs a new app with its own shell tray, because the hook removes that tray and
// builds "tray-1" on the app it runs against. "New Window" comes first, and only with
// multi_window.
TEST_F(SetupAppTest, TrayOnReplacesTheShellsIconWithTheApplicationsOwnMenu) {
  for (bool multi_window : {false, true}) {
    FakeApp fresh{shell::AppBuilder{}};
    fresh.data_home_value = data.path() / "data";
    shell::TrayOptions shell_tray;
    shell_tray.id = "tovi-tray";
    (void)fresh.create_tray(std::move(shell_tray));
    inputs.tray_enabled = true;
    inputs.multi_window = multi_window;
    ASSERT_TRUE(setup_app(fresh, inputs).ok());
    EXPECT_EQ(fresh.tray("tovi-tray"), nullptr);
    auto tray = fresh.fake_tray("tray-1");
    ASSERT_NE(tray, nullptr);
    EXPECT_FALSE(tray->options.title.has_value());
    EXPECT_FALSE(tray->options.tooltip.has_value());
    std::vector<std::string> expected = {"hide_app=Hide", "show_app=Show", "quit=Quit"};
    if (multi_window) expected.insert(expected.begin(), "tray_new_window=New Window");
    EXPECT_EQ(menu_texts(*tray->options.menu), expected);

    // The handlers are wired: "Hide" decides the main window's visibility.
    handled->store(false);
    fresh.tray_menu_event("tray-1", "hide_app");
    EXPECT_TRUE(handled->load());
  }
}

// The configured 3x2 file wins over the app's 16x16 default icon: the tray icon's size shows which
// source was used.
TEST_F(SetupAppTest, TrayIconComesFromTheFileThenTheWindowIconThenNothing) {
  inputs.tray_enabled = true;
  const std::vector<std::uint8_t> pixels(16 * 16 * 4, 0xff);
  app.default_icon = shell::Image::borrowed(16, 16, pixels);

  write_bmp(data.path() / "tray.bmp", 3, 2);
  inputs.tovi_config.system_tray_path = (data.path() / "tray.bmp").string();
  ASSERT_TRUE(run().ok());
  ASSERT_TRUE(app_tray()->options.icon.has_value());
  EXPECT_EQ(app_tray()->options.icon->width(), 3u);
  EXPECT_EQ(app_tray()->options.icon->height(), 2u);
  EXPECT_TRUE(app_tray()->options.icon->valid());
}

// Neither a missing file nor a file that cannot be decoded prints anything. Both fall back to the
// 16-pixel-wide default icon; a new app is used for each name.
TEST_F(SetupAppTest, MissingOrUndecodableTrayIconFileFallsBackSilently) {
  inputs.tray_enabled = true;
  const std::vector<std::uint8_t> pixels(16 * 16 * 4, 0xff);
  app.default_icon = shell::Image::borrowed(16, 16, pixels);
  std::ofstream(data.path() / "broken.png") << "not an image";
  for (auto name : {"missing.png", "broken.png"}) {
    FakeApp fresh{shell::AppBuilder{}};
    fresh.data_home_value = data.path() / "data";
    fresh.default_icon = app.default_icon;
    inputs.tovi_config.system_tray_path = (data.path() / name).string();
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(setup_app(fresh, inputs).ok());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << name;
    ASSERT_TRUE(fresh.fake_tray("tray-1")->options.icon.has_value()) << name;
    EXPECT_EQ(fresh.fake_tray("tray-1")->options.icon->width(), 16u) << name;
  }
}

// With no configured file and no default icon, exactly one line is printed and the tray is still
// built, without an icon.
TEST_F(SetupAppTest, NoIconAtAllBuildsTheTrayWithoutOneAndSaysSo) {
  inputs.tray_enabled = true;
  ASSERT_TRUE(run().ok());
  EXPECT_EQ(diagnostics, "[Tovi] No tray icon available; tray will build without an icon.\n");
  ASSERT_NE(app_tray(), nullptr);
  EXPECT_FALSE(app_tray()->options.icon.has_value());
}

// "Ctrl+Shift+K" binds the W3C code "KeyK". The plugin registered as "global-shortcut" is the very
// object the factory returned.
TEST_F(SetupAppTest, ValidShortcutAddsThePluginAndBindsIt) {
  inputs.activation_shortcut = "Ctrl+Shift+K";
  ASSERT_TRUE(run().ok());
  EXPECT_EQ(diagnostics, "");
  EXPECT_EQ(app.plugin("global-shortcut"), shortcut_plugin);
  ASSERT_EQ(shortcut_plugin->registered.size(), 1u);
  EXPECT_EQ(shortcut_plugin->registered[0].key, "KeyK");
  ASSERT_TRUE(shortcut_plugin->handler);
}

// plugin_added tells whether the failure happened after the plugin was added to the app (a bind
// error) or before it (a parse or factory error).
struct ShortcutProblem {
  const char* name;
  std::string shortcut;
  std::function<void(SetupAppTest&)> arrange;
  const char* diagnostic;
  bool plugin_added;
};

class SetupShortcutProblem : public SetupAppTest, public ::testing::WithParamInterface<ShortcutProblem> {};

// Each problem prints exactly its one line and nothing else. The three-second first show still
// happens, which shows that start-up went on.
TEST_P(SetupShortcutProblem, PrintsOneLineAndTheStartUpGoesOn) {
  const auto& c = GetParam();
  inputs.activation_shortcut = c.shortcut;
  c.arrange(*this);
  ASSERT_TRUE(run().ok());
  EXPECT_EQ(diagnostics, c.diagnostic);
  EXPECT_EQ(app.plugin("global-shortcut") != nullptr, c.plugin_added);
  app.fake_executor().advance(3s);
  EXPECT_TRUE(app.fake_window("tovi")->visible);
}

// A lone "  " is one token, so it is not trimmed. It misses the key table and, being all blanks,
// is reported as naming no key. A factory error means no plugin is added; a bind error comes after
// adding it.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetupShortcutProblem,
    ::testing::Values(
        ShortcutProblem{"blanks", "  ", [](SetupAppTest&) {},
                        "[Tovi] Invalid activation shortcut '  ': the shortcut names no key\n", false},
        ShortcutProblem{"unknown", "Ctrl+Hyper", [](SetupAppTest&) {},
                        "[Tovi] Invalid activation shortcut 'Ctrl+Hyper': unknown key `Hyper`\n", false},
        ShortcutProblem{"no_plugin", "Ctrl+K", [](SetupAppTest& f) { f.plugin_error = "no X11 display"; },
                        "[Tovi] Failed to register global shortcut plugin 'Ctrl+K': no X11 display; continuing "
                        "without it.\n",
                        false},
        ShortcutProblem{"taken", "Ctrl+K",
                        [](SetupAppTest& f) { f.shortcut_plugin->bind_error = "the key is already grabbed"; },
                        "[Tovi] Failed to bind global shortcut 'Ctrl+K': the key is already grabbed\n", true}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// A plugin already added under the same name makes adding the fixture's plugin fail. The fixture's
// plugin is then never asked to bind.
TEST_F(SetupAppTest, ShortcutPluginThatCannotBeAddedIsReported) {
  inputs.activation_shortcut = "Ctrl+K";
  (void)app.add_plugin(std::make_shared<RecordingShortcutPlugin>());  // the name is taken
  ASSERT_TRUE(run().ok());
  // rfind with position 0 tests only for a prefix; the rest of the line carries the shell's own
  // error text.
  EXPECT_EQ(diagnostics.rfind("[Tovi] Failed to register global shortcut plugin 'Ctrl+K': ", 0), 0u) << diagnostics;
  EXPECT_TRUE(shortcut_plugin->registered.empty());
}

}  // namespace
}  // namespace tovi::startup
