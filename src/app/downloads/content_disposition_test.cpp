#include "app/downloads/content_disposition.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tovi::app {
namespace {

struct Case {
  const char* header;
  std::optional<std::string> name;
};

TEST(ContentDispositionFileName, ReadsTheNameTheServerGives) {
  const Case cases[] = {
      {"attachment; filename=\"invoice.pdf\"", "invoice.pdf"},
      {"attachment; filename=invoice.pdf", "invoice.pdf"},
      {"inline; filename=\"shown.txt\"", "shown.txt"},
      {"ATTACHMENT;FILENAME=\"upper.pdf\"", "upper.pdf"},
      {"attachment ;  filename =  \"spaced.pdf\"  ", "spaced.pdf"},
      {"attachment; size=12; filename=\"third.pdf\"; creation-date=\"x\"", "third.pdf"},
      {"filename=\"no-type.pdf\"", "no-type.pdf"},
      // Quoted strings: escapes, and separators that are part of the name.
      {R"(attachment; filename="a\"quote\\.pdf")", "a\"quote\\.pdf"},
      {"attachment; filename=\"semi;colon=.pdf\"", "semi;colon=.pdf"},
      // UTF-8 sent as it is in the quoted form, as many servers do.
      {"attachment; filename=\"r\xC3\xA9sum\xC3\xA9.pdf\"", "r\xC3\xA9sum\xC3\xA9.pdf"},
      // The extended form wins wherever it stands.
      {"attachment; filename*=UTF-8''%E2%82%AC%20rates.pdf", "\xE2\x82\xAC rates.pdf"},
      {"attachment; filename=\"fallback.pdf\"; filename*=UTF-8''real.pdf", "real.pdf"},
      {"attachment; filename*=utf-8'en'real.pdf; filename=\"fallback.pdf\"", "real.pdf"},
      {"attachment; filename*=ISO-8859-1''%A3%20rates.pdf", "\xC2\xA3 rates.pdf"},
      // An extended form that cannot be read gives way to the plain one.
      {"attachment; filename*=KOI8-R''abc.pdf; filename=\"plain.pdf\"", "plain.pdf"},
      {"attachment; filename*=UTF-8''bad%ZZ.pdf; filename=\"plain.pdf\"", "plain.pdf"},
      {"attachment; filename*=UTF-8''cut%E2%82; filename=\"plain.pdf\"", "plain.pdf"},
      {"attachment; filename*=UTF-8''end%4; filename=\"plain.pdf\"", "plain.pdf"},
      {"attachment; filename*=\"UTF-8''quoted.pdf\"; filename=\"plain.pdf\"", "plain.pdf"},
      {"attachment; filename*=no-quotes.pdf; filename=\"plain.pdf\"", "plain.pdf"},
      // A repeated parameter: the first counts.
      {"attachment; filename=\"first.pdf\"; filename=\"second.pdf\"", "first.pdf"},
      // Hostile names come back as written; making them plain file names is the caller's part.
      {"attachment; filename=\"../../etc/passwd\"", "../../etc/passwd"},
      {"attachment; filename*=UTF-8''..%2F..%2Fx%00y", std::string("../../x\0y", 9)},
      // No name to be had.
      {"attachment", std::nullopt},
      {"", std::nullopt},
      {"attachment; filename=\"\"", std::nullopt},
      {"attachment; filename=\"unterminated.pdf", std::nullopt},
      {"attachment; filename=two words.pdf", std::nullopt},
      {"attachment; filename=\"\xFF\xFE.pdf\"", std::nullopt},
      {"attachment; name=\"field\"", std::nullopt},
      {"attachment; filename*=UTF-8''", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(content_disposition_file_name(c.header), c.name) << c.header;
  }
}

}  // namespace
}  // namespace tovi::app
