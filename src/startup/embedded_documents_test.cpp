/*
 * Checks both entry points of embedded_documents. The built-in texts must read into the expected
 * records, and each kind of bad input must produce its exact start-up message. The failure cases
 * are ordered to show precedence: a broken tovi document comes before everything else, and a
 * broken shell document before an empty window list.
 */
#include "startup/embedded_documents.h"

#include <gtest/gtest.h>

#include "resources/embedded.h"

namespace tovi::startup {
namespace {

TEST(EmbeddedDocuments, ReadAsBuiltIn) {
  auto documents = read_embedded_documents();
  ASSERT_TRUE(documents.ok()) << documents.error();
  const app::ToviConfig& config = documents->tovi_config;
  ASSERT_EQ(config.windows.size(), 1u);
  const app::WindowConfig& window = config.windows.front();
  EXPECT_EQ(window.title, std::nullopt);
  EXPECT_EQ(window.zoom, 100u);
  EXPECT_EQ(window.min_width, 0);
  EXPECT_EQ(window.min_height, 0);
  EXPECT_EQ(window.url_type, "web");
  EXPECT_EQ(config.user_agent.current(),
            "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/26.0 Safari/605.1.15");
  EXPECT_TRUE(config.system_tray.current());
  EXPECT_FALSE(config.multi_instance || config.multi_window || config.basic_auth);

  // The written form keeps an unset title as an explicit null and writes the size with a
  // fractional part.
  const std::string written = app::write_window_config(window);
  EXPECT_NE(written.find(R"("title":null,)"), std::string::npos);
  EXPECT_NE(written.find(R"("width":1000.0,"height":720.0,)"), std::string::npos);

  EXPECT_EQ(documents->shell_config.product_name, "Melowyn");
  EXPECT_EQ(documents->shell_config.version, "1.0.0");
  EXPECT_EQ(documents->shell_config.main_binary_name, "tovi-melowyn");
  EXPECT_TRUE(documents->shell_config.app.global_page_object);
}

TEST(EmbeddedDocuments, FailuresGiveTheStartUpMessages) {
  const std::string shell(resources::shell_settings_json());
  // This tovi document is valid in every respect except its empty window list, so only the last
  // check in read_documents can reject it.
  const std::string no_windows =
      R"({"windows": [], "user_agent": ["m", "l", "w"], "system_tray": [true, true, true],
          "system_tray_path": "", "proxy_url": ""})";
  struct Case {
    std::string tovi_json;
    std::string shell_json;
    std::string message;
  } cases[] = {
      {"{", shell, "Failed to parse tovi config: EOF while parsing an object at line 1 column 1"},
      {no_windows, "{}", "Failed to parse shell config: missing field `identifier` at line 1 column 2"},
      {no_windows, shell, "tovi.json must define at least one window configuration"},
  };
  // Each case must fail with exactly its message. The second case shows that the shell document is
  // parsed before the window list is checked.
  for (const auto& c : cases) {
    auto documents = read_documents(c.tovi_json, c.shell_json);
    ASSERT_FALSE(documents.ok()) << c.message;
    EXPECT_EQ(documents.error(), c.message);
  }
}

}  // namespace
}  // namespace tovi::startup
