/*
 * Checks the configuration-only window decisions with table-driven cases. Each row pairs an input
 * with its expected output, and SCOPED_TRACE tags a failing row with that input. window_of_size
 * builds configurations that differ only in size and leaves every other field at its default. The
 * cases pin down edge behaviour: broken scale factors, unset minimums, empty titles, proxy schemes
 * that get no argument, case-sensitive restore rules, URL normalization, and the exact order and
 * frame scope of the injected scripts.
 */
#include "app/window/window_settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tovi_page_scripts.h"

namespace tovi::app {
namespace {

// The minimums default to 0, which minimum_inner_size treats as unset.
WindowConfig window_of_size(double width, double height, double min_width = 0, double min_height = 0) {
  WindowConfig window;
  window.width = width;
  window.height = height;
  window.min_width = min_width;
  window.min_height = min_height;
  return window;
}

TEST(WindowSize, InnerSizeIsConfiguredPixelsOverScale) {
  struct Case {
    double scale;
    shell::LogicalSize expected;
  };
  // With 1200x900 pixels, scale 1.5 gives 800x600 and 2.0 gives 600x450. The values 0 and -2 are
  // rejected and act as scale 1.
  const Case cases[] = {{1.0, {1200, 900}}, {1.5, {800, 600}}, {2.0, {600, 450}},
                        // A broken scale answer falls back to 1 rather than an unusable size.
                        {0.0, {1200, 900}}, {-2.0, {1200, 900}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    EXPECT_EQ(inner_size(window_of_size(1200, 900), c.scale), c.expected);
  }
}

TEST(WindowSize, MinimumFallsBackToTheConfiguredSizeUnscaled) {
  struct Case {
    WindowConfig window;
    std::optional<shell::LogicalSize> expected;
  };
  // Negative minimums count as unset exactly like zero, so the last row expects nullopt.
  const Case cases[] = {
      {window_of_size(1200, 900), std::nullopt},
      {window_of_size(1200, 900, 400, 300), shell::LogicalSize{400, 300}},
      {window_of_size(1200, 900, 400, 0), shell::LogicalSize{400, 900}},
      {window_of_size(1200, 900, 0, 500), shell::LogicalSize{1200, 500}},
      {window_of_size(1200, 900, -1, -1), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.window.min_width << "x" << c.window.min_height);
    EXPECT_EQ(minimum_inner_size(c.window), c.expected);
  }
}

TEST(WindowTitle, TitleWinsEvenWhenEmptyThenProductName) {
  WindowConfig untitled;
  WindowConfig titled;
  titled.title = "Mine";
  WindowConfig empty_title;
  empty_title.title = "";
  EXPECT_EQ(window_title(titled, "Melowyn"), "Mine");
  // An empty title is still a title, so the product name is not used.
  EXPECT_EQ(window_title(empty_title, "Melowyn"), "");
  EXPECT_EQ(window_title(untitled, "Melowyn"), "Melowyn");
  EXPECT_EQ(window_title(untitled, std::nullopt), "");
}

TEST(Proxy, ArgumentOnlyForHttpAndSocks5WithHost) {
  struct Case {
    std::string proxy_url;
    std::optional<std::string> setting;
    std::optional<std::string> argument;
  };
  // The expected proxy_url is the parser's serialization: http addresses gain a trailing slash
  // while socks5 ones do not. IPv6 hosts keep their brackets in the argument.
  const Case cases[] = {
      {"", std::nullopt, std::nullopt},
      {"not a url", std::nullopt, std::nullopt},
      {"http://10.0.0.1", "http://10.0.0.1/", "--proxy-server=http://10.0.0.1:80"},
      {"http://proxy.local:3128", "http://proxy.local:3128/", "--proxy-server=http://proxy.local:3128"},
      {"socks5://127.0.0.1", "socks5://127.0.0.1", "--proxy-server=socks5://127.0.0.1:1080"},
      {"socks5://127.0.0.1:9050", "socks5://127.0.0.1:9050", "--proxy-server=socks5://127.0.0.1:9050"},
      {"http://[::1]:8080", "http://[::1]:8080/", "--proxy-server=http://[::1]:8080"},
      {"https://proxy.local:8443", "https://proxy.local:8443/", std::nullopt},
      {"https://proxy.local", "https://proxy.local/", std::nullopt},
      {"socks5:relative", "socks5:relative", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.proxy_url);
    // Both fields are compared in every row, so a proxy_url set for unparsable text, or an
    // argument built for https, would fail.
    const ProxySettings proxy = proxy_settings(c.proxy_url);
    EXPECT_EQ(proxy.proxy_url, c.setting);
    EXPECT_EQ(proxy.argument, c.argument);
  }
}

TEST(BrowserArguments, FixedOrderWithProxyLast) {
  // These are the base flags exactly as browser_arguments writes them; any change there has to be
  // mirrored here.
  const std::string base =
      "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --disable-blink-features=AutomationControlled";
  WindowConfig plain;
  EXPECT_EQ(browser_arguments(plain, std::nullopt), base);

  WindowConfig everything;
  everything.ignore_certificate_errors = true;
  everything.enable_wasm = true;
  // With every option on, the order is certificate errors, then the wasm features, then the proxy.
  EXPECT_EQ(browser_arguments(everything, "--proxy-server=http://10.0.0.1:80"),
            base +
                " --ignore-certificate-errors --enable-features=SharedArrayBuffer --enable-unsafe-webgpu"
                " --proxy-server=http://10.0.0.1:80");
}

TEST(LastUrl, OnlyTheMainWindowOfAWebConfigurationOutsideIncognitoRestores) {
  struct Case {
    const char* label;
    const char* url_type;
    bool incognito;
    bool restores;
  };
  // Each row after the first changes one thing from the restoring case: the label, the type,
  // incognito, or letter case.
  const Case cases[] = {
      {"tovi", "web", false, true},    {"tovi", "local", false, false}, {"tovi", "web", true, false},
      {"tovi-1", "web", false, false}, {"Tovi", "web", false, false},   {"tovi", "Web", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.label << " " << c.url_type << " " << c.incognito);
    WindowConfig window;
    window.url_type = c.url_type;
    window.incognito = c.incognito;
    EXPECT_EQ(restores_last_url(c.label, window), c.restores);
  }
}

TEST(LastUrl, OnlyAbsoluteHttpAddressesAreRestored) {
  struct Case {
    std::string stored;
    std::optional<std::string> address;
  };
  // Surrounding spaces and line endings are dropped, and the scheme and host are lowercased, while
  // paths, queries and fragments are kept as written.
  const Case cases[] = {
      {"https://app.example/inbox#thread-4\n", "https://app.example/inbox#thread-4"},
      {"  http://127.0.0.1:8080/a?b=c\r\n", "http://127.0.0.1:8080/a?b=c"},
      {"HTTPS://APP.EXAMPLE", "https://app.example/"},
      {"file:///etc/passwd", std::nullopt},
      {"about:blank", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"/relative/path", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(restorable_last_url(c.stored), c.address);
  }
}

TEST(InitScripts, InTheirOrderWithTheirFramesAndFindOnlyWhenEnabled) {
  namespace scripts = tovi::page_scripts;
  using shell::ScriptFrames;
  WindowConfig window;
  // A known url makes the configuration script's JSON start predictably, so name_of can recognize
  // it by its prefix.
  window.url = "https://app.example/";
  struct Expected {
    const char* name;
    std::string_view source;  // empty: the configuration script
    ScriptFrames frames;
  };
  const Expected all[] = {
      {"configuration", {}, ScriptFrames::AllFrames},
      {"link utilities", scripts::link_utils(), ScriptFrames::AllFrames},
      {"sign-in detection", scripts::signin_detection(), ScriptFrames::AllFrames},
      {"frame link bridge", scripts::frame_link_bridge(), ScriptFrames::AllFrames},
      {"style injection", scripts::style_injection(), ScriptFrames::MainFrameOnly},
      {"find panel", scripts::find_panel(), ScriptFrames::MainFrameOnly},
      {"toast", scripts::toast(), ScriptFrames::MainFrameOnly},
      {"main", scripts::main_script(), ScriptFrames::MainFrameOnly},
      {"site stylesheet", scripts::site_stylesheet(), ScriptFrames::MainFrameOnly},
      {"theme watcher", scripts::theme_watcher(), ScriptFrames::MainFrameOnly},
  };
  // Which script a source is, by name ("configuration" for the configuration script).
  auto name_of = [&](const std::string& source) -> std::string {
    // The configuration script depends on the window, so it is matched by its opening text instead
    // of compared whole. This relies on url being the first field written.
    if (source.starts_with("window.toviConfig = {\"url\":\"https://app.example/\"")) return "configuration";
    for (const auto& each : all) {
      // Entries with an empty source, which is only the configuration row, are skipped here, so an
      // empty script source can never match them.
      if (!each.source.empty() && source == each.source) return each.name;
    }
    return "an unknown script";
  };
  // Both passes use the same window object; only enable_find changes between them.
  for (const bool enable_find : {false, true}) {
    SCOPED_TRACE(enable_find ? "with find" : "without find");
    window.enable_find = enable_find;
    std::vector<std::string> names;
    std::vector<std::string> expected;
    for (const auto& script : init_scripts(window)) {
      names.push_back(name_of(script.source) +
                      (script.frames == ScriptFrames::AllFrames ? " in all frames" : " in the main frame"));
    }
    for (const auto& each : all) {
      // Without find, the expected list is the full table minus the find panel, with every other
      // entry in its place.
      if (!enable_find && std::string_view(each.name) == "find panel") continue;
      expected.push_back(std::string(each.name) +
                         (each.frames == ScriptFrames::AllFrames ? " in all frames" : " in the main frame"));
    }
    // Comparing name lists rather than sources makes a failure show which script is missing or out
    // of place, and in which frame scope.
    EXPECT_EQ(names, expected);
  }
}

}  // namespace
}  // namespace tovi::app
