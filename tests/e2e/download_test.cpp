// Downloads from a link with the download attribute land in the XDG download folder, each under a
// name of its own, along both of their routes: the download command, for pages of the configured
// origin, and the engine's own download, which the page falls back to where the command is refused.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include "app_test.h"

namespace tovi::e2e {
namespace {

struct DownloadRoute {
  const char* name;
  const char* root_page;  // leads to download.html on the origin of the route

  friend void PrintTo(const DownloadRoute& route, std::ostream* out) { *out << route.name; }
};

class DownloadTest : public AppTest, public ::testing::WithParamInterface<DownloadRoute> {};

std::set<std::string> names_in(const std::filesystem::path& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

TEST_P(DownloadTest, LinkSavesIntoTheXdgDownloadFolderAndASecondCopyGetsAUniqueName) {
  site().serve_at_root(GetParam().root_page);
  auto& app = launch();
  ASSERT_TRUE(site().wait_for_report("loaded", kStartTimeout));
  auto window = wait_until_shown(app, kMainTitle);
  ASSERT_TRUE(window);
  const std::string notes = read_text(site().pages() / "files" / "notes.txt");
  auto saved_as = [&](const char* name) { return read_text(download_dir() / name) == notes; };

  // The link fills the page: a real click anywhere in it.
  display().click(window->id, 100, 100);
  ASSERT_TRUE(eventually([&] { return saved_as("notes.txt"); }, kStepTimeout)) << "first download missing";
  display().click(window->id, 100, 100);
  EXPECT_TRUE(eventually([&] { return saved_as("notes-1.txt"); }, kStepTimeout)) << "second download missing";
  // Nothing else: no partial file, and the first copy was not overwritten.
  EXPECT_TRUE(eventually(
      [&] { return names_in(download_dir()) == std::set<std::string>{"notes.txt", "notes-1.txt"}; }, kStepTimeout));
  EXPECT_TRUE(saved_as("notes.txt"));
}

INSTANTIATE_TEST_SUITE_P(Routes, DownloadTest,
                         ::testing::Values(DownloadRoute{"DownloadCommand", "download.html"},
                                           DownloadRoute{"EngineDownload", "to-foreign-download.html"}),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// The download client and its TLS stack are not loaded for the first window, only by the first
// download through the command.
class DownloadClientTest : public AppTest {};

TEST_F(DownloadClientTest, IsLoadedByTheFirstDownloadOnly) {
  site().serve_at_root("download.html");
  auto& app = launch();
  ASSERT_TRUE(site().wait_for_report("loaded", kStartTimeout));
  auto window = wait_until_shown(app, kMainTitle);
  ASSERT_TRUE(window);
  EXPECT_FALSE(maps_file(app.pid(), "/libcurl")) << "libcurl mapped before any download";

  display().click(window->id, 100, 100);
  const std::string notes = read_text(site().pages() / "files" / "notes.txt");
  ASSERT_TRUE(eventually([&] { return read_text(download_dir() / "notes.txt") == notes; }, kStepTimeout));
  EXPECT_TRUE(maps_file(app.pid(), "/libcurl"));
}

// The engine's own downloads, started by frames and pop-ups of the configured origin.
class EngineDownloadTest : public AppTest {
 protected:
  static constexpr const char* kSucceeded = "Download successful, saved to download directory~";
  static constexpr const char* kFailed = "Download failed~";

  // The toasts the page reported, in order, once `count` of them arrived.
  std::vector<std::string> toasts(std::size_t count) {
    std::vector<std::string> seen;
    for (std::size_t i = 1; i <= count; ++i) {
      auto toast = site().wait_for_report("toast-" + std::to_string(i), kStepTimeout);
      if (!toast) break;
      seen.push_back(*toast);
    }
    return seen;
  }

  std::map<std::string, std::string> files_in_download_dir() {
    std::map<std::string, std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(download_dir(), error)) {
      files[entry.path().filename().string()] = read_text(entry.path());
    }
    return files;
  }
};

// Six downloads of one name at once each get a name of their own; neither a file already there nor
// the file of the last name the counter can reach is touched.
TEST_F(EngineDownloadTest, SimultaneousDownloadsOfOneNameAllLandAndNothingExistingIsTouched) {
  std::filesystem::create_directories(download_dir());
  std::ofstream(download_dir() / "same.bin") << "older file";
  std::ofstream(download_dir() / "x-4294967295.bin") << "precious";
  site().serve_at_root("downloads.html");
  auto& app = launch();
  ASSERT_TRUE(site().wait_for_report("loaded", kStartTimeout));

  std::map<std::string, std::string> expected = {{"same.bin", "older file"}, {"x-4294967295.bin", "precious"}};
  for (int i = 1; i <= 6; ++i) expected["same-" + std::to_string(i) + ".bin"] = "copy " + std::to_string(i);
  std::set<std::string> expected_bodies;
  for (const auto& [name, body] : expected) expected_bodies.insert(body);
  auto bodies_now = [&] {
    std::set<std::string> bodies;
    for (const auto& [name, body] : files_in_download_dir()) bodies.insert(body);
    return bodies;
  };
  EXPECT_TRUE(eventually([&] { return bodies_now() == expected_bodies; }, kStepTimeout))
      << testing::PrintToString(files_in_download_dir());
  // Which copy got which number depends on the order of arrival; the names are these.
  std::set<std::string> names;
  for (const auto& [name, body] : files_in_download_dir()) names.insert(name);
  std::set<std::string> expected_names;
  for (const auto& [name, body] : expected) expected_names.insert(name);
  EXPECT_EQ(names, expected_names);
  EXPECT_EQ(read_text(download_dir() / "same.bin"), "older file");
  EXPECT_EQ(read_text(download_dir() / "x-4294967295.bin"), "precious");

  // Six successes and one refusal, none of them told as the other.
  auto seen = toasts(7);
  std::multiset<std::string> kinds(seen.begin(), seen.end());
  EXPECT_EQ(kinds.count(kSucceeded), 6u) << testing::PrintToString(seen);
  EXPECT_EQ(kinds.count(kFailed), 1u) << testing::PrintToString(seen);
  (void)app;
}

// A body cut short of its announced length is a failure, and leaves no file behind.
TEST_F(EngineDownloadTest, ACutBodyIsAFailureAndLeavesNoFile) {
  site().serve_at_root("cut-download.html");
  auto& app = launch();
  ASSERT_TRUE(site().wait_for_report("loaded", kStartTimeout));
  EXPECT_EQ(toasts(1), std::vector<std::string>{kFailed});
  EXPECT_TRUE(eventually([&] { return files_in_download_dir().empty(); }, kStepTimeout))
      << files_in_download_dir().size() << " file(s) left, " << files_in_download_dir().begin()->second.size()
      << " bytes in the first";
  (void)app;
}

// A pop-up's download that ends after the pop-up closed is toasted in the main window.
TEST_F(EngineDownloadTest, APopUpsDownloadEndingAfterItClosedIsToastedInTheMainWindow) {
  site().serve_at_root("popup-download.html");
  auto& app = launch();
  ASSERT_TRUE(site().wait_for_report("loaded", kStartTimeout));
  auto opener = wait_until_shown(app, kMainTitle);
  ASSERT_TRUE(opener);
  display().click(opener->id, 200, 200);
  ASSERT_EQ(site().wait_for_report("popup-opened", kStepTimeout), "true");
  // Under way: its file is there, with half the body held back.
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(download_dir() / "late.bin"); }, kStepTimeout));
  auto popup = wait_until_shown(app, "about:blank");
  ASSERT_TRUE(popup);
  display().request_close(popup->id);
  ASSERT_TRUE(eventually([&] { return !display().find(app.pid(), "about:blank"); }, kStepTimeout))
      << "the pop-up did not close";

  site().release_held();
  std::string body;
  for (int i = 0; i < 1024; ++i) body += "late";
  EXPECT_TRUE(eventually([&] { return read_text(download_dir() / "late.bin") == body; }, kStepTimeout))
      << testing::PrintToString(files_in_download_dir());
  EXPECT_EQ(toasts(1), std::vector<std::string>{kSucceeded});
}

// The download folder removed while two downloads write into it: a file that is gone is never
// reported as saved, neither by the download command nor by the engine's own route.
TEST_F(EngineDownloadTest, AFileWhoseFolderWasRemovedIsNotReportedAsSaved) {
  site().serve_at_root("gone-folder-downloads.html");
  auto& app = launch();
  for (const char* name : {"command.bin", "engine.bin"}) {
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(download_dir() / name); }, kStartTimeout))
        << name << " never started: " << testing::PrintToString(files_in_download_dir());
  }
  std::filesystem::remove_all(download_dir());
  site().release_held();

  EXPECT_EQ(site().wait_for_report("command", kStepTimeout),
            "rejected Failed to finish writing file: the file is gone: it or its folder was removed during the download");
  // The command's start and failure toasts and the engine's failure toast, in any order.
  auto seen = toasts(3);
  std::multiset<std::string> kinds(seen.begin(), seen.end());
  EXPECT_EQ(kinds.count(kSucceeded), 0u) << testing::PrintToString(seen);
  EXPECT_EQ(kinds.count(kFailed), 1u) << testing::PrintToString(seen);
  EXPECT_EQ(kinds.count("Cannot save to the download directory~"), 1u) << testing::PrintToString(seen);
  EXPECT_TRUE(files_in_download_dir().empty()) << testing::PrintToString(files_in_download_dir());
  (void)app;
}

}  // namespace
}  // namespace tovi::e2e
