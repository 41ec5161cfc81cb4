// Round trip of a small command, page → native → promise resolved, through the shell's invoke
// bridge (isolated-world relay, permission check, router, answer) against a bare WebKit
// script-message round trip in the page's own world, side by side in one process and one run.
// Each page runs several rounds and reports the median time per call. Target: ≤ 1.5× bare.
#include <brotli/encode.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "shell/app.h"
#include "shell/context/app_context.h"
#include "shell/gtk/gtk_backend.h"
#include "shell/permissions/permissions.h"

namespace {

using namespace std::chrono_literals;
using tovi::shell::App;
using tovi::shell::AppBuilder;
using tovi::shell::AppContext;
using tovi::shell::AppPath;
using tovi::shell::InvokeCall;
using tovi::shell::WindowSpec;

constexpr int kCalls = 2000;
constexpr int kRounds = 5;

// `call(i)` returns a promise; the page reports the median microseconds per call with `done(us)`.
std::string measuring_script(const std::string& call, const std::string& done) {
  return "(async () => {\n"
         "  const call = " + call + ";\n"
         "  for (let i = 0; i < 200; i++) await call(i);\n"
         "  const rounds = [];\n"
         "  for (let r = 0; r < " + std::to_string(kRounds) + "; r++) {\n"
         "    const start = performance.now();\n"
         "    for (let i = 0; i < " + std::to_string(kCalls) + "; i++) await call(i);\n"
         "    rounds.push((performance.now() - start) * 1000 / " + std::to_string(kCalls) + ");\n"
         "  }\n"
         "  rounds.sort((a, b) => a - b);\n"
         "  (" + done + ")(rounds[Math.floor(rounds.length / 2)]);\n"
         "})();\n";
}

std::string brotli(const std::string& text) {
  std::string out(BrotliEncoderMaxCompressedSize(text.size()), '\0');
  size_t size = out.size();
  BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                        reinterpret_cast<const uint8_t*>(text.data()), &size, reinterpret_cast<uint8_t*>(out.data()));
  out.resize(size);
  return out;
}

bool pump_until(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    g_main_context_iteration(nullptr, TRUE);
  }
  return true;
}

std::optional<double> bare_result;

gboolean on_bare_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
  if (jsc_value_is_number(message)) bare_result = jsc_value_to_double(message);
  JSCValue* answer = jsc_value_new_null(jsc_value_get_context(message));
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

double run_bare() {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  g_signal_connect(manager, "script-message-with-reply-received::bare", G_CALLBACK(on_bare_message), nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "bare", nullptr);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager, nullptr));
  g_object_unref(manager);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);
  const std::string page =
      "<script>" +
      measuring_script("(i) => window.webkit.messageHandlers.bare.postMessage({ i })",
                       "(us) => window.webkit.messageHandlers.bare.postMessage(us)") +
      "</script>";
  webkit_web_view_load_html(view, page.c_str(), "http://127.0.0.1/");
  if (!pump_until([] { return bare_result.has_value(); }, 120s)) {
    std::fprintf(stderr, "bare round trip did not finish\n");
    std::exit(1);
  }
  gtk_widget_destroy(window);
  return *bare_result;
}

std::optional<double> shell_result;

double run_shell() {
  static std::string stored_page;
  AppContext context;
  context.settings.identifier = "com.example.invokebench";
  stored_page = brotli("<script>" +
                       measuring_script("(i) => window.__TOVI__.invoke('noop', { i })",
                                        "(us) => window.__TOVI__.invoke('done', { us })") +
                       "</script>");
  context.assets.add("/bench.html", stored_page);
  std::vector<std::string_view> commands = {"noop", "done"};
  auto manifests = tovi::shell::permissions::shell_manifests();
  manifests.push_back(tovi::shell::permissions::make_app_manifest(commands));
  context.permissions = tovi::shell::permissions::PermissionTables(std::move(manifests));
  tovi::shell::permissions::Capability capability;
  capability.identifier = "bench";
  capability.webviews = {"bench"};
  capability.permissions = {"allow-noop", "allow-done"};
  if (!context.permissions.add_capability(capability).ok()) std::exit(1);

  AppBuilder builder;
  builder.invoke_handler([](App&, InvokeCall& call) {
    if (call.command == "noop") {
      call.responder.resolve_null();
      return true;
    }
    if (call.command == "done") {
      // {"us":<number>}
      auto colon = call.args.find(':');
      shell_result = std::strtod(call.args.c_str() + colon + 1, nullptr);
      call.responder.resolve_null();
      return true;
    }
    return false;
  });
  tovi::shell::gtk::GtkBackend backend;
  auto app = backend.build(std::move(builder), std::move(context));
  if (!app.ok()) {
    std::fprintf(stderr, "%s\n", app.error().c_str());
    std::exit(1);
  }
  WindowSpec spec;
  spec.label = "bench";
  spec.url = AppPath{"bench.html"};
  auto window = (*app)->build_window(std::move(spec));
  if (!window.ok()) std::exit(1);
  if (!pump_until([] { return shell_result.has_value(); }, 120s)) {
    std::fprintf(stderr, "shell round trip did not finish\n");
    std::exit(1);
  }
  (void)(*window)->close();
  return *shell_result;
}

}  // namespace

int main() {
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "no display (run under xvfb-run -a)\n");
    return 1;
  }
  const double bare = run_bare();
  const double shell = run_shell();
  std::printf("invoke round trip, median of %d rounds of %d calls:\n", kRounds, kCalls);
  std::printf("  bare WebKit script message: %8.1f us/call\n", bare);
  std::printf("  shell invoke bridge:        %8.1f us/call\n", shell);
  std::printf("  ratio: %.2f (target <= 1.50)\n", shell / bare);
  return 0;
}
