#include "util/file_name.h"

#include <gtest/gtest.h>

#include <string>

namespace tovi::util {
namespace {

using namespace std::string_literals;

std::string repeat(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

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
  EXPECT_LE(name.size(), kMaxFileNameBytes);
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
        NameCase{"\xff.txt", "\xff.txt"},
        // Bidirectional controls, which make "invoice\u202Efdp.exe" show as "invoiceexe.pdf".
        NameCase{"invoice\u202Efdp.exe", "invoice_fdp.exe"},
        NameCase{"\u061C\u200E\u200F\u202A\u202B\u202C\u202D\u202E\u2066\u2067\u2068\u2069.txt", "____________.txt"},
        // Their neighbours are ordinary characters.
        NameCase{"a\u200D\u2029b\u2070.txt", "a\u200D\u2029b\u2070.txt"},
        // Longer than the file systems take: the stem gives way, on a character boundary.
        NameCase{std::string(300, 'a') + ".pdf", std::string(251, 'a') + ".pdf"},
        NameCase{repeat("\u00e9", 150) + ".txt", repeat("\u00e9", 125) + ".txt"},
        NameCase{std::string(255, 'a'), std::string(255, 'a')},
        // An extension too long to keep: the name is cut at the limit.
        NameCase{"a." + std::string(300, 'x'), "a." + std::string(253, 'x')}));

}  // namespace
}  // namespace tovi::util
