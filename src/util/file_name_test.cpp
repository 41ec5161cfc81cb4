#include "util/file_name.h"

#include <gtest/gtest.h>

#include <string>

namespace tovi::util {
namespace {

using namespace std::string_literals;

struct NameCase {
  std::string proposed;
  std::string expected;
};

class SanitizeFileName : public testing::TestWithParam<NameCase> {};

TEST_P(SanitizeFileName, GivesPlainNameInsideTheFolder) {
  const std::string name = sanitize_file_name(GetParam().proposed);
  EXPECT_EQ(name, GetParam().expected);
  // Whatever came in, the name cannot climb out of or point past the folder it is joined onto.
  EXPECT_FALSE(name.empty());
  EXPECT_EQ(name.find_first_of("/\\"s + '\0'), std::string::npos);
  EXPECT_NE(name, ".");
  EXPECT_NE(name, "..");
}

INSTANTIATE_TEST_SUITE_P(
    Names, SanitizeFileName,
    testing::Values(
        NameCase{"report.pdf", "report.pdf"},
        NameCase{"a/b/c.pdf", "c.pdf"},
        NameCase{"C:\\x\\y.pdf", "y.pdf"},
        NameCase{"dir/  ", "dir"},
        NameCase{"  report.pdf  ", "report.pdf"},
        NameCase{"report.pdf\n", "report.pdf"},
        NameCase{"\u00a0\u3000name.txt\u2029", "name.txt"},
        NameCase{"...", "..."},
        NameCase{"a?b.txt", "a?b.txt"},
        NameCase{"..%2F..%2Fx", "..%2F..%2Fx"},
        // Fall back to "download".
        NameCase{"", "download"},
        NameCase{"   ", "download"},
        NameCase{".", "download"},
        NameCase{"..", "download"},
        NameCase{"a:b.txt", "download"},
        NameCase{"/", "download"},
        NameCase{"\\\\", "download"},
        NameCase{"x/..", "download"},
        NameCase{"x/ .. /", "download"},
        // Hostile paths keep only their last segment.
        NameCase{"../../../etc/passwd", "passwd"},
        NameCase{"..\\..\\..\\x.exe", "x.exe"},
        NameCase{"/etc/cron.d/job", "job"},
        NameCase{"..\\/..//\\evil.sh", "evil.sh"},
        // NUL and other control characters never reach the file system.
        NameCase{"evil.pdf\0.exe"s, "evil.pdf_.exe"},
        NameCase{"\0"s, "_"},
        NameCase{"a\x01" "b\x7f.txt", "a_b_.txt"},
        NameCase{"line\nbreak.txt", "line_break.txt"},
        NameCase{"a\u009b.txt", "a_.txt"},
        // Bytes that are not UTF-8 are left to the file system, which takes any byte but '/' and NUL.
        NameCase{"\xff.txt", "\xff.txt"}));

}  // namespace
}  // namespace tovi::util
