/*
 * Checks OriginZoom against a run of documents: the first one, each change of scheme, host or
 * port, and every opaque origin return the configured 150, while staying on one origin returns
 * nothing. A zero configuration gives 100.
 */
#include "app/window/origin_zoom.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tovi::app {
namespace {

TEST(OriginZoom, ADocumentOfAnotherOriginStartsAtTheConfiguredLevel) {
  struct Step {
    std::string url;
    std::optional<double> percent;
  };
  const Step steps[] = {
      {"https://app.example/start", 150},
      {"https://app.example/inbox#t4", std::nullopt},
      {"https://app.example:443/settings", std::nullopt},  // the default port is no other origin
      {"https://sso.example/login", 150},
      {"https://app.example/start", 150},
      {"http://app.example/start", 150},
      {"https://app.example:8443/", 150},
      {"about:blank", 150},
      {"about:blank", 150},  // each opaque origin is one of its own
      {"not an address", 150},
      {"https://app.example/start", 150},
  };
  // A single instance serves all steps, because each answer depends on the document before it.
  OriginZoom zoom(150);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.url);
    EXPECT_EQ(zoom.on_document(step.url), step.percent);
  }
}

TEST(OriginZoom, NoConfiguredLevelIsOneHundredPercent) {
  OriginZoom zoom(0);
  EXPECT_EQ(zoom.on_document("https://app.example/"), 100.0);
}

}  // namespace
}  // namespace tovi::app
