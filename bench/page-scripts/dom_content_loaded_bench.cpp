// What the injected page scripts add to DOMContentLoaded in WebKitGTK: one fixture page from a loopback
// server, loaded alternately into two windows built by the shell's own window builder, one with the
// window's page scripts (as the application injects them) and one with none. Both have the shell's
// bridge and page object. The shift is the difference in DOMContentLoaded (the end of its listeners,
// counted from the start of the response: the scripts run once the first bytes are in, and the wait
// for them is only noise here). Target: under 5 ms.
// Run under `dbus-run-session -- xvfb-run -a <build>/bench/page-scripts/tovi_page_scripts_bench [loads]`.
#include <gtk/gtk.h>
#include <httplib.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/config/tovi_config.h"
#include "app/window/window_settings.h"
#include "main_loop.h"
#include "shell/app.h"
#include "shell/context/app_context.h"
#include "shell/gtk/gtk_backend.h"
#include "shell/gtk/gtk_window.h"

namespace {

using namespace std::chrono_literals;

// A typical application page: navigation, a list of cards with links and images, a form, a script.
std::string typical_page() {
  std::string cards;
  for (int i = 0; i < 200; ++i) {
    const auto n = std::to_string(i);
    cards += "<article class=\"card\" data-id=\"" + n + "\"><h3><a href=\"/item/" + n + "\">Item " + n +
             "</a></h3><p>Description of item " + n + " with <em>some</em> inline <strong>markup</strong> and a " +
             "<a href=\"https://example.org/ref/" + n + "\">reference</a>.</p><button type=\"button\">Open</button>" +
             "</article>\n";
  }
  std::string nav;
  for (int i = 0; i < 20; ++i) nav += "<a href=\"/section/" + std::to_string(i) + "\">Section " + std::to_string(i) + "</a>";
  return "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Typical page</title>"
         "<style>body{font:14px sans-serif;margin:0}.card{padding:8px;border-bottom:1px solid #ddd}</style>"
         "<script>window.appState = { ready: false };"
         "document.addEventListener('DOMContentLoaded', () => { window.appState.ready = true; });</script>"
         "</head><body><nav>" + nav + "</nav><main>" + cards + "</main>"
         "<form><input name=\"q\" placeholder=\"Search\"><textarea name=\"note\"></textarea><button>Send</button></form>"
         "</body></html>";
}

using tovi::test_support::pump_until;
using tovi::test_support::run_script;

struct Sample {
  double dom_content_loaded = 0;  // end of the DOMContentLoaded listeners, from the response's start
  double listeners = 0;           // time inside the DOMContentLoaded listeners
};

std::optional<Sample> read_sample(WebKitWebView* view) {
  const std::string text = run_script(view,
      "const e = performance.getEntriesByType('navigation')[0];"
      "return (e.domContentLoadedEventEnd - e.responseStart) + ' ' +"
      " (e.domContentLoadedEventEnd - e.domContentLoadedEventStart);");
  Sample sample;
  if (std::sscanf(text.c_str(), "%lf %lf", &sample.dom_content_loaded, &sample.listeners) != 2) {
    std::fprintf(stderr, "reading the timing failed: %s\n", text.c_str());
    return std::nullopt;
  }
  return sample;
}

// Loads `url` into `view` and waits for the load to finish.
bool load(WebKitWebView* view, const std::string& url) {
  bool finished = false;
  const gulong id = g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                                       if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(data) = true;
                                     }),
                                     &finished);
  webkit_web_view_load_uri(view, url.c_str());
  const bool ok = pump_until([&] { return finished; }, 30s);
  g_signal_handler_disconnect(view, id);
  return ok;
}

// The engine gives its timings in whole milliseconds, so single figures cannot tell shifts below one:
// means of parts of the sorted values are taken instead. The fastest quarter is the least disturbed by
// the machine's other work; the middle half is what a user typically sees.
double mean_of(std::vector<double> values, double from_fraction, double to_fraction) {
  std::sort(values.begin(), values.end());
  const auto from = static_cast<size_t>(static_cast<double>(values.size()) * from_fraction);
  const auto to = std::max(from + 1, static_cast<size_t>(static_cast<double>(values.size()) * to_fraction));
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += values[i];
  return sum / static_cast<double>(to - from);
}

}  // namespace

int main(int argc, char** argv) {
  const int loads = argc > 1 ? std::max(4, std::atoi(argv[1])) : 100;
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "no display (run under xvfb-run -a)\n");
    return 1;
  }
  httplib::Server server;
  const std::string page = typical_page();
  server.Get("/typical.html", [&](const httplib::Request&, httplib::Response& res) { res.set_content(page, "text/html"); });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });
  // Stops the server on every way out, so that the thread can be joined.
  struct Stop {
    httplib::Server& server;
    std::thread& thread;
    ~Stop() {
      server.stop();
      thread.join();
    }
  } stop{server, serving};
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/typical.html";

  tovi::shell::AppContext context;
  context.settings.identifier = "com.example.pagescriptsbench";
  tovi::shell::gtk::GtkBackend backend;
  auto app = backend.build(tovi::shell::AppBuilder{}, std::move(context));
  if (!app.ok()) {
    std::fprintf(stderr, "%s\n", app.error().c_str());
    return 1;
  }
  tovi::app::WindowConfig config;
  config.url = url;
  struct Variant {
    const char* name;
    std::vector<tovi::shell::InitScript> scripts;
    tovi::shell::WindowHandle window;
    WebKitWebView* view = nullptr;
    std::vector<Sample> samples;
  };
  tovi::app::WindowConfig with_find = config;
  with_find.enable_find = true;
  std::vector<Variant> variants;
  variants.push_back({"without page scripts", {}, nullptr, nullptr, {}});
  variants.push_back({"with page scripts", tovi::app::init_scripts(config), nullptr, nullptr, {}});
  variants.push_back({"with page scripts and find", tovi::app::init_scripts(with_find), nullptr, nullptr, {}});
  for (auto& variant : variants) {
    tovi::shell::WindowOptions options;
    options.label = "bench-" + std::to_string(&variant - variants.data());
    options.url = tovi::shell::ExternalUrl{"about:blank"};
    options.init_scripts = variant.scripts;
    auto window = (*app)->build_window(std::move(options));
    if (!window.ok()) {
      std::fprintf(stderr, "%s\n", window.error().c_str());
      return 1;
    }
    variant.window = *window;
    variant.view = static_cast<tovi::shell::gtk::GtkWebWindow*>(variant.window.get())->view();
  }
  // One warm-up load each, then the variants alternate, so that drift in the machine reaches all alike.
  for (auto& variant : variants) {
    if (!load(variant.view, url)) return 1;
  }
  for (int i = 0; i < loads; ++i) {
    for (auto& variant : variants) {
      if (!load(variant.view, url)) return 1;
      auto sample = read_sample(variant.view);
      if (!sample) return 1;
      variant.samples.push_back(*sample);
    }
  }
  double load_average[3] = {0, 0, 0};
  if (getloadavg(load_average, 3) < 1) load_average[0] = -1;
  std::printf("DOMContentLoaded of a typical page in WebKitGTK %u.%u.%u, %d alternating loads per variant, "
              "load average %.1f\n",
              webkit_get_major_version(), webkit_get_minor_version(), webkit_get_micro_version(), loads, load_average[0]);
  std::printf("(from the response's start; means of the middle half and of the fastest quarter of the loads)\n");
  std::printf("  %-28s %17s %9s %17s %9s %10s\n", "variant", "middle half", "shift", "fastest quarter", "shift",
              "listeners");
  const auto stat = [](const Variant& v, double Sample::*field, double from, double to) {
    std::vector<double> values;
    for (const auto& s : v.samples) values.push_back(s.*field);
    return mean_of(values, from, to);
  };
  const Variant& base = variants.front();
  const double base_middle = stat(base, &Sample::dom_content_loaded, 0.25, 0.75);
  const double base_fastest = stat(base, &Sample::dom_content_loaded, 0, 0.25);
  for (const auto& variant : variants) {
    const double middle = stat(variant, &Sample::dom_content_loaded, 0.25, 0.75);
    const double fastest = stat(variant, &Sample::dom_content_loaded, 0, 0.25);
    std::printf("  %-28s %14.2f ms %6.2f ms %14.2f ms %6.2f ms %7.2f ms\n", variant.name, middle, middle - base_middle,
                fastest, fastest - base_fastest, stat(variant, &Sample::listeners, 0.25, 0.75));
  }
  const double shift = stat(variants[1], &Sample::dom_content_loaded, 0.25, 0.75) - base_middle;
  std::printf("%s: the page scripts shift DOMContentLoaded by %.2f ms (middle half), target under 5 ms\n",
              shift < 5 ? "OK" : "OVER TARGET", shift);
  tovi::test_support::close_all_windows(**app);
  return 0;
}
