// The page scripts in WebKitGTK, injected through the shell's window builder from the application's
// own script table, for window configurations that the end-to-end build's configuration lacks (its
// page-script behaviour is proven through the real executable in tests/page-scripts-webkit).
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <httplib.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "app/config/tovi_config.h"
#include "main_loop.h"
#include "app/window/window_settings.h"
#include "shell/app.h"
#include "shell/context/app_context.h"
#include "shell/gtk/gtk_backend.h"
#include "shell/gtk/gtk_window.h"

namespace tovi::app {
namespace {


using test_support::pump_until;
using test_support::run_script;

class PageScriptsInEngine : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    serving_ = std::thread([] { server_.listen_after_bind(); });
    shell::AppContext context;
    context.settings.identifier = "com.example.pagescriptsengine";
    shell::gtk::GtkBackend backend;
    auto built = backend.build(shell::AppBuilder{}, std::move(context));
    ASSERT_TRUE(built.ok()) << built.error();
    app_ = *built;
  }

  static void TearDownTestSuite() {
    test_support::close_all_windows(*app_);
    app_.reset();
    server_.stop();
    serving_.join();
  }

  static std::string url(const std::string& path) { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  static void page(const std::string& path, std::string html) {
    server_.Get(path, [html](const httplib::Request&, httplib::Response& res) { res.set_content(html, "text/html"); });
  }

  // A window made from `config` showing `path`, once the page has loaded; its web view.
  static WebKitWebView* open(const std::string& label, WindowConfig config, const std::string& path) {
    config.url = url(path);
    shell::WindowSpec spec;
    spec.label = label;
    spec.url = shell::ExternalUrl{config.url};
    spec.init_scripts = init_scripts(config);
    auto window = app_->build_window(std::move(spec));
    EXPECT_TRUE(window.ok()) << (window.ok() ? "" : window.error());
    if (!window.ok()) return nullptr;
    auto* view = static_cast<shell::gtk::GtkWebWindow*>(window->get())->view();
    EXPECT_TRUE(pump_until([&] { return !webkit_web_view_is_loading(view) && evaluate(view, "document.readyState") == "\"complete\""; }));
    return view;
  }

  // The value of `expression` in the page, as JSON text.
  static std::string evaluate(WebKitWebView* view, const std::string& expression) {
    return run_script(view, ("return JSON.stringify(" + expression + ");").c_str());
  }

  static inline httplib::Server server_;
  static inline int port_ = 0;
  static inline std::thread serving_;
  static inline std::shared_ptr<shell::App> app_;
};

TEST_F(PageScriptsInEngine, FindCountsOnlyMatchesThatCoverAPartOfTheText) {
  // U+0130 (İ) becomes two code units when lower-cased: "i" and a combining dot.
  page("/find.html", "<!doctype html><meta charset=utf-8><body><p>\xC4\xB0x and \xC4\xB0i</p></body>");
  WindowConfig config;
  config.enable_find = true;
  WebKitWebView* view = open("find", config, "/find.html");
  ASSERT_NE(view, nullptr);
  struct Case {
    const char* query;
    int matches;
    const char* first;  // the text of the first match's range
  };
  const Case cases[] = {
      {"i", 1, "i"},                      // not inside either İ
      {"x", 1, "x"},
      {"i\xCC\x87", 2, "\xC4\xB0"},       // the whole lower-case form of İ
      {"\xCC\x87x", 1, "\xC4\xB0x"},      // from inside İ on: the match covers it
  };
  for (const auto& c : cases) {
    const std::string query = "'" + std::string(c.query) + "'";
    EXPECT_EQ(evaluate(view, "toviFind.search(" + query + ").matchCount"), std::to_string(c.matches)) << c.query;
    EXPECT_EQ(evaluate(view, "String(Array.from(CSS.highlights.get('tovi-find-active'))[0])"),
              "\"" + std::string(c.first) + "\"")
        << c.query;
  }
}

}  // namespace
}  // namespace tovi::app
