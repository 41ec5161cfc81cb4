#include "app/window/web_view_window.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/window/last_url_file.h"
#include "fake_shell.h"
#include "util/temp_dir_for_tests.h"

namespace tovi::app {
namespace {

namespace fs = std::filesystem;
using shell::fake::FakeApp;
using shell::fake::FakeWindow;

WindowConfig configured_window() {
  WindowConfig window;
  window.url = "https://app.example/start";
  window.url_type = "web";
  window.width = 1200;
  window.height = 900;
  window.resizable = true;
  window.enable_drag_drop = true;
  return window;
}

class BuildWebviewWindow : public testing::Test {
 protected:
  BuildWebviewWindow() : app_(shell::AppBuilder{}) {
    app_.data_home_value = dir_.path() / "data";
    tovi_.windows.push_back(configured_window());
    tovi_.user_agent.linux = "TestAgent/1.0";
    shell_.product_name = "Melowyn";
    shell_.identifier = "com.example.tovi";
    app_.identifier_value = shell_.identifier;
  }

  WindowConfig& window() { return tovi_.windows.front(); }
  fs::path last_url_file() const { return dir_.path() / "data" / "com.example.tovi" / "last-url.txt"; }
  void store_last_url(const std::string& text) const {
    fs::create_directories(last_url_file().parent_path());
    std::ofstream(last_url_file(), std::ios::binary) << text;
  }

  std::shared_ptr<FakeWindow> open(const std::string& label = "tovi") {
    auto built = open_configured_window(app_, tovi_, shell_, label);
    EXPECT_TRUE(built.ok()) << (built.ok() ? "" : built.error());
    return built.ok() ? app_.fake_window(label) : nullptr;
  }

  static std::string address_of(const FakeWindow& window) {
    if (const auto* external = std::get_if<shell::ExternalUrl>(&window.options().url)) return external->url;
    return "app:" + std::get<shell::AppPath>(window.options().url).path;
  }

  util::TempDirForTests dir_;
  FakeApp app_;
  ToviConfig tovi_;
  shell::ShellConfig shell_;
};

TEST_F(BuildWebviewWindow, OptionsFollowTheFirstWindowDescription) {
  app_.monitor_scale = 1.5;
  window().min_height = 500;
  window().dark_mode = true;
  window().hide_window_decorations = true;
  window().always_on_top = true;
  window().enable_drag_drop = false;
  window().ignore_certificate_errors = true;
  tovi_.proxy_url = "socks5://127.0.0.1";
  tovi_.windows.push_back(configured_window());
  tovi_.windows.back().title = "Second description is never used";

  const auto built = open();
  ASSERT_TRUE(built);
  const shell::WindowOptions& options = built->options();
  EXPECT_EQ(options.label, "tovi");
  EXPECT_FALSE(options.visible);
  EXPECT_EQ(options.title, "Melowyn");
  EXPECT_EQ(options.user_agent, "TestAgent/1.0");
  EXPECT_EQ(options.inner_size, (shell::LogicalSize{800, 600}));
  EXPECT_EQ(options.min_inner_size, (shell::LogicalSize{1200, 500}));
  EXPECT_TRUE(options.resizable);
  EXPECT_TRUE(options.always_on_top);
  EXPECT_FALSE(options.decorations);
  EXPECT_EQ(options.theme, shell::Theme::Dark);
  EXPECT_FALSE(options.drag_drop);
  EXPECT_FALSE(options.focused);
  EXPECT_EQ(options.profile_dir, dir_.path() / "data" / "Melowyn");
  EXPECT_TRUE(fs::is_directory(dir_.path() / "data" / "Melowyn"));
  EXPECT_EQ(options.proxy_url, "socks5://127.0.0.1");
  EXPECT_TRUE(options.browser_arguments.ends_with(" --ignore-certificate-errors --proxy-server=socks5://127.0.0.1:1080"));
  EXPECT_EQ(options.init_scripts.size(), 9u);
  EXPECT_TRUE(options.on_new_window && options.on_download && options.on_navigation);
  EXPECT_TRUE(options.on_navigation("https://elsewhere.example/"));
  EXPECT_EQ(address_of(*built), "app:https://app.example/start");
}

TEST_F(BuildWebviewWindow, EveryCommittedDocumentOfAnotherOriginIsShownAtTheConfiguredZoom) {
  window().zoom = 250;
  const auto built = open();
  ASSERT_TRUE(built);
  const auto& committed = built->options().on_document;
  ASSERT_TRUE(committed);
  committed(*built, "https://app.example/start");
  EXPECT_EQ(built->zoom, 2.0);  // kept within the web view's range
  built->zoom = 1.3;            // the page's own stored level
  committed(*built, "https://app.example/inbox");
  EXPECT_EQ(built->zoom, 1.3);
  committed(*built, "https://elsewhere.example/");
  EXPECT_EQ(built->zoom, 2.0);
}

TEST_F(BuildWebviewWindow, NoProductNameGivesTheDefaultProfileFolderAndEmptyTitle) {
  shell_.product_name.reset();
  const auto built = open();
  ASSERT_TRUE(built);
  EXPECT_EQ(built->options().profile_dir, dir_.path() / "data" / "tovi");
  EXPECT_EQ(built->options().title, "");
}

TEST_F(BuildWebviewWindow, LastAddressRestoreRules) {
  struct Case {
    const char* what;
    std::string label;
    std::string url_type;
    bool incognito;
    std::optional<std::string> stored;
    std::string expected;
  };
  const std::string configured = "app:https://app.example/start";
  const Case cases[] = {
      {"restored", "tovi", "web", false, "https://app.example/inbox#t4\n", "https://app.example/inbox#t4"},
      {"missing file", "tovi", "web", false, std::nullopt, configured},
      {"file address", "tovi", "web", false, "file:///etc/passwd", configured},
      {"about:blank", "tovi", "web", false, "about:blank", configured},
      {"not UTF-8", "tovi", "web", false, "https://app.example/\xff", configured},
      {"huge", "tovi", "web", false, "https://app.example/" + std::string(kLastUrlFileLimit, 'a'), configured},
      {"local", "tovi", "local", false, "https://app.example/inbox", configured},
      {"incognito", "tovi", "web", true, "https://app.example/inbox", configured},
      {"further window", "tovi-1", "web", false, "https://app.example/inbox", configured},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeApp app(shell::AppBuilder{});
    app.data_home_value = app_.data_home_value;
    app.identifier_value = app_.identifier_value;
    fs::remove(last_url_file());
    if (c.stored) store_last_url(*c.stored);
    window().url_type = c.url_type;
    window().incognito = c.incognito;

    auto built = open_configured_window(app, tovi_, shell_, c.label);
    ASSERT_TRUE(built.ok()) << built.error();
    EXPECT_EQ(address_of(*app.fake_window(c.label)), c.expected);
  }
}

TEST_F(BuildWebviewWindow, ConfigurationErrors) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::string error;
  };
  const Case cases[] = {
      {"no window description", [this] { tovi_.windows.clear(); },
       "tovi.json must define at least one window configuration"},
      {"unknown url_type", [this] { window().url_type = "remote"; },
       "url_type must be 'web' or 'local', got 'remote'"},
      {"no data home", [this] { app_.data_home_value.reset(); },
       "Failed to resolve config dir: "},
      {"profile folder blocked by a file",
       [this] {
         fs::create_directories(dir_.path() / "data");
         std::ofstream(dir_.path() / "data" / "Melowyn") << "file";
       },
       "Can't create dir " + (dir_.path() / "data" / "Melowyn").string() + ": "},
      {"build refused", [this] { app_.build_window_error = "label in use"; }, "label in use"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    const auto built = open_configured_window(app_, tovi_, shell_, "tovi");
    ASSERT_FALSE(built.ok());
    EXPECT_TRUE(built.error().starts_with(c.error)) << built.error();
    // Put the fixture back for the next case.
    tovi_.windows = {configured_window()};
    app_.data_home_value = dir_.path() / "data";
    app_.build_window_error.reset();
    fs::remove_all(dir_.path() / "data");
  }
}

TEST_F(BuildWebviewWindow, EmptyWindowListStillLeavesTheProfileFolder) {
  tovi_.windows.clear();
  EXPECT_FALSE(build_webview_window(app_, tovi_, shell_, {shell::AppPath{"x"}, std::nullopt, "tovi", false}).ok());
  EXPECT_TRUE(fs::is_directory(dir_.path() / "data" / "Melowyn"));
}

TEST_F(BuildWebviewWindow, PopupSizeWinsAndTheWindowTakesFocus) {
  shell::PopupFeatures features;
  features.size = shell::LogicalSize{320, 240};
  features.position = shell::LogicalPosition{10, 20};
  auto built = build_webview_window(
      app_, tovi_, shell_, {shell::ExternalUrl{"about:blank"}, features, "tovi-1", true});
  ASSERT_TRUE(built.ok());
  const auto window = app_.fake_window("tovi-1");
  EXPECT_EQ(window->options().inner_size, (shell::LogicalSize{320, 240}));
  ASSERT_TRUE(window->options().popup);
  EXPECT_EQ(window->options().popup->position, (shell::LogicalPosition{10, 20}));
  EXPECT_TRUE(window->options().focused);
  EXPECT_TRUE(window->options().visible);
  EXPECT_EQ(address_of(*window), "about:blank");
}

TEST_F(BuildWebviewWindow, PasswordAutosaveReachesTheWebViewAfterTheBuild) {
  struct Case {
    bool autosave;
    bool incognito;
    bool expected;
  };
  const Case cases[] = {{true, false, true}, {false, false, false}, {true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.autosave << c.incognito);
    FakeApp app(shell::AppBuilder{});
    app.data_home_value = app_.data_home_value;
    window().password_autosave = c.autosave;
    window().incognito = c.incognito;
    ASSERT_TRUE(open_configured_window(app, tovi_, shell_, "tovi").ok());
    const auto built = app.fake_window("tovi");
    EXPECT_FALSE(built->password_autosave.has_value());
    app.fake_executor().run_ready();
    EXPECT_EQ(built->password_autosave, c.expected);
  }
}

}  // namespace
}  // namespace tovi::app
