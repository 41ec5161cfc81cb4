/*
 * Drives the pop-up and download hooks against a fake shell application whose windows record
 * titles, focus, evaluated scripts and navigation calls. The fixture builds the main window "tovi"
 * and points the download folder into a temporary directory; each test then stores the shared
 * multi-window state or leaves it out on purpose. Pop-up tests check which addresses get a window,
 * which label it takes from the shared counter, and its title. Download tests check the chosen
 * file, the files created, the stderr diagnostics and the toasts shown.
 */
#include "app/window/web_view_events.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "app/downloads/download_status.h"
#include "app/state/multi_window_state.h"
#include "app/toast/toast.h"
#include "app/window/native_history_step.h"
#include "fake_shell.h"
#include "util/temp_dir_for_tests.h"

namespace tovi::app {
namespace {

using shell::fake::FakeApp;
namespace fs = std::filesystem;

class WebViewEventsTest : public ::testing::Test {
 public:
  WebViewEventsTest() {
    setenv("LANG", "en_US.UTF-8", 1);
    // Data and home folders live in the temporary directory; the home folder is what a "~/"
    // download folder expands against.
    app.data_home_value = temp.path() / "data";
    app.home_value = temp.path() / "home";
    WindowConfig window;
    window.url = "https://app.example.com/";
    window.url_type = "web";
    window.width = 800;
    window.height = 600;
    config.windows.push_back(window);
    // The download folder is absolute, so it resolves unless a test changes it.
    config.download_dir = (temp.path() / "downloads").string();
    shell_config.identifier = "com.example.tovi";
    // Every handler call needs a window, so the main one exists from the start.
    build("tovi");
  }

  // The state gets its own copy of the configuration, so a test that changes config must do so
  // before calling this.
  void store_state() { app.manage(std::make_shared<MultiWindowState>(shell_config, clone_tovi_config(config))); }
  void build(const char* label) {
    shell::WindowOptions options;
    options.label = label;
    (void)app.build_window(std::move(options));
  }
  // The context copies config too, with new_window deciding whether any address or only
  // about:blank may open a window.
  NewWindowContext context(bool new_window) { return NewWindowContext{shell_config, &app, config, new_window}; }

  // Runs the requested event and returns the destination chosen, or nullopt when cancelled.
  std::optional<std::string> request(const fs::path& proposed, const std::string& url, const char* label = "tovi") {
    shell::DownloadEvent event = shell::DownloadRequested{url, proposed};
    // A false return means the handler cancelled the download.
    if (!handle_download_event(DownloadHandlerContext{&app}, *app.get_window(label), event)) return std::nullopt;
    // On success the handler has rewritten the destination inside the event, so that value is the
    // choice.
    return std::get<shell::DownloadRequested>(event).destination.string();
  }
  std::string in_downloads(const std::string& name) const { return (temp.path() / "downloads" / name).string(); }

  util::TempDirForTests temp;
  FakeApp app{shell::AppBuilder{}};
  ToviConfig config;
  shell::ShellConfig shell_config;
};

TEST_F(WebViewEventsTest, WithoutNewWindowOnlyBlankPopUpsGetAWindow) {
  store_state();
  ::testing::internal::CaptureStderr();
  // Other sites, about:srcdoc, javascript: and an unparsable address are all denied before the
  // state is consulted, so they print nothing and build nothing.
  for (const char* denied : {"https://other.example/", "about:srcdoc", "javascript:alert(1)", "not a url"}) {
    EXPECT_TRUE(std::holds_alternative<shell::NewWindowDeny>(handle_new_window_request(context(false), denied, {})))
        << denied;
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(app.windows().size(), 1u);

  auto answer = handle_new_window_request(context(false), "about:blank", {});
  ASSERT_TRUE(std::holds_alternative<shell::NewWindowCreate>(answer));
  // The label "tovi-1" shows that the denied requests above took no number from the counter.
  auto popup = app.fake_window("tovi-1");  // denied requests used no number
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(std::get<shell::NewWindowCreate>(answer).window, popup);
  EXPECT_TRUE(popup->visible);
  EXPECT_TRUE(popup->focused);
  // about:blank has no host, so the title falls back to the address itself.
  EXPECT_EQ(popup->title, "about:blank");
  EXPECT_EQ(popup->current_url, "about:blank");
}

TEST_F(WebViewEventsTest, WithNewWindowAnyPopUpOpensTitledWithItsHostAndSharesTheCounter) {
  store_state();
  // Taking one label here moves the shared counter, so the pop-up must get "tovi-2".
  app.state<MultiWindowState>()->next_window_label();  // a further window took "tovi-1"
  shell::PopupFeatures features;
  features.size = shell::LogicalSize{300, 200};
  auto answer = handle_new_window_request(context(true), "https://docs.example.com:8443/a?b#c", features);
  ASSERT_TRUE(std::holds_alternative<shell::NewWindowCreate>(answer));
  auto popup = app.fake_window("tovi-2");
  ASSERT_NE(popup, nullptr);
  // The title is the hostname alone, without port, path, query or fragment.
  EXPECT_EQ(popup->title, "docs.example.com");
  EXPECT_EQ(popup->size, (shell::LogicalSize{300, 200}));
  // The pop-up consumed "tovi-2", so the counter continues at "tovi-3".
  EXPECT_EQ(app.state<MultiWindowState>()->next_window_label(), "tovi-3");
}

TEST_F(WebViewEventsTest, AFailedBuildIsReportedDeniedAndUsesItsNumber) {
  store_state();
  app.build_window_error = "no display";
  ::testing::internal::CaptureStderr();
  auto answer = handle_new_window_request(context(false), "about:blank", {});
  // The build error is printed with the diagnostic prefix, and the page is denied a window.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[Tovi] Failed to open requested window: no display\n");
  EXPECT_TRUE(std::holds_alternative<shell::NewWindowDeny>(answer));
  // The failed build still used "tovi-1", so the next label is "tovi-2".
  EXPECT_EQ(app.state<MultiWindowState>()->next_window_label(), "tovi-2");
}

// name labels the test case, proposed is the engine's destination, url is the download's address,
// and file is the expected name inside the download folder.
struct NameCase {
  const char* name;
  fs::path proposed;
  const char* url;
  const char* file;
};

class DownloadName : public WebViewEventsTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(DownloadName, StaysInsideTheDownloadFolder) {
  store_state();
  const auto& c = GetParam();
  EXPECT_EQ(request(c.proposed, c.url), in_downloads(c.file));
}

// The table follows the order proposed name, then the address's last path segment, then
// "download". Query and fragment never reach the name, and percent escapes stay as written, so
// they cannot climb out of the folder. A trailing slash, a blob: or data: address without a
// proposed name, "..", and a name with a colon all end as "download". Backslashes leave only the
// last part, control characters become "_", and each undecodable byte becomes U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Table, DownloadName,
    ::testing::Values(
        NameCase{"proposed", "/tmp/engine/report.pdf", "https://h.example/a/b.bin", "report.pdf"},
        NameCase{"from_url", "", "https://h.example/files/data.csv?x=1#y", "data.csv"},
        NameCase{"url_as_written", "", "https://h.example/%2e%2e%2fetc%2fpasswd", "%2e%2e%2fetc%2fpasswd"},
        NameCase{"neither", "/tmp/engine/", "https://h.example/dir/", "download"},
        NameCase{"blob", "", "blob:https://h.example/5d1c", "download"},
        NameCase{"data_with_name", "/tmp/engine/pic.png", "data:image/png;base64,AAAA", "pic.png"},
        NameCase{"dot_dot", "/tmp/engine/..", "https://h.example/x", "download"},
        NameCase{"backslashes", "/tmp/engine/a\\..\\..\\evil.sh", "https://h.example/x", "evil.sh"},
        NameCase{"control", "/tmp/engine/a\nb\x01.txt", "https://h.example/x", "a_b_.txt"},
        NameCase{"colon", "/tmp/engine/c:boot.ini", "https://h.example/x", "download"},
        NameCase{"not_utf8", "/tmp/engine/\xff\xfe.bin", "https://h.example/x", "\xEF\xBF\xBD\xEF\xBF\xBD.bin"}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST_F(WebViewEventsTest, EachDownloadCreatesAFileOfItsOwnForTheEngineAndNoToast) {
  store_state();
  // The file exists as soon as the name is chosen, so the next download of that name gets another.
  for (const char* expected : {"a.pdf", "a-1.pdf", "a-2.pdf"}) {
    shell::DownloadEvent event = shell::DownloadRequested{"https://h.example/a.pdf", "/tmp/engine/a.pdf"};
    ASSERT_TRUE(handle_download_event(DownloadHandlerContext{&app}, *app.get_window("tovi"), event));
    const auto& request = std::get<shell::DownloadRequested>(event);
    EXPECT_EQ(request.destination, in_downloads(expected));
    // reserved tells the engine that the file at the destination was created by the handler.
    EXPECT_TRUE(request.reserved);
    EXPECT_TRUE(fs::is_regular_file(request.destination));
  }
  // A successful request shows no toast; only the end of a download does.
  EXPECT_TRUE(app.fake_window("tovi")->evaluated.empty());
}

TEST_F(WebViewEventsTest, WithNoFreeNameLeftTheDownloadIsRefusedAndNothingIsTouched) {
  store_state();
  fs::create_directories(temp.path() / "downloads");
  // The only name the handler could use is already taken by a file with content that must survive.
  std::ofstream(in_downloads("x-4294967295.bin")) << "precious";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(request("/tmp/engine/x-4294967295.bin", "https://h.example/x"), std::nullopt);
  // The file_exists failure from creating the file is worded as no free name being left.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[Tovi] Cannot create the download file " + in_downloads("x-4294967295.bin") +
                ": no free file name is left\n");
  std::ifstream kept(in_downloads("x-4294967295.bin"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "precious");
  // The folder still holds only the original file, and the user sees the failure toast.
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.path() / "downloads"), fs::directory_iterator()), 1);
  EXPECT_EQ(app.fake_window("tovi")->evaluated, std::vector<std::string>{app::toast_script("Download failed~")});
}

TEST_F(WebViewEventsTest, NoUsableFolderCancelsWithADiagnosticAndTheCannotSaveToast) {
  // A relative folder fails to resolve, so the request is cancelled with the cannot-save toast.
  config.download_dir = "relative/dir";
  store_state();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(request("/tmp/engine/a.pdf", "https://h.example/a.pdf"), std::nullopt);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[Tovi] Failed to resolve download dir: Download directory must be an absolute path or ~/path\n");
  EXPECT_EQ(app.fake_window("tovi")->evaluated,
            std::vector<std::string>{app::toast_script("Cannot save to the download directory~")});
}

TEST_F(WebViewEventsTest, WithoutTheSharedStateTheDownloadIsCancelled) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(request("/tmp/engine/a.pdf", "https://h.example/a.pdf"), std::nullopt);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[Tovi] Failed to resolve download dir: Missing app download configuration\n");
}

TEST_F(WebViewEventsTest, AFolderThatIsNotUtf8IsRefusedWithoutAToast) {
  config.download_dir = "~/dl";
  store_state();
  // The home path changes after the state is stored, because the home folder is read when the
  // request runs; "~/dl" then expands to a path that is not UTF-8.
  app.home_value = temp.path() / "home\xff";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(request("/tmp/engine/a.pdf", "https://h.example/a.pdf"), std::nullopt);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[Tovi] Download destination is not valid UTF-8\n");
  // This refusal prints a diagnostic but shows no toast.
  EXPECT_TRUE(app.fake_window("tovi")->evaluated.empty());
}

TEST_F(WebViewEventsTest, TheEndOfADownloadIsToastedInItsWindowElseInTheMainWindow) {
  store_state();
  build("tovi-1");
  auto finish = [&](const char* label, bool success) {
    shell::DownloadEvent event = shell::DownloadFinished{"https://h.example/a.pdf", std::nullopt, success};
    EXPECT_TRUE(handle_download_event(DownloadHandlerContext{&app}, *app.get_window(label), event));
  };
  finish("tovi-1", true);
  // A finished download is toasted in the window that downloaded it.
  EXPECT_EQ(app.fake_window("tovi-1")->evaluated.back(),
            app::toast_script("Download successful, saved to download directory~"));

  // The handle is kept so the closed pop-up's window object can still be passed to the handler.
  auto popup = app.get_window("tovi-1");
  ASSERT_TRUE(app.request_close("tovi-1"));
  shell::DownloadEvent failed = shell::DownloadFinished{"https://h.example/a.pdf", std::nullopt, false};
  EXPECT_TRUE(handle_download_event(DownloadHandlerContext{&app}, *popup, failed));
  // The pop-up's label no longer resolves, so the failure toast goes to the main window.
  EXPECT_EQ(app.fake_window("tovi")->evaluated, std::vector<std::string>{app::toast_script("Download failed~")});

  ASSERT_TRUE(app.request_close("tovi"));  // no window left: nothing happens
  // With no window left the toast is dropped, yet the handler still returns true.
  EXPECT_TRUE(handle_download_event(DownloadHandlerContext{&app}, *popup, failed));
}

TEST_F(WebViewEventsTest, HistoryStepGoesBackOrForward) {
  auto& window = *app.fake_window("tovi");
  native_history_step(window, true);
  native_history_step(window, false);
  // The fake window logs engine calls in order, so one step each way gives exactly these two
  // entries.
  EXPECT_EQ(window.log, (std::vector<std::string>{"go_back", "go_forward"}));
}

}  // namespace
}  // namespace tovi::app
