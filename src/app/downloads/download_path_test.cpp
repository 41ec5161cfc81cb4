/*
 * Tests the download naming and creation functions. next_download_file_name is checked against a
 * table of names and their successors. unique_download_path, create_new_file and
 * create_unique_download_file are checked in a fresh temporary directory for each test. Files made
 * through the fixture hold the word "taken", so later reads can show that nothing existing was
 * opened or truncated.
 */
#include "app/downloads/download_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "util/temp_dir_for_tests.h"

namespace tovi::app {
namespace {

// One table row: the name given and the successor expected, nullopt where the counter has run out.
struct NextNameCase {
  std::string name;
  std::optional<std::string> next;
};

// Builds a name from many copies of a multi-byte character for the trimming case below; zero or
// fewer times gives an empty string.
std::string repeat(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

class NextDownloadFileName : public testing::TestWithParam<NextNameCase> {};

TEST_P(NextDownloadFileName, CountsOnFromTheName) {
  EXPECT_EQ(next_download_file_name(GetParam().name), GetParam().next);
}

// The counter is parsed as a number, so "a-007" goes to 8. One '+' is skipped, but a second makes
// parsing fail and "-1" is appended. An empty suffix or an overflowing one (4294967296 fails
// from_chars) also gets "-1". Only the last hyphen counts, so "a--5" keeps "a-" as its stem. In
// the é case the stem shrinks by one whole two-byte character, not by a split byte.
INSTANTIATE_TEST_SUITE_P(
    Names, NextDownloadFileName,
    testing::Values(NextNameCase{"a.pdf", "a-1.pdf"},
                    NextNameCase{"a-1.pdf", "a-2.pdf"},
                    NextNameCase{"a-b.pdf", "a-b-1.pdf"},
                    NextNameCase{"report-2024.pdf", "report-2025.pdf"},
                    NextNameCase{"a-007.txt", "a-8.txt"},
                    NextNameCase{"a-+7.txt", "a-8.txt"},
                    NextNameCase{"a-++7.txt", "a-++7-1.txt"},
                    NextNameCase{"a-.txt", "a--1.txt"},
                    NextNameCase{"a--5.txt", "a--6.txt"},
                    NextNameCase{"archive.tar.gz", "archive.tar-1.gz"},
                    NextNameCase{".env", ".env-1"},
                    NextNameCase{"notes", "notes-1"},
                    NextNameCase{"a.", "a-1."},
                    NextNameCase{"..", "..-1"},
                    NextNameCase{"x-4294967294.bin", "x-4294967295.bin"},
                    NextNameCase{"x-4294967296.bin", "x-4294967296-1.bin"},
                    NextNameCase{"x-4294967295.bin", std::nullopt},
                    // At the file name limit, the stem gives way to the counter.
                    NextNameCase{std::string(251, 'a') + ".bin", std::string(249, 'a') + "-1.bin"},
                    NextNameCase{std::string(249, 'a') + "-9.bin", std::string(248, 'a') + "-10.bin"},
                    NextNameCase{repeat("\u00e9", 125) + ".bin", repeat("\u00e9", 124) + "-1.bin"},
                    // An extension that leaves no room: the counter goes at the end of the name.
                    NextNameCase{"x." + std::string(253, 'e'), "x." + std::string(251, 'e') + "-1"},
                    NextNameCase{"x." + std::string(251, 'e') + "-1", "x." + std::string(251, 'e') + "-2"},
                    NextNameCase{"x." + std::string(250, 'e') + "-9", "x." + std::string(250, 'e') + "-10"}));

class UniqueDownloadPath : public testing::Test {
 protected:
  // Builds the full path inside this test's own directory.
  std::string path_of(const std::string& name) const { return (dir_.path() / name).string(); }
  // Writes "taken", so tests can later check that the content survived.
  void create(const std::string& name) const { std::ofstream(dir_.path() / name) << "taken"; }

  // A fresh directory for each test, so every test starts empty and the entry counts below are
  // exact.
  util::TempDirForTests dir_;
};

TEST_F(UniqueDownloadPath, FreeNameStaysAsItIs) {
  EXPECT_EQ(unique_download_path(path_of("a.pdf")), path_of("a.pdf"));
}

// Each search starts again from the original name and counts on past every taken one.
TEST_F(UniqueDownloadPath, TakenNamesCountUp) {
  create("a.pdf");
  EXPECT_EQ(unique_download_path(path_of("a.pdf")), path_of("a-1.pdf"));
  create("a-1.pdf");
  EXPECT_EQ(unique_download_path(path_of("a.pdf")), path_of("a-2.pdf"));
}

// Names at the limit: each copy gets a name the file system takes, none of them twice.
TEST_F(UniqueDownloadPath, NamesAtTheLimitCountUpAndCanBeCreated) {
  // Both names fill the limit, one through its stem and one through its extension. Twelve copies
  // carry the counter into two digits, so the name has to shrink again.
  for (const std::string& name : {std::string(251, 'a') + ".bin", "x." + std::string(253, 'e')}) {
    SCOPED_TRACE(name.substr(0, 8));
    for (int copy = 0; copy < 12; ++copy) {
      const std::string path = unique_download_path(path_of(name));
      const auto created = create_new_file(path);
      // create_new_file refuses any name already there, so success for every copy proves each name
      // was new.
      ASSERT_TRUE(created.ok()) << copy << ": " << created.error().message();
    }
  }
  // Twelve files for each of the two names, and nothing else in the directory.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 24);
}

TEST_F(UniqueDownloadPath, DanglingSymbolicLinkCountsAsTaken) {
  // The target never exists, so only symlink_status, which does not follow the link, sees the name
  // as taken.
  ASSERT_EQ(symlink("/nonexistent/target", path_of("a.pdf").c_str()), 0);
  EXPECT_EQ(unique_download_path(path_of("a.pdf")), path_of("a-1.pdf"));
}

TEST_F(UniqueDownloadPath, LargestCounterIsReturnedUnchangedAlthoughTaken) {
  create("x-4294967294.bin");
  create("x-4294967295.bin");
  // 4294967294 is taken, and its successor 4294967295 is taken and has no successor, so the
  // original path comes back although it exists.
  EXPECT_EQ(unique_download_path(path_of("x-4294967294.bin")), path_of("x-4294967294.bin"));
}

TEST_F(UniqueDownloadPath, CreateNewFileNeverOpensWhatExists) {
  create("kept.txt");
  // Both the file and a link pointing at it must be refused with file_exists.
  ASSERT_EQ(symlink(path_of("kept.txt").c_str(), path_of("link.txt").c_str()), 0);

  for (const char* name : {"kept.txt", "link.txt"}) {
    SCOPED_TRACE(name);
    const auto opened = create_new_file(path_of(name));
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error(), std::errc::file_exists);
  }
  std::string content;
  // Still "taken" means the refused opens did not truncate the file.
  std::ifstream(path_of("kept.txt")) >> content;
  EXPECT_EQ(content, "taken");

  const auto created = create_new_file(path_of("new.txt"));
  ASSERT_TRUE(created.ok());
  // The returned descriptor is open for writing.
  EXPECT_EQ(write(created->get(), "x", 1), 1);
  EXPECT_TRUE(std::filesystem::is_regular_file(path_of("new.txt")));
}

// Downloads of one name started at once each get a file of their own.
TEST_F(UniqueDownloadPath, SimultaneousCreationsOfOneNameGetDistinctFiles) {
  // The starting name is taken, so every thread has to count on, racing for the same successors.
  create("same.bin");
  constexpr int kDownloads = 8;
  // Each thread writes only its own slot, so the vector needs no lock; a failed creation leaves
  // its slot empty.
  std::vector<std::string> paths(kDownloads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kDownloads; ++i) {
    threads.emplace_back([&, i] {
      auto created = create_unique_download_file(path_of("same.bin"));
      if (created.ok()) paths[i] = created->path;
    });
  }
  for (auto& thread : threads) thread.join();
  std::set<std::string> distinct(paths.begin(), paths.end());
  // Eight distinct entries means no two threads got the same file; two failures would collapse
  // into one empty entry.
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kDownloads));
  EXPECT_FALSE(distinct.count("")) << "a creation failed";
  EXPECT_FALSE(distinct.count(path_of("same.bin")));
}

TEST_F(UniqueDownloadPath, CreationFailsWhenTheCounterRunsOutAndTouchesNothing) {
  create("x-4294967295.bin");
  // The first name is the largest counter itself and fails at once. The second is taken, as is its
  // successor, so creation tries both and then runs out.
  for (const char* name : {"x-4294967295.bin", "x-4294967294.bin"}) {
    SCOPED_TRACE(name);
    if (std::string(name) == "x-4294967294.bin") create(name);
    const auto created = create_unique_download_file(path_of(name));
    ASSERT_FALSE(created.ok());
    EXPECT_EQ(created.error(), std::errc::file_exists);
  }
  std::string content;
  std::ifstream(path_of("x-4294967295.bin")) >> content;
  EXPECT_EQ(content, "taken");
  // Only the two files the test made: the failed calls created nothing.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), std::filesystem::directory_iterator()), 2);
}

}  // namespace
}  // namespace tovi::app
