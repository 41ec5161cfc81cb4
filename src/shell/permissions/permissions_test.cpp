/*
 * Tests the permission tables and the capability reader against a small set of fixture manifests
 * covering the application manifest, a plugin, a core group reached through nested default sets, a
 * manifest without a default set and one whose default set names itself. A parameterized suite
 * checks authorize per command, label, origin and frame, first with a local capability alone and
 * then after adding a remote one. Other tests check grant counts per reach, deny precedence,
 * platform filtering, that a refused capability changes nothing, and the reader's keys and error
 * texts.
 */
#include "shell/permissions/permissions.h"

#include <gtest/gtest.h>

#include "url/url.h"

namespace tovi::shell::permissions {
namespace {

// The application manifest gets allow and deny permissions for both, but only do_it is granted
// below, so "other" stands for a held yet unreached command.
constexpr std::string_view kAppCommands[] = {"do_it", "other"};

// A small world: the application's manifest, a plugin "demo" and a core group "grp" reached through
// the core manifest's nested default sets.
std::vector<Manifest> fixture_manifests() {
  std::vector<Manifest> manifests;
  manifests.push_back(make_app_manifest(kAppCommands));
  // demo's default set allows ping and pong; deny-pong exists but only counts when named.
  manifests.push_back({"demo",
                       {{"allow-ping", {"ping"}, {}}, {"allow-pong", {"pong"}, {}}, {"deny-pong", {}, {"pong"}}},
                       std::vector<std::string>{"allow-ping", "allow-pong"}});
  // core:grp's default set holds only allow-a, so plugin:grp|b stays unreached.
  manifests.push_back({"core:grp", {{"allow-a", {"a"}, {}}, {"allow-b", {"b"}, {}}}, std::vector<std::string>{"allow-a"}});
  // "core:default" names "core:grp:default", so it resolves two levels deep.
  manifests.push_back({"core", {}, std::vector<std::string>{"core:grp:default"}});
  // nullopt default set: "nodefault:default" must fail as not found.
  manifests.push_back({"nodefault", {{"allow-x", {"x"}, {}}}, std::nullopt});
  // A default set naming itself, to hit the depth limit.
  manifests.push_back({"loop", {}, std::vector<std::string>{"loop:default"}});
  return manifests;
}

Capability local_capability() {
  Capability capability;
  capability.identifier = "fixture";
  // Only web-view globs are set, windows stays empty; "tovi-*" also covers "tovi-" since "*" may
  // match nothing.
  capability.webviews = {"tovi", "tovi-*"};
  // Reaches do_it, ping twice (by name and through demo:default), pong, and grp|a through
  // core:default.
  capability.permissions = {"allow-do-it", "demo:allow-ping", "demo:default", "core:default"};
  return capability;
}

// Same labels and permissions, but only remote contexts.
Capability remote_capability(std::vector<std::string> urls) {
  Capability capability = local_capability();
  capability.identifier = "fixture-remote";
  capability.local = false;
  capability.remote_urls = std::move(urls);
  return capability;
}

url::Url parse(std::string_view text) {
  auto url = url::Url::parse(text);
  EXPECT_TRUE(url.has_value()) << text;
  return *url;
}

// Besides the decision, every refusal is checked to carry the standard message.
bool allows(const PermissionTables& tables, std::string_view key, std::string_view label, std::string_view page,
            bool main_frame = true) {
  url::Url url = parse(page);
  auto decision = tables.authorize(key, Caller{label, url, main_frame});
  if (!decision.ok()) {
    EXPECT_EQ(decision.error(), "Command " + std::string(key) + " not allowed by ACL");
  }
  return decision.ok();
}

TEST(PermissionTables, ResolvesPermissionsAndDefaultSetsIntoCommandKeys) {
  PermissionTables tables(fixture_manifests());
  ASSERT_TRUE(tables.add_capability(local_capability()).ok());

  std::map<std::string, std::size_t> grants;
  for (const auto& [key, list] : tables.allowed()) grants[key] = list.size();
  // ping is reached twice (explicitly and through the default set): two grants, not merged.
  const std::map<std::string, std::size_t> expected{
      {"do_it", 1}, {"plugin:demo|ping", 2}, {"plugin:demo|pong", 1}, {"plugin:grp|a", 1}};
  EXPECT_EQ(grants, expected);
  EXPECT_TRUE(tables.denied().empty());
  for (const auto& [key, list] : tables.allowed()) {
    for (const Grant& grant : list) {
      EXPECT_TRUE(grant.is_local()) << key;
      ASSERT_EQ(grant.webviews.size(), 2u);
      EXPECT_EQ(grant.webviews[0].pattern(), "tovi");
      EXPECT_EQ(grant.webviews[1].pattern(), "tovi-*");
      EXPECT_TRUE(grant.windows.empty());
    }
  }
}

struct CallCase {
  std::string_view key;
  std::string_view label;
  std::string_view page;
  bool main_frame;
  bool local_only;  // decision with the local capability alone
  bool with_remote;  // after the remote capability for https://app.example.com/* is added
};

void PrintTo(const CallCase& c, std::ostream* os) {
  *os << c.key << " from " << c.label << " at " << c.page << (c.main_frame ? "" : " (subframe)");
}

class Authorize : public testing::TestWithParam<CallCase> {};

TEST_P(Authorize, DecidesByCommandLabelOriginAndFrame) {
  const CallCase& c = GetParam();
  PermissionTables tables(fixture_manifests());
  ASSERT_TRUE(tables.add_capability(local_capability()).ok());
  EXPECT_EQ(allows(tables, c.key, c.label, c.page, c.main_frame), c.local_only);
  // The remote capability only adds grants, so a call allowed locally stays allowed in
  // with_remote.
  ASSERT_TRUE(tables.add_capability(remote_capability({"https://app.example.com/*"})).ok());
  EXPECT_EQ(allows(tables, c.key, c.label, c.page, c.main_frame), c.with_remote);
}

// "tovi3" fails both globs: it is not "tovi" and lacks the "tovi-" prefix; "ping" without a plugin
// prefix is no application command, so it finds no grant.
INSTANTIATE_TEST_SUITE_P(
    Cases, Authorize,
    testing::Values(
        // The local origin is granted by the compiled capability alone, in the main and further windows.
        CallCase{"do_it", "tovi", "tovi://localhost/index.html", true, true, true},
        CallCase{"plugin:demo|pong", "tovi-12", "tovi://localhost/", true, true, true},
        CallCase{"plugin:grp|a", "tovi", "tovi://localhost/", true, true, true},
        // The configured web origin only once its run-time capability is there, at any path.
        CallCase{"do_it", "tovi", "https://app.example.com/", true, false, true},
        CallCase{"plugin:demo|ping", "tovi-1", "https://app.example.com/deep/page?x=1#y", true, false, true},
        // Foreign origins never, nor look-alikes of the local origin.
        CallCase{"do_it", "tovi", "https://evil.example.com/", true, false, false},
        CallCase{"do_it", "tovi", "https://app.example.com:8443/", true, false, false},
        CallCase{"do_it", "tovi", "http://app.example.com/", true, false, false},
        CallCase{"do_it", "tovi", "tovi://evil/index.html", true, false, false},
        CallCase{"do_it", "tovi", "about:blank", true, false, false},
        // Subframes never, whatever their address.
        CallCase{"do_it", "tovi", "tovi://localhost/", false, false, false},
        CallCase{"do_it", "tovi", "https://app.example.com/", false, false, false},
        // Labels the globs do not cover.
        CallCase{"do_it", "tovi3", "tovi://localhost/", true, false, false},
        CallCase{"do_it", "other", "https://app.example.com/", true, false, false},
        CallCase{"do_it", "tovi-", "tovi://localhost/", true, true, true},
        // Commands no permission reaches, including ones the manifests hold.
        CallCase{"other", "tovi", "tovi://localhost/", true, false, false},
        CallCase{"plugin:grp|b", "tovi", "tovi://localhost/", true, false, false},
        CallCase{"plugin:demo|missing", "tovi", "tovi://localhost/", true, false, false},
        CallCase{"ping", "tovi", "tovi://localhost/", true, false, false}));

// plugin:demo|ping has two local grants, then 2 reaches times 2 patterns add four more, six in
// all.
TEST(PermissionTables, RemoteCapabilityAddsOneGrantPerPatternAndReach) {
  PermissionTables tables(fixture_manifests());
  ASSERT_TRUE(tables.add_capability(local_capability()).ok());
  ASSERT_TRUE(
      tables.add_capability(remote_capability({"https://app.example.com/*", "http://[\\:\\:1]:8080/*"})).ok());
  const auto& ping = tables.allowed().at("plugin:demo|ping");
  ASSERT_EQ(ping.size(), 6u);  // 2 local + 2 reaches x 2 patterns
  // Grants are appended per reach in pattern order, so indexes 2 and 3 are the first reach's two
  // patterns.
  EXPECT_EQ(ping[2].remote->text(), "https://app.example.com/*");
  EXPECT_EQ(ping[3].remote->text(), "http://[\\:\\:1]:8080/*");
  // The pattern writes the IPv6 host with backslash-escaped colons; the page address uses them
  // plainly and still matches.
  EXPECT_TRUE(allows(tables, "do_it", "tovi-2", "http://[::1]:8080/x"));
}

// demo:default still allows pong, but authorize checks the deny table first.
TEST(PermissionTables, DenyWinsOverAllow) {
  PermissionTables tables(fixture_manifests());
  Capability capability = local_capability();
  capability.permissions.push_back("demo:deny-pong");
  ASSERT_TRUE(tables.add_capability(capability).ok());
  EXPECT_FALSE(allows(tables, "plugin:demo|pong", "tovi", "tovi://localhost/"));
  EXPECT_TRUE(allows(tables, "plugin:demo|ping", "tovi", "tovi://localhost/"));
}

// The first call succeeds yet grants nothing; the same capability counts once "linux" is listed.
TEST(PermissionTables, CapabilityForAnotherPlatformGrantsNothing) {
  PermissionTables tables(fixture_manifests());
  Capability capability = local_capability();
  capability.platforms = {"windows", "macOS"};
  ASSERT_TRUE(tables.add_capability(capability).ok());
  EXPECT_TRUE(tables.allowed().empty());
  capability.platforms.push_back("linux");
  ASSERT_TRUE(tables.add_capability(capability).ok());
  EXPECT_FALSE(tables.allowed().empty());
}

// Each case starts from a fresh table holding the local capability; the refused capabilities also
// name allow-do-it, so an unchanged do_it grant count shows nothing was appended before the error.
TEST(PermissionTables, RefusedCapabilityLeavesTablesUnchanged) {
  struct Case {
    std::vector<std::string> permissions;
    std::vector<std::string> remote;
    std::string error_part;
  };
  // ":page" makes the URL pattern itself fail to parse, before any permission is resolved.
  const Case cases[] = {
      {{"allow-do-it", "demo:allow-nope"}, {}, "Permission demo:allow-nope not found"},
      {{"allow-do-it", "nope:allow-x"}, {}, "Permission nope:allow-x not found"},
      {{"allow-nope"}, {}, "Permission allow-nope not found"},
      {{"nodefault:default"}, {}, "Permission nodefault:default not found"},
      {{"loop:default"}, {}, "refers to itself"},
      {{"allow-do-it"}, {"https://app.example.com/:page"}, "named groups"},
  };
  for (const Case& c : cases) {
    PermissionTables tables(fixture_manifests());
    ASSERT_TRUE(tables.add_capability(local_capability()).ok());
    const auto before = tables.allowed().size();
    Capability capability = c.remote.empty() ? local_capability() : remote_capability(c.remote);
    capability.permissions = c.permissions;
    auto added = tables.add_capability(capability);
    ASSERT_FALSE(added.ok()) << c.error_part;
    EXPECT_NE(added.error().find(c.error_part), std::string::npos) << added.error();
    EXPECT_EQ(tables.allowed().size(), before);
    EXPECT_EQ(tables.allowed().at("do_it").size(), 1u);
  }
}

// The unknown key with nested content is skipped, and "local": false is read.
TEST(CapabilityDocument, ReadsEveryKey) {
  auto capability = parse_capability(R"({
    "$schema": "../schema.json", "identifier": "x", "description": "d", "local": false,
    "remote": {"urls": ["https://a.example/*"]}, "windows": ["w"], "webviews": ["tovi", "tovi-*"],
    "permissions": ["allow-a", "core:path:default"], "platforms": ["linux"], "unknown": {"skipped": [1]}
  })");
  ASSERT_TRUE(capability.ok()) << capability.error();
  EXPECT_EQ(capability->identifier, "x");
  EXPECT_EQ(capability->description, "d");
  EXPECT_FALSE(capability->local);
  EXPECT_EQ(capability->remote_urls, std::vector<std::string>{"https://a.example/*"});
  EXPECT_EQ(capability->windows, std::vector<std::string>{"w"});
  EXPECT_EQ(capability->webviews, (std::vector<std::string>{"tovi", "tovi-*"}));
  EXPECT_EQ(capability->permissions, (std::vector<std::string>{"allow-a", "core:path:default"}));
  EXPECT_EQ(capability->platforms, std::vector<std::string>{"linux"});

  // Without "local" the capability stays local; an empty permissions array is accepted.
  auto minimal = parse_capability(R"({"identifier": "m", "permissions": []})");
  ASSERT_TRUE(minimal.ok()) << minimal.error();
  EXPECT_TRUE(minimal->local);
}

TEST(CapabilityDocument, ErrorsCarryTheReaderTextAndPosition) {
  // The repeated "identifier" is reported before the missing colon after it, at column 33.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"permissions": []})", "missing field `identifier`"},
      {R"({"identifier": "x"})", "missing field `permissions`"},
      {R"({"identifier": "x", "identifier": "y", "permissions": []})", "duplicate field `identifier`"},
      {R"({"identifier": "x", "identifier" "y"})", "duplicate field `identifier` at line 1 column 33"},
      {R"({"identifier": "x", "permissions": "allow-a"})", "invalid type: string \"allow-a\""},
      {R"({"identifier": "x", "permissions": [], "remote": {}})", "missing field `urls`"},
      {R"({"identifier": "x", "permissions": []} x)", "trailing characters"},
      {R"({"identifier": "x", "permissions": [)", "at line 1"},
  };
  for (const auto& [document, message] : cases) {
    auto capability = parse_capability(document);
    ASSERT_FALSE(capability.ok()) << document;
    EXPECT_NE(capability.error().find(message), std::string::npos) << capability.error();
    // Every error, including missing-field ones raised after the object is read, carries a
    // position.
    EXPECT_NE(capability.error().find(" at line "), std::string::npos) << capability.error();
  }
}

}  // namespace
}  // namespace tovi::shell::permissions
