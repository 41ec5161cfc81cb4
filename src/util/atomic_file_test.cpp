#include "util/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "util/temp_dir_for_tests.h"

namespace tovi::util {
namespace {

namespace fs = std::filesystem;

std::size_t temporaries_of(const fs::path& file) {
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    count += entry.path().filename().string().starts_with(file.filename().string() + ".");
  }
  return count;
}

TEST(AtomicFile, ReplacesTheWholeTextAndLeavesNoTemporary) {
  TempDirForTests dir;
  const fs::path file = dir.path() / "new" / "last-url.txt";
  ASSERT_TRUE(write_file_atomically(file, "first").ok());
  ASSERT_TRUE(write_file_atomically(file, "second").ok());
  EXPECT_EQ(read_file_for_tests(file), "second");
  EXPECT_EQ(temporaries_of(file), 0u);
}

// Writers killed at any moment leave the file whole, but temporaries behind; clearing removes
// exactly those.
TEST(AtomicFile, WhatKilledWritersLeaveIsClearedAndTheFileIsAlwaysWhole) {
  TempDirForTests dir;
  const fs::path file = dir.path() / ".window-state.json";
  const std::string texts[] = {std::string(40000, 'a'), std::string(50000, 'b')};
  ASSERT_TRUE(write_file_atomically(file, texts[0]).ok());
  // Bounded: stop as soon as a few temporaries were left, or after 200 kills.
  for (int run = 0; run < 200 && temporaries_of(file) < 3; ++run) {
    const pid_t writer = ::fork();
    if (writer == 0) {
      for (int i = 0;; ++i) (void)write_file_atomically(file, texts[i % 2]);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200 + 37 * (run % 50)));
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    const std::string now = read_file_for_tests(file);
    ASSERT_TRUE(now == texts[0] || now == texts[1]) << "a partial file after run " << run;
  }
  // Whether a kill lands inside a write depends on the machine's timing; leave one as a killed writer would
  // when none did, so that the clearing below is always checked.
  if (temporaries_of(file) == 0) std::ofstream(dir.path() / ".window-state.json.Kil1ed") << "half";
  const std::size_t left = temporaries_of(file);
  ASSERT_GT(left, 0u);

  // Files that only look alike, and a temporary a live writer holds, stay.
  for (const char* name : {".window-state.json.bak", ".window-state.json.ABCDEFG", ".window-state.jsonABCDEF",
                           "other.ABCDEF"}) {
    std::ofstream(dir.path() / name) << "keep";
  }
  const fs::path outside = dir.path() / "outside";
  std::ofstream(outside) << "keep";
  fs::create_symlink(outside, dir.path() / ".window-state.json.LnK123");
  const fs::path live = dir.path() / ".window-state.json.Live01";
  std::ofstream(live) << "being written";
  const int held = ::open(live.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  EXPECT_EQ(remove_stale_temp_files(file), left);
  ::close(held);
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{".window-state.json", ".window-state.json.bak",
                                          ".window-state.json.ABCDEFG", ".window-state.jsonABCDEF", "other.ABCDEF",
                                          "outside", ".window-state.json.LnK123", ".window-state.json.Live01"}));
  EXPECT_EQ(read_file_for_tests(outside), "keep");
}

}  // namespace
}  // namespace tovi::util
