// Round trip of a small command, page → native → promise resolved, through the shell's invoke
// bridge (isolated-world relay, permission check, router, answer) against a bare WebKit
// script-message round trip in the page's own world, side by side in one process and one run.
// Rounds alternate between the two pages; the median of the rounds' paired ratios is the result. Target: ≤ 1.25× bare.
#include <brotli/encode.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <unistd.h>

#include "shell/app.h"
#include "shell/context/app_context.h"
#include "shell/gtk/gtk_backend.h"
#include "shell/gtk/gtk_window.h"
#include "shell/permissions/permissions.h"

namespace {

using namespace std::chrono_literals;
using tovi::shell::App;
using tovi::shell::AppBuilder;
using tovi::shell::AppContext;
using tovi::shell::AppPath;
using tovi::shell::InvokeCall;
using tovi::shell::WindowOptions;

// Each round makes 200 calls one after another, so a round's per-call figure averages 200 awaited
// round trips rather than one.
constexpr int kCalls = 200;
// An odd number of rounds, so median() returns a true middle value: with 41 ratios it takes the
// sorted element at index 20, with 20 on each side.
constexpr int kRounds = 41;

// Defines `runRound()` in the page: `kCalls` sequential calls, resolving to microseconds per call.
std::string round_script(const std::string& call) {
  // Each call is awaited before the next starts, so only one is ever in flight; the elapsed
  // milliseconds times 1000 over kCalls gives microseconds per call, e.g. 200 calls in 10 ms give
  // 10 * 1000 / 200 = 50 us.
  return "<script>\n"
         "const call = " + call + ";\n"
         "window.runRound = async () => {\n"
         "  const start = performance.now();\n"
         "  for (let i = 0; i < " + std::to_string(kCalls) + "; i++) await call(i);\n"
         "  return (performance.now() - start) * 1000 / " + std::to_string(kCalls) + ";\n"
         "};\n"
         "</script>";
}

// Sizes the buffer to the encoder's worst case so the one-shot compression has room, then shrinks
// it to the length the encoder wrote back through `size`; open_shell stores the page in this
// compressed form.
std::string brotli(const std::string& text) {
  std::string out(BrotliEncoderMaxCompressedSize(text.size()), '\0');
  size_t size = out.size();
  BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                        reinterpret_cast<const uint8_t*>(text.data()), &size, reinterpret_cast<uint8_t*>(out.data()));
  out.resize(size);
  return out;
}

// Runs the default GLib main context one blocking iteration at a time until `done` holds,
// returning false once the deadline has passed; the deadline is checked only between iterations,
// since an iteration waits for an event.
bool pump_until(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    g_main_context_iteration(nullptr, TRUE);
  }
  return true;
}

// CPU time of `pid`'s threads and of every process it started, in nanoseconds: the wall time of a
// round waits on the scheduler when the machine is busy, the CPU time much less.
double cpu_ns(const std::string& pid) {
  // The error_code overload makes a process or thread that has already ended contribute nothing
  // instead of throwing.
  double total = 0;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + pid + "/task", error)) {
    double ns = 0;
    // The first field of schedstat is the thread's time on a CPU in nanoseconds; extraction stops
    // at the first space, so the fields after it are not read.
    std::ifstream(task.path() / "schedstat") >> ns;
    total += ns;
    std::ifstream children(task.path() / "children");
    // Each thread's children file lists the processes it started; recursing adds WebKit's helper
    // processes and their own descendants to the total.
    for (std::string child; children >> child;) total += cpu_ns(child);
  }
  return total;
}

// The figures of one round in one view; main pairs a bare Round with a shell Round to get one wall
// ratio and one CPU ratio.
struct Round {
  double wall_us;  // per call, as the page measured it
  double cpu_us;   // per call, all processes
};

// One round in `view`; the round's microseconds per call.
Round run_round(WebKitWebView* view) {
  // The process tree is sampled before and after the round, so the difference covers the page's
  // helper processes as well as this process's threads.
  const double cpu_before = cpu_ns(std::to_string(getpid()));
  std::optional<double> result;
  bool failed = false;
  // The C callback receives only a pointer; Wait gives it the addresses of the two locals, which
  // outlive the callback because this function keeps pumping the loop until one of them is set.
  struct Wait {
    std::optional<double>* result;
    bool* failed;
  } wait{&result, &failed};
  // The body awaits the page's promise, so the callback runs only after all kCalls calls have
  // resolved, or after runRound has thrown.
  webkit_web_view_call_async_javascript_function(
      view, "return await window.runRound();", -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* res, gpointer data) {
        auto* w = static_cast<Wait*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), res, &error);
        // Anything other than a number counts as a failed round, whether or not WebKit supplied a
        // GError to print.
        if (!value || !jsc_value_is_number(value)) {
          if (error) std::fprintf(stderr, "round failed: %s\n", error->message);
          *w->failed = true;
        } else {
          *w->result = jsc_value_to_double(value);
        }
        // The callback owns both the returned value and the error, so it releases each one it
        // received.
        if (value) g_object_unref(value);
        if (error) g_error_free(error);
      },
      &wait);
  // A round that fails or takes longer than two minutes ends the whole program with status 1, so
  // no partial results are printed.
  if (!pump_until([&] { return result.has_value() || failed; }, 120s) || failed) std::exit(1);
  // Nanoseconds divided by 1000 give microseconds and then by kCalls give a per-call figure:
  // 4,000,000 ns over 200 calls is 4,000,000 / 1000 / 200 = 20 us.
  return {*result, (cpu_ns(std::to_string(getpid())) - cpu_before) / 1000 / kCalls};
}

// Prints nothing when the three load averages cannot be read.
void print_load(const char* when) {
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) == 3) std::printf("  load average %s: %.2f %.2f %.2f\n", when, load[0], load[1], load[2]);
}

// Takes the values by copy, so sorting leaves the caller's vectors in round order; for an even
// count it picks the upper middle, e.g. index 2 of 4.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Replies null at once without reading the message, so the bare side measures only WebKit's own
// script-message round trip; returning TRUE tells WebKit the message was handled.
gboolean on_bare_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
  JSCValue* answer = jsc_value_new_null(jsc_value_get_context(message));
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

WebKitWebView* open_bare() {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  // The detailed signal is connected before the handler is registered, so even the first message
  // finds a callback.
  g_signal_connect(manager, "script-message-with-reply-received::bare", G_CALLBACK(on_bare_message), nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "bare", nullptr);
  // The view keeps the manager it was built with, so this function's own reference is dropped
  // right after.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager, nullptr));
  g_object_unref(manager);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);
  // With a handler registered for replies, postMessage returns a promise, which runRound awaits
  // just as it awaits the shell's invoke.
  const std::string page = round_script("(i) => window.webkit.messageHandlers.bare.postMessage({ i })");
  webkit_web_view_load_html(view, page.c_str(), "http://127.0.0.1/");
  return view;
}

// Held for the whole run, so the app and its window, and with them the shell view returned by
// open_shell, stay alive after it returns.
std::shared_ptr<App> shell_app;
tovi::shell::WindowHandle shell_window;

WebKitWebView* open_shell() {
  // Static storage keeps the compressed page alive until the program exits.
  static std::string stored_page;
  AppContext context;
  context.settings.identifier = "com.example.invokebench";
  stored_page = brotli(round_script("(i) => window.__TOVI__.invoke('noop', { i })"));
  context.assets.add("/bench.html", stored_page);
  std::vector<std::string_view> commands = {"noop"};
  auto manifests = tovi::shell::permissions::shell_manifests();
  // The capability grants "allow-noop" to webviews labelled "bench", the label the window gets
  // below; a capability that cannot be added ends the run.
  manifests.push_back(tovi::shell::permissions::make_app_manifest(commands));
  context.permissions = tovi::shell::permissions::PermissionTables(std::move(manifests));
  tovi::shell::permissions::Capability capability;
  capability.identifier = "bench";
  capability.webviews = {"bench"};
  capability.permissions = {"allow-noop"};
  if (!context.permissions.add_capability(capability).ok()) std::exit(1);

  AppBuilder builder;
  // Answers only "noop", with null as the bare side does, and returns false for any other command.
  builder.invoke_handler([](App&, InvokeCall& call) {
    if (call.command != "noop") return false;
    call.responder.resolve_null();
    return true;
  });
  tovi::shell::gtk::GtkBackend backend;
  auto app = backend.build(std::move(builder), std::move(context));
  if (!app.ok()) {
    std::fprintf(stderr, "%s\n", app.error().c_str());
    std::exit(1);
  }
  shell_app = *app;
  WindowOptions options;
  options.label = "bench";
  options.url = AppPath{"bench.html"};
  auto window = shell_app->build_window(std::move(options));
  if (!window.ok()) std::exit(1);
  shell_window = *window;
  // Casts to the GTK window type to reach its WebKitWebView, so run_round can drive both pages
  // through the same WebKit call.
  return static_cast<tovi::shell::gtk::GtkWebWindow*>(shell_window.get())->view();
}

// A view counts as loaded once it has a URI and is not loading; requiring the URI keeps a view
// that has not yet started loading from passing.
bool loaded(WebKitWebView* view) { return !webkit_web_view_is_loading(view) && webkit_web_view_get_uri(view); }

}  // namespace

int main() {
  // Fails when GTK cannot open a display.
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "no display (run under xvfb-run -a)\n");
    return 1;
  }
  WebKitWebView* bare = open_bare();
  WebKitWebView* shell = open_shell();
  // Both pages must finish loading within one minute before any round runs.
  if (!pump_until([&] { return loaded(bare) && loaded(shell); }, 60s)) return 1;
  (void)run_round(bare);  // warm-up
  (void)run_round(shell);
  std::printf("invoke round trip, %d alternating rounds of %d calls:\n", kRounds, kCalls);
  print_load("before");
  // Rounds alternate, and so does which side goes first, so a change in the machine's load reaches
  // both sides alike; each round's pair gives one ratio.
  std::vector<double> bare_rounds, shell_rounds, ratios;
  std::vector<double> bare_cpu, shell_cpu, cpu_ratios;
  // Even rounds run bare first and odd rounds shell first: of the 41 rounds, 21 start with bare
  // and 20 with shell.
  for (int round = 0; round < kRounds; ++round) {
    Round bare_round, shell_round;
    if (round % 2 == 0) {
      bare_round = run_round(bare);
      shell_round = run_round(shell);
    } else {
      shell_round = run_round(shell);
      bare_round = run_round(bare);
    }
    bare_rounds.push_back(bare_round.wall_us);
    shell_rounds.push_back(shell_round.wall_us);
    // One ratio per round from its own pair, e.g. shell 60 us against bare 48 us gives 1.25.
    ratios.push_back(shell_round.wall_us / bare_round.wall_us);
    bare_cpu.push_back(bare_round.cpu_us);
    shell_cpu.push_back(shell_round.cpu_us);
    cpu_ratios.push_back(shell_round.cpu_us / bare_round.cpu_us);
  }
  print_load("after");
  // These two medians may come from different rounds, unlike the ratios below, which each come
  // from a single round's pair.
  std::printf("  bare WebKit script message: %8.1f us/call (median), CPU %6.1f us/call\n", median(bare_rounds),
              median(bare_cpu));
  std::printf("  shell invoke bridge:        %8.1f us/call (median), CPU %6.1f us/call\n", median(shell_rounds),
              median(shell_cpu));
  std::printf("  CPU time ratio, median of the rounds' pairs: %.2f\n", median(cpu_ratios));
  // The median of the per-round ratios, not the ratio of the two medians above, is the figure set
  // against the target; the program returns 0 whatever the ratio.
  std::printf("  ratio, median of the rounds' pairs: %.2f (target <= 1.25)\n", median(ratios));
  return 0;
}
