// Downloads from a link with the download attribute land in the XDG download folder, each under a
// name of its own, along both of their routes: the download command, for pages of the configured
// origin, and the engine's own download, which the page falls back to where the command is refused.
#include <gtest/gtest.h>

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
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovi::e2e
