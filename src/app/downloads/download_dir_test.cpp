/*
 * Checks resolve_download_dir against a temporary folder. The fixture's lookups always answer with
 * home and xdg-downloads under that folder, and the fixture creates neither. The tests cover
 * settings that yield a created folder, settings refused before any folder is made, and lookups
 * that fail. They also cover a path running through a regular file and the shell::App overload.
 */
#include "app/downloads/download_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/state/multi_window_state.h"
#include "fake_shell.h"
#include "util/temp_dir_for_tests.h"

namespace tovi::app {
namespace {

namespace fs = std::filesystem;

class ResolveDownloadDir : public testing::Test {
 protected:
  fs::path home() const { return dir_.path() / "home"; }
  fs::path downloads() const { return dir_.path() / "xdg-downloads"; }
  UserFolderLookup folders() const {
    return {[this] { return std::optional(downloads()); }, [this] { return std::optional(home()); }};
  }

  util::TempDirForTests dir_;
};

TEST_F(ResolveDownloadDir, FolderIsMadeWhereTheSettingSays) {
  struct Case {
    std::string setting;
    fs::path expected;
  };
  const Case cases[] = {
      {"", downloads()},
      {"~", home()},
      {"~/", home()},
      {"~/Downloads/App", home() / "Downloads/App"},
      {"~/C:/x", home() / "C:/x"},
      {(dir_.path() / "abs/Downloads").string(), dir_.path() / "abs/Downloads"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    const auto folder = resolve_download_dir(c.setting, folders());
    ASSERT_TRUE(folder.ok()) << folder.error();
    EXPECT_EQ(*folder, c.expected);
    EXPECT_TRUE(fs::is_directory(*folder));
  }
}

TEST_F(ResolveDownloadDir, BadSettingsFailBeforeAnythingIsMade) {
  struct Case {
    std::string setting;
    std::string error;
  };
  const std::string not_relative = "Download directory after ~/ must be relative to the home directory";
  const std::string not_absolute = "Download directory must be an absolute path or ~/path";
  const Case cases[] = {
      {"~//x", not_relative},
      {"~/\\x", not_relative},
      {"~\\x", not_absolute},
      {"relative/dir", not_absolute},
      {"~user/x", not_absolute},
      {"C:\\Data", not_absolute},
      {std::string("/tmp/x\0y", 8), not_absolute},
      {std::string("~/x\0y", 5), not_absolute},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    const auto folder = resolve_download_dir(c.setting, folders());
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error(), c.error);
  }
  // Every case above is refused before create_directories, so the home folder the ~ cases point at
  // must still be missing.
  EXPECT_FALSE(fs::exists(home()));
}

TEST_F(ResolveDownloadDir, FailedLookupIsUnknownPath) {
  // Both lookups answer nullopt, so the empty setting and both ~ forms fail the same way.
  const UserFolderLookup none{[] { return std::optional<fs::path>(); }, [] { return std::optional<fs::path>(); }};
  for (const char* setting : {"", "~", "~/x"}) {
    const auto folder = resolve_download_dir(setting, none);
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error(), "unknown path");
  }
}

TEST_F(ResolveDownloadDir, PathNamingAFileCannotBeCreated) {
  const fs::path file = dir_.path() / "file";
  // The file holds the 4 bytes "kept"; the size check below shows the failed create left it
  // intact.
  std::ofstream(file) << "kept";
  const auto folder = resolve_download_dir((file / "sub").string(), folders());
  ASSERT_FALSE(folder.ok());
  EXPECT_TRUE(folder.error().starts_with("Cannot create download directory " + (file / "sub").string() + ": "))
      << folder.error();
  EXPECT_EQ(fs::file_size(file), 4u);
}

TEST_F(ResolveDownloadDir, ApplicationGivesTheConfiguredSettingAndItsFolders) {
  shell::fake::FakeApp app(shell::AppBuilder{});
  app.download_dir_value = downloads();
  app.home_value = home();
  // No MultiWindowState is managed yet, so the configuration is missing.
  const auto missing = resolve_download_dir(app);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "Missing app download configuration");

  app::ToviConfig config;
  config.download_dir = "~/Saved";
  // Once the state is managed, "~/Saved" resolves under the fake app's home value.
  app.manage(std::make_shared<app::MultiWindowState>(shell::ShellConfig{}, config));
  const auto folder = resolve_download_dir(app);
  ASSERT_TRUE(folder.ok()) << folder.error();
  EXPECT_EQ(*folder, home() / "Saved");
  EXPECT_TRUE(fs::is_directory(*folder));
}

}  // namespace
}  // namespace tovi::app
