/*
 * Tests parse_shell_config on whole documents: one document that sets every field of the record,
 * one with only the required identifier, and a table of bad documents, each matched against its
 * full error text. A successful read keeps the document's values, turns an absent or null optional
 * into nullopt, leaves unset flags false and passes over keys the record does not know. A failed
 * read names the problem together with its line and column.
 */
#include "shell/settings/shell_config.h"

#include <gtest/gtest.h>

namespace tovi::shell {
namespace {

// The nested objects mirror the record's nesting; "template" fills template_path, and
// "somethingNewer" with its array is skipped without error.
TEST(ShellConfig, ReadsEveryValue) {
  auto config = parse_shell_config(R"({
    "productName": "Melowyn", "version": "1.0.0", "identifier": "com.example.app",
    "build": {"frontendDist": "../dist"},
    "app": {"globalPageObject": true, "security": {"headers": {"X-A": "1"}, "csp": null}},
    "bundle": {"active": true, "targets": ["msi"], "icon": ["i.ico"], "resources": ["r.ico"],
               "windows": {"digestAlgorithm": "sha256", "installer": {"languages": ["en-US"], "template": "t.wxs"}}},
    "mainBinaryName": "tovi-melowyn", "somethingNewer": {"skipped": [1, 2]}
  })");
  ASSERT_TRUE(config.ok()) << config.error().text();
  EXPECT_EQ(config->product_name, "Melowyn");
  EXPECT_EQ(config->identifier, "com.example.app");
  EXPECT_EQ(config->version, "1.0.0");
  EXPECT_EQ(config->main_binary_name, "tovi-melowyn");
  EXPECT_TRUE(config->app.global_page_object);
  EXPECT_EQ(config->app.security.headers.at("X-A"), "1");
  EXPECT_EQ(config->app.security.csp, std::nullopt);
  EXPECT_EQ(config->build.frontend_dist, "../dist");
  EXPECT_TRUE(config->bundle.active);
  EXPECT_EQ(config->bundle.targets, std::vector<std::string>{"msi"});
  EXPECT_EQ(config->bundle.resources, std::vector<std::string>{"r.ico"});
  EXPECT_EQ(config->bundle.windows.digest_algorithm, "sha256");
  EXPECT_EQ(config->bundle.windows.installer.languages, std::vector<std::string>{"en-US"});
  EXPECT_EQ(config->bundle.windows.installer.template_path, "t.wxs");
}

TEST(ShellConfig, ProductNameIsOptional) {
  auto config = parse_shell_config(R"({"identifier": "com.example.app"})");
  ASSERT_TRUE(config.ok()) << config.error().text();
  EXPECT_EQ(config->product_name, std::nullopt);
  EXPECT_FALSE(config->app.global_page_object);
}

// Columns count from 1 and point at the last character read: the brace that closes the object (20)
// for the missing identifier, the closing quote of "msi" (47), the closing quote of the repeated
// key (32) and the stray x (21).
TEST(ShellConfig, Errors) {
  struct Case {
    const char* document;
    const char* text;
  } cases[] = {
      {R"({"productName": "M"})", "missing field `identifier` at line 1 column 20"},
      {R"({"identifier": 5})", "invalid type: integer `5`, expected a string at line 1 column 16"},
      {R"({"identifier": "a", "bundle": {"targets": "msi"}})",
       "invalid type: string \"msi\", expected a sequence at line 1 column 47"},
      {R"({"identifier": "a", "app": {"security": {"headers": {"X": 1}}}})",
       "invalid type: integer `1`, expected a string at line 1 column 59"},
      {R"({"identifier": "a", "identifier": "b"})", "duplicate field `identifier` at line 1 column 32"},
      {R"({"identifier": "a"} x)", "trailing characters at line 1 column 21"},
      {R"([])", "invalid length 1, expected struct ShellConfig with 7 elements at line 1 column 2"},
  };
  for (const auto& c : cases) {
    auto config = parse_shell_config(c.document);
    ASSERT_FALSE(config.ok()) << c.document;
    EXPECT_EQ(config.error().text(), c.text) << c.document;
  }
}

}  // namespace
}  // namespace tovi::shell
