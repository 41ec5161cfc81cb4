/*
 * Exercises reading, writing and removing the address file inside a temporary folder, including
 * files that must be refused and a write that fails partway.
 */
#include "app/window/last_url_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <fstream>
#include <sstream>
#include <string>

#include "util/temp_dir_for_tests.h"

namespace tovi::app {
namespace {

namespace fs = std::filesystem;

class LastUrlFile : public testing::Test {
 protected:
  // The "data" folder does not exist until something is written, so a write through this path also
  // shows that parent folders get created.
  fs::path file() const { return dir_.path() / "data" / "last-url.txt"; }
  void store(const std::string& text) const {
    fs::create_directories(file().parent_path());
    // Binary mode keeps the test bytes exactly as given.
    std::ofstream(file(), std::ios::binary) << text;
  }

  util::TempDirForTests dir_;
};

TEST_F(LastUrlFile, MissingFileIsNotAnError) {
  const auto text = read_last_url_file(file());
  ASSERT_TRUE(text.ok());
  EXPECT_FALSE(text->has_value());
}

TEST_F(LastUrlFile, ReadsWhatWasWritten) {
  ASSERT_TRUE(write_last_url_file(file(), "https://app.example/a#b").ok());
  EXPECT_EQ(util::read_file_for_tests(file()), "https://app.example/a#b");
  const auto text = read_last_url_file(file());
  ASSERT_TRUE(text.ok() && text->has_value());
  EXPECT_EQ(**text, "https://app.example/a#b");
}

TEST_F(LastUrlFile, UnreadableContentIsAnError) {
  struct Case {
    const char* what;
    std::string content;
  };
  // One case is invalid UTF-8, the other exceeds the limit by exactly one byte.
  const Case cases[] = {
      {"not UTF-8", "https://app.example/\xff\xfe"},
      {"huge", std::string(kLastUrlFileLimit + 1, 'a')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case overwrites the file left by the one before.
    store(c.content);
    const auto text = read_last_url_file(file());
    EXPECT_FALSE(text.ok());
  }
  fs::remove(file());
  // A folder at the file's place must also make reading fail.
  fs::create_directories(file());
  EXPECT_FALSE(read_last_url_file(file()).ok());
}

TEST_F(LastUrlFile, ReplacingLeavesNoPartOrTemporaryBehind) {
  store("https://old.example/");
  ASSERT_TRUE(write_last_url_file(file(), "https://new.example/").ok());
  EXPECT_EQ(util::read_file_for_tests(file()), "https://new.example/");
  std::size_t entries = 0;
  // Exactly one entry means no temporary file was left beside the replaced one.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(file().parent_path())) ++entries;
  EXPECT_EQ(entries, 1u);
}

TEST_F(LastUrlFile, WriteFailingHalfwayKeepsThePreviousAddress) {
  store("https://old.example/");
  // Files may grow to 8 bytes only: the new address fails in the middle of being written.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // With SIGXFSZ ignored, passing the size limit makes the write fail instead of ending the test
  // process.
  const auto saved_handler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 8;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto written = write_last_url_file(file(), "https://new.example/long/address");
  // The limit and handler are restored before any expectation, so a failure here cannot affect
  // later tests.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, saved_handler);

  EXPECT_FALSE(written.ok());
  EXPECT_EQ(util::read_file_for_tests(file()), "https://old.example/");
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(file().parent_path())) ++entries;
  // The failed write also leaves no temporary file behind.
  EXPECT_EQ(entries, 1u);
}

}  // namespace
}  // namespace tovi::app
