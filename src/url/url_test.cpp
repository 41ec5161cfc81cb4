#include "url/url.h"

#include <gtest/gtest.h>

namespace tovi::url {
namespace {

TEST(Url, ParsesPlaceholder) {
  const auto url = Url::parse("https://example.com/");
  ASSERT_TRUE(url);
}

}  // namespace
}  // namespace tovi::url
