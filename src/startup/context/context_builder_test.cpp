/*
 * Checks the startup context against the embedded permission document, the embedded assets and
 * fixed settings. The permission tests parse the document and build the tables with
 * compiled_permission_tables. They then ask authorize about each granted command for local,
 * configured and foreign pages under matching and non-matching labels, before and after a run-time
 * capability is added. The context test feeds create_app_context a hand-built ShellConfig and
 * reads back the compiled settings, package, icons, tables and assets. The asset test compares the
 * served script with its source file under TOVI_SOURCE_DIR, and a table of texts pins
 * parse_semantic_version's results and its error text.
 */
#include "startup/context/context_builder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

#include "resources/embedded.h"
#include "shell/permissions/permissions.h"
#include "url/url.h"

namespace tovi::startup {
namespace {

namespace perm = shell::permissions;

// The 46 keys the compiled tables allow: the ten of kAppCommands and 36 plugin commands (16
// notification, 8 path, 1 shell, 2 webview, 9 window).
const std::set<std::string> kGrantedKeys = {
    "clear_dock_badge", "close_notification", "download_file", "increment_dock_badge", "send_notification",
    "set_dock_badge", "set_dock_badge_label", "set_zoom", "update_theme_mode", "webview_navigate",
    "plugin:notification|batch", "plugin:notification|cancel", "plugin:notification|check_permissions",
    "plugin:notification|create_channel", "plugin:notification|delete_channel", "plugin:notification|get_active",
    "plugin:notification|get_pending", "plugin:notification|is_permission_granted",
    "plugin:notification|list_channels", "plugin:notification|notify", "plugin:notification|permission_state",
    "plugin:notification|register_action_types", "plugin:notification|register_listener",
    "plugin:notification|remove_active", "plugin:notification|request_permission", "plugin:notification|show",
    "plugin:path|basename", "plugin:path|dirname", "plugin:path|extname", "plugin:path|is_absolute",
    "plugin:path|join", "plugin:path|normalize", "plugin:path|resolve", "plugin:path|resolve_directory",
    "plugin:shell|open", "plugin:webview|internal_toggle_devtools", "plugin:webview|print",
    "plugin:window|close", "plugin:window|is_fullscreen", "plugin:window|maximize", "plugin:window|minimize",
    "plugin:window|set_fullscreen", "plugin:window|set_resizable", "plugin:window|start_dragging",
    "plugin:window|theme", "plugin:window|toggle_maximize",
};
// Reached both by an explicit permission and by the notification default set.
const std::set<std::string> kTwoGrantKeys = {
    "plugin:notification|get_active", "plugin:notification|is_permission_granted", "plugin:notification|notify",
    "plugin:notification|register_action_types", "plugin:notification|register_listener",
};

// The run-time capability as the setup hook derives it for one configured web origin.
perm::Capability configured_origins(std::vector<std::string> patterns) {
  // Starts from the embedded capability so that the copy grants the same permissions. Only its
  // identifier changes, local is switched off and the given URL patterns take effect.
  auto capability = perm::parse_capability(capability_document());
  EXPECT_TRUE(capability.ok());
  capability->identifier = "tovi-configured-origins";
  capability->local = false;
  capability->remote_urls = std::move(patterns);
  return capability.value();
}

bool allowed(const perm::PermissionTables& tables, std::string_view key, std::string_view label,
             std::string_view page) {
  auto url = url::Url::parse(page);
  EXPECT_TRUE(url.has_value()) << page;
  // Asks the tables whether the web view with this label, showing this page, may call the key;
  // only ok or not is kept, not the reason.
  return tables.authorize(key, perm::Caller{label, *url, true}).ok();
}

TEST(CompiledPermissions, DocumentIsTheCapabilityForTheAppWebViews) {
  auto capability = perm::parse_capability(capability_document());
  ASSERT_TRUE(capability.ok()) << capability.error();
  EXPECT_EQ(capability->identifier, "tovi-capability");
  EXPECT_EQ(capability->description, "Capability for the tovi app.");
  EXPECT_EQ(capability->webviews, (std::vector<std::string>{"tovi", "tovi-*"}));
  EXPECT_TRUE(capability->local);
  EXPECT_TRUE(capability->remote_urls.empty());
  EXPECT_TRUE(capability->windows.empty());
  // The document's 29 permission entries resolve to the 46 keys counted below.
  EXPECT_EQ(capability->permissions.size(), 29u);
}

TEST(CompiledPermissions, TableHoldsTheFortySixKeysWithLocalGrants) {
  perm::PermissionTables tables = compiled_permission_tables();
  std::set<std::string> keys;
  for (const auto& [key, grants] : tables.allowed()) {
    keys.insert(key);
    // Each key has one grant from the document and each kTwoGrantKeys key has two; every grant is
    // local, names the two web view patterns and no windows.
    EXPECT_EQ(grants.size(), kTwoGrantKeys.count(key) ? 2u : 1u) << key;
    for (const auto& grant : grants) {
      EXPECT_TRUE(grant.is_local()) << key;
      ASSERT_EQ(grant.webviews.size(), 2u);
      EXPECT_EQ(grant.webviews[0].pattern(), "tovi");
      EXPECT_EQ(grant.webviews[1].pattern(), "tovi-*");
      EXPECT_TRUE(grant.windows.empty());
    }
  }
  EXPECT_EQ(keys, kGrantedKeys);
  // The document denies nothing.
  EXPECT_TRUE(tables.denied().empty());
}

TEST(CompiledPermissions, WhoMayCallWhat) {
  perm::PermissionTables tables = compiled_permission_tables();
  const std::string_view local = "tovi://localhost/index.html";
  const std::string_view site = "https://app.melowyn.com/library?tab=2";
  const std::string_view foreign = "https://accounts.example.net/signin";

  // Before any run-time capability only local pages pass: "tovi-3" matches the pattern "tovi-*",
  // and the label "other" matches neither pattern.
  for (const std::string& key : kGrantedKeys) {
    EXPECT_TRUE(allowed(tables, key, "tovi", local)) << key;
    EXPECT_TRUE(allowed(tables, key, "tovi-3", local)) << key;
    EXPECT_FALSE(allowed(tables, key, "tovi", site)) << key << ": no run-time capability yet";
    EXPECT_FALSE(allowed(tables, key, "other", local)) << key;
  }

  // Adding the remote copy of the capability grants every key again for pages matching the site's
  // pattern.
  ASSERT_TRUE(tables.add_capability(configured_origins({"https://app.melowyn.com/*"})).ok());
  for (const std::string& key : kGrantedKeys) {
    EXPECT_TRUE(allowed(tables, key, "tovi", site)) << key;
    EXPECT_TRUE(allowed(tables, key, "tovi-12", site)) << key;
    EXPECT_TRUE(allowed(tables, key, "tovi", local)) << key;
    EXPECT_FALSE(allowed(tables, key, "tovi", foreign)) << key;
    // Same host but http, which the https pattern does not match.
    EXPECT_FALSE(allowed(tables, key, "tovi", "http://app.melowyn.com/")) << key;
    // The remote capability repeats each grant, so one grant becomes two and two become four.
    std::size_t expected = kTwoGrantKeys.count(key) ? 4u : 2u;
    EXPECT_EQ(tables.allowed().at(key).size(), expected) << key;
  }

  // Commands that no permission of the document reaches are refused to every page.
  for (std::string_view key : {"plugin:window|set_title", "plugin:window|hide", "plugin:window|show",
                               "plugin:event|listen", "plugin:event|emit", "plugin:opener|open_url",
                               "plugin:http|fetch", "plugin:shell|execute", "unknown_command"}) {
    // Keys that no grant reaches stay refused for local and remote pages alike, even with the
    // remote capability added.
    EXPECT_FALSE(allowed(tables, key, "tovi", local)) << key;
    EXPECT_FALSE(allowed(tables, key, "tovi", site)) << key;
  }
}

TEST(AppContext, CarriesTheCompiledSettingsPackageIconsAndTables) {
  shell::ShellConfig config;
  config.product_name = "Melowyn";
  config.identifier = "com.melowyn.desktop";
  config.version = "1.0.0";
  config.main_binary_name = "tovi-melowyn";
  config.app.global_page_object = true;
  config.build.frontend_dist = "../dist";
  config.bundle.icon = {"png/melowyn_256.ico"};
  config.bundle.resources = {"png/melowyn_256.ico"};

  // The asset table comes from build_asset_table, so the context carries exactly the one embedded
  // script.
  shell::AppContext context = create_app_context(build_asset_table(), config);

  const shell::CompiledSettings& settings = context.settings;
  EXPECT_EQ(settings.product_name, "Melowyn");
  EXPECT_EQ(settings.main_binary_name, "tovi-melowyn");
  EXPECT_EQ(settings.identifier, "com.melowyn.desktop");
  EXPECT_TRUE(settings.with_global_page_object);
  EXPECT_FALSE(settings.content_security_policy.has_value());
  EXPECT_TRUE(settings.extra_headers.empty());
  EXPECT_TRUE(settings.windows.empty()) << "the shell builds no window of its own";
  EXPECT_EQ(settings.frontend_dist, "../dist");
  EXPECT_EQ(settings.bundle_icons, std::vector<std::string>{"png/melowyn_256.ico"});
  ASSERT_TRUE(settings.tray.has_value());
  EXPECT_EQ(settings.tray->id, "tovi-tray");
  EXPECT_FALSE(settings.tray->title.has_value());
  EXPECT_FALSE(settings.tray->tooltip.has_value());
  EXPECT_TRUE(settings.tray->menu_on_left_click);

  EXPECT_EQ(context.package.name, "Melowyn");
  EXPECT_EQ(context.package.package_name, "tovi");
  // "1.0.0" parses to 1, 0, 0 with an empty pre-release and build.
  EXPECT_EQ(context.package.version, (shell::SemanticVersion{1, 0, 0, "", ""}));

  // The built-in icons, as their PNG bytes in place.
  EXPECT_EQ(context.default_window_icon.width(), 256u);
  EXPECT_EQ(context.default_window_icon.height(), 256u);
  // Pointer equality shows the image refers to the embedded PNG bytes rather than to a copy.
  EXPECT_EQ(context.default_window_icon.png().data(),
            reinterpret_cast<const uint8_t*>(resources::window_icon().png.data()));
  EXPECT_EQ(context.tray_icon.width(), 512u);
  EXPECT_EQ(context.tray_icon.png().data(), reinterpret_cast<const uint8_t*>(resources::tray_icon().png.data()));

  // 46 keys, as the permission tests count them.
  EXPECT_EQ(context.permissions.allowed().size(), 46u);
  EXPECT_EQ(context.assets.paths(), std::vector<std::string>{"/cli.js"});
}

TEST(AppContext, MalformedVersionEndsCreationAbnormally) {
  shell::ShellConfig config;
  config.identifier = "com.melowyn.desktop";
  config.version = "1.0";
  // "1.0" lacks a patch number, so parse_semantic_version fails and create_app_context throws.
  EXPECT_THROW(create_app_context(build_asset_table(), config), std::runtime_error);
}

TEST(AssetTable, ServesCliJsDecompressedAndNothingElse) {
  // The source tree is found through the environment, so this test needs TOVI_SOURCE_DIR set.
  const char* source_dir = std::getenv("TOVI_SOURCE_DIR");
  ASSERT_NE(source_dir, nullptr);
  std::ifstream file(std::string(source_dir) + "/src/startup/context/assets/cli.js", std::ios::binary);
  ASSERT_TRUE(file);
  const std::string original((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

  shell::AssetTable assets = build_asset_table();
  auto served = assets.read("/cli.js");
  ASSERT_TRUE(served.ok()) << served.error();
  ASSERT_TRUE(served.value().has_value());
  EXPECT_EQ(*served.value(), original);

  // Only the exact path is served: no directory, no other file, no compressed name and no path
  // without its leading slash.
  for (std::string_view path : {"/", "/index.html", "/cli.js.br", "cli.js", "/dist/cli.js"}) {
    auto missing = assets.read(path);
    ASSERT_TRUE(missing.ok());
    // A miss is an ok result holding no value, not an error.
    EXPECT_FALSE(missing.value().has_value()) << path;
  }

  ASSERT_EQ(assets.csp_hashes().size(), 1u);
  const std::string& hash = assets.csp_hashes().front();
  // 53 = 8 for "'sha256-" + 44 base64 characters of a 32-byte digest (ending in one '=') + 1 for
  // the closing quote.
  EXPECT_EQ(hash.size(), 53u);
  EXPECT_TRUE(hash.starts_with("'sha256-") && hash.ends_with("='")) << hash;
}

TEST(SemanticVersion, ParsesTheStandardForm) {
  struct Case {
    std::string_view text;
    std::optional<shell::SemanticVersion> expected;
  };
  // The valid forms give their parts. The refused forms cover a missing or extra number, a leading
  // zero, a non-digit, an empty pre-release or build, an empty identifier, an empty text and a
  // patch beyond uint64_t.
  const Case cases[] = {
      {"1.0.0", shell::SemanticVersion{1, 0, 0, "", ""}},
      {"0.12.345", shell::SemanticVersion{0, 12, 345, "", ""}},
      {"1.2.3-beta.1+build.5", shell::SemanticVersion{1, 2, 3, "beta.1", "build.5"}},
      {"1.2.3+exp-sha.5114f85", shell::SemanticVersion{1, 2, 3, "", "exp-sha.5114f85"}},
      {"1.0", std::nullopt},
      {"1.0.0.0", std::nullopt},
      {"01.0.0", std::nullopt},
      {"1.0.x", std::nullopt},
      {"1.0.0-", std::nullopt},
      {"1.0.0-a..b", std::nullopt},
      {"1.0.0+", std::nullopt},
      {"", std::nullopt},
      {"1.0.99999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) {
    auto version = parse_semantic_version(c.text);
    ASSERT_EQ(version.ok(), c.expected.has_value()) << c.text;
    if (c.expected) {
      EXPECT_EQ(version.value(), *c.expected) << c.text;
    } else {
      // Every refusal carries the same message, with the input quoted.
      EXPECT_EQ(version.error(), "invalid semantic version \"" + std::string(c.text) + "\"");
    }
  }
}

}  // namespace
}  // namespace tovi::startup
