// The GTK backend with the real engine: pages served on two loopback origins (A is granted, B is
// not), and a page of the application's local origin. Pages report what they saw by POSTing to
// origin A's /report; the test reads those reports.
#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

#include "icons/draw_icon.h"
#include "json/reader.h"
#include "json/writer.h"
#include "main_loop.h"
#include "resources/embedded.h"
#include "shell/app.h"
#include "shell/context/app_context.h"
#include "shell/core_plugins.h"
#include "shell/gtk/bridge_scripts.h"
#include "shell/gtk/glib_executor.h"
#include "shell/gtk/glib_ownership.h"
#include "shell/gtk/gtk_backend.h"
#include "shell/gtk/gtk_window.h"
#include "shell/invoke_message.h"

namespace tovi::shell {
namespace {

using test_support::pump_until;
using test_support::run_script;

using namespace std::chrono_literals;

// A loopback server; reports are kept by their "name".
class Site {
 public:
  // Binds to a free loopback port first, so port() and origin() are known before the server thread
  // starts listening on it.
  Site() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  // stop() makes listen_after_bind() return on the server thread; without it the join would wait
  // forever.
  ~Site() {
    server_.stop();
    thread_.join();
  }
  int port() const { return port_; }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // The page text and cookie are copied into the handler; an empty cookie sends no Set-Cookie
  // header at all.
  void page(const std::string& path, std::string html, std::string cookie = "") {
    server_.Get(path, [html, cookie](const httplib::Request&, httplib::Response& res) {
      if (!cookie.empty()) res.set_header("Set-Cookie", cookie);
      res.set_content(html, "text/html");
    });
  }
  void accept_reports() {
    // Reports are keyed by their "name" member, so a later report with the same name replaces the
    // earlier one; a body with no name is stored under the empty string. The header lets a page of
    // any origin post here.
    server_.Post("/report", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      auto name = field(req.body, "name");
      reports_[name] = req.body;
      res.set_header("Access-Control-Allow-Origin", "*");
      res.set_content("ok", "text/plain");
    });
  }
  // Returns nothing until a report of that name has arrived; the text is copied out under the lock
  // because the server thread writes the map.
  std::optional<std::string> report(const std::string& name) {
    std::lock_guard lock(mutex_);
    auto found = reports_.find(name);
    if (found == reports_.end()) return std::nullopt;
    return found->second;
  }
  // The raw JSON text of a top-level member of a report.
  static std::string field(std::string_view report, std::string_view key) {
    // Walks every top-level member and keeps the raw JSON text of the one named key; with
    // duplicates the last one wins. The read status is dropped, so a malformed report gives
    // whatever was found before the error, or empty text. Example: for
    // {"name":"top","whoami":"main"} and key whoami the raw text is "main" with its quotes, which
    // the step below turns into main. For "order" the array text is returned unchanged.
    json::Reader reader(report);
    std::string found;
    (void)json::read_object(reader, "a report", [&](json::Reader& r, std::string_view name) -> json::ReadStatus {
      auto value = r.raw_value();
      if (!value.ok()) return unexpected(std::move(value).error());
      if (name == key) found = std::string(*value);
      return Ok{};
    });
    // Only a JSON string literal is unquoted; if decoding it fails, the raw text with its quotes
    // is returned instead.
    if (found.size() >= 2 && found.front() == '"') {
      json::Reader string_reader(found);
      auto text = string_reader.read_string();
      if (text.ok()) return *text;
    }
    return found;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::map<std::string, std::string> reports_;
};

// Sent by every page and frame: its name and whatever the page put in `window.result`.
std::string reporter(const std::string& report_url) {
  // Uses no-cors so pages of origin B and of the local scheme can post to origin A without reading
  // the answer. The data's members are assigned after the name, so a data member called name would
  // replace it.
  return "<script>function report(name, data) { fetch('" + report_url +
         "', {method: 'POST', mode: 'no-cors', body: JSON.stringify(Object.assign({name}, data))}); }</script>";
}

// Each script notes its number and whether the page object was already there.
std::vector<InitScript> order_scripts() {
  // Each entry is the script's name plus '+' if window.__TOVI__ was already an object when it ran,
  // '-' if not, for example "s1+".
  auto note = [](const char* name) {
    return std::string("(window.__order = window.__order || []).push('") + name +
           "' + (typeof window.__TOVI__ === 'object' ? '+' : '-'));";
  };
  // Only s2 is main-frame-only, so a subframe's order lists s1 and s3 alone.
  return {{note("s1"), ScriptFrames::AllFrames},
          {note("s2"), ScriptFrames::MainFrameOnly},
          {note("s3"), ScriptFrames::AllFrames}};
}

// Sizes the buffer for the worst case, compresses into it, then shrinks it to the bytes actually
// written.
std::string brotli(std::string_view text) {
  std::string out(BrotliEncoderMaxCompressedSize(text.size()), '\0');
  size_t size = out.size();
  BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                        reinterpret_cast<const uint8_t*>(text.data()), &size, reinterpret_cast<uint8_t*>(out.data()));
  out.resize(size);
  return out;
}


// Where a window is on the screen and its inner size, as the display has it.
struct Placement {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  // Compares all four members; the polling loops below wait until this is true.
  bool operator==(const Placement&) const = default;
};

// The window must be a GtkWebWindow. A window with no GdkWindow yet gives all zeros, which never
// equals a real placement, so the polling continues.
Placement placement_of(Window& window) {
  auto* native = static_cast<gtk::GtkWebWindow*>(&window);
  GdkWindow* shown = gtk_widget_get_window(GTK_WIDGET(native->gtk_window()));
  if (!shown) return {};
  Placement placement;
  // gdk_window_get_origin gives screen coordinates, not coordinates relative to the parent.
  gdk_window_get_origin(shown, &placement.x, &placement.y);
  placement.width = gdk_window_get_width(shown);
  placement.height = gdk_window_get_height(shown);
  return placement;
}

// One application, two sites and all windows are shared by the whole suite, and windows stay open
// between tests. Some tests read reports or windows that an earlier test produced, so the tests
// rely on running in the order written.
class Engine : public ::testing::Test {
 protected:
  // Only origin A accepts reports; every page, including those of origin B and the local scheme,
  // posts to A's /report.
  static void SetUpTestSuite() {
    granted_ = std::make_unique<Site>();
    foreign_ = std::make_unique<Site>();
    granted_->accept_reports();
    const std::string report_url = granted_->origin() + "/report";
    const std::string report = reporter(report_url);

    // The top page of origin A, with a same-origin and a cross-origin subframe.
    granted_->page("/main.html", report + R"(
<iframe src="/same.html"></iframe><iframe src=")" + foreign_->origin() + R"(/cross.html"></iframe>
<script>
const attempt = (command, args) => window.__TOVI__.invoke(command, args)
    .then((value) => ({ ok: true, value }), (error) => ({ ok: false, error }));
(async () => {
  const calls = {
    echo: await attempt('echo', { text: 'hi', n: 2 }),
    later: await attempt('later', {}),
    refused: await attempt('not_granted', {}),
    refused_nul: await attempt('nope\u0000 tail', {}),
    unknown: await attempt('granted_but_unknown', {}),
    fullscreen: await attempt('plugin:window|is_fullscreen'),
    bad_args: await attempt('plugin:window|set_fullscreen', { value: 'yes' }),
    open_file: await attempt('plugin:shell|open', { path: 'file:///etc/passwd' }),
    open_nul: await attempt('plugin:shell|open', { path: 'file:///x\u0000 tail' }),
  };
  report('top', { order: window.__order, calls,
                  whoami: await window.__TOVI__.invoke('whoami') });
})();
</script>)", "session=abc123; Path=/; HttpOnly; SameSite=Strict");
    // A same-origin subframe reports its script order and whether it can see the page object.
    granted_->page("/same.html", report + R"(<script>
report('same', { order: window.__order, object: typeof window.__TOVI__ });
</script>)");
    // The cross-origin subframe tries every way to the bridge it could have.
    foreign_->page("/cross.html", report + R"(<script>
const tries = {};
tries.own = typeof window.__TOVI__;
tries.handler = typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tovi);
try { tries.parent = typeof window.top.__TOVI__; } catch (e) { tries.parent = 'blocked'; }
try {
  window.top.dispatchEvent(new CustomEvent('tovi:invoke',
      { detail: '1:echo\n{"from":"cross"}' }));
  tries.event = 'sent';
} catch (e) { tries.event = 'blocked'; }
report('cross', { order: window.__order, tries });
</script>)");
    // The features asked for here are the ones the pop-up test later expects as the window's
    // placement and size: 150, 160, 300 and 200.
    granted_->page("/opener.html", report + R"(<script>
report('opener', { opened: window.open('/popup.html', '_blank', 'left=150,top=160,width=300,height=200') !== null });
</script>)");
    // Runs in the pop-up window, which is built through the hook with the label main-popup.
    granted_->page("/popup.html", report + R"(<script>
window.__TOVI__.invoke('echo', { from: 'popup' })
  .then(async (value) => report('popup', { order: window.__order, value,
                                     whoami: await window.__TOVI__.invoke('whoami'),
                                     opener: window.opener !== null }),
        (error) => report('popup', { error }));
</script>)");
    // Carries no reporter; the oversized-call tests drive it only through scripts they run
    // themselves.
    granted_->page("/plain.html", "<p>A page that calls nothing by itself.</p>");
    // A top-level page of origin B: no grant covers it.
    foreign_->page("/foreign.html", report + R"(<script>
window.__TOVI__.invoke('echo', { from: 'foreign' })
  .then((value) => report('foreign', { ok: true, value }),
        (error) => report('foreign', { ok: false, error }));
</script>)");

    // The asset texts are stored brotli-compressed, and store() keeps their bytes alive for the
    // whole suite.
    AppContext context;
    context.settings.identifier = "com.example.enginetest";
    context.settings.main_binary_name = "tovi-engine-test";
    context.assets.add("/index.html", store(brotli(report + R"(<script>
(async () => {
  const asset = await fetch('/cli.js');
  const missing = await fetch('/missing.js');
  const echo = await window.__TOVI__.invoke('echo', { from: 'local' }).catch((e) => 'refused: ' + e);
  report('local', { asset_status: asset.status, asset_text: await asset.text(),
                    missing_status: missing.status, echo });
})();
</script>)")));
    context.assets.add("/cli.js", store(brotli("console.log('cli');")));
    context.default_window_icon = built_in_window_icon();

    // Both "granted_but_unknown" and "echo" are in the app manifest and the capability, but the
    // handler takes only echo, later and whoami, so granted_but_unknown ends as "not found".
    // "not_granted" is in neither list, so it is refused by the ACL.
    std::vector<std::string_view> app_commands = {"echo", "later", "whoami", "granted_but_unknown"};
    auto manifests = permissions::shell_manifests();
    manifests.push_back(permissions::make_app_manifest(app_commands));
    context.permissions = permissions::PermissionTables(std::move(manifests));
    // The local capability covers webviews named main and main-*, so every window the tests open,
    // such as main-local or main-popup, matches it.
    permissions::Capability capability;
    capability.identifier = "engine-test";
    capability.webviews = {"main", "main-*"};
    capability.permissions = {"allow-echo", "allow-later", "allow-whoami", "allow-granted-but-unknown",
                              "core:window:allow-is-fullscreen", "core:window:allow-set-fullscreen",
                              "shell:allow-open"};
    EXPECT_TRUE(context.permissions.add_capability(capability).ok());
    // The same object is reused for a remote capability that grants the same permissions only to
    // pages under origin A. No capability covers origin B, so its pages are refused.
    capability.identifier = "engine-test-remote";
    capability.local = false;
    capability.remote_urls = {granted_->origin() + "/*"};
    EXPECT_TRUE(context.permissions.add_capability(capability).ok());

    AppBuilder builder;
    // Returning false means the command was not taken, which gives the "not found" answer.
    builder.plugin(make_shell_plugin()).invoke_handler([](App& app, InvokeCall& call) {
      if (call.command == "echo") {
        // The arguments are resolved as they arrived, so the page gets its own argument object
        // back.
        call.responder.resolve(call.args);
        return true;
      }
      if (call.command == "whoami") {
        std::string label;
        // append_string quotes the label, so the answer is a JSON string and the page sees a plain
        // string.
        json::append_string(label, call.window->label());
        call.responder.resolve(label);
        return true;
      }
      if (call.command == "later") {
        // Answered from a worker thread, a moment later.
        app.executor().spawn_after(50ms, [responder = call.responder]() mutable { responder.resolve("\"later\""); });
        return true;
      }
      return false;
    });
    gtk::GtkBackend backend;
    auto built = backend.build(std::move(builder), std::move(context));
    // An ASSERT in a static setup only returns from this function; app_ then stays empty and the
    // tests that use it fail.
    ASSERT_TRUE(built.ok()) << built.error();
    app_ = *built;
  }

  // Windows are closed and the app dropped before the sites, so the servers outlive anything the
  // app still holds.
  static void TearDownTestSuite() {
    test_support::close_all_windows(*app_);
    app_.reset();
    foreign_.reset();
    granted_.reset();
  }

  // The defaults give the whole embedded PNG stated as 256×256. A shorter length or a different
  // stated size builds the unreadable icons that the icon test needs.
  static Image built_in_window_icon(std::size_t length = resources::window_icon().png.size(), uint32_t size = 256) {
    const std::string_view png = resources::window_icon().png;
    return Image::png(size, size, std::span(reinterpret_cast<const std::uint8_t*>(png.data()), length));
  }

  // Each string sits behind its own unique_ptr, so its address does not move when the vector
  // grows, and the view returned stays valid until the suite ends.
  static std::string_view store(std::string bytes) { return *stored_.emplace_back(std::make_unique<std::string>(std::move(bytes))); }

  // Every window opened here carries the three order scripts. A failed build is reported and gives
  // a null handle, so the caller's ASSERT_TRUE(window) stops the test.
  static WindowHandle open(const std::string& label, WindowUrl url, NewWindowHook on_new_window = nullptr) {
    WindowOptions options;
    options.label = label;
    options.url = std::move(url);
    options.visible = true;
    options.init_scripts = order_scripts();
    options.on_new_window = std::move(on_new_window);
    auto window = app_->build_window(std::move(options));
    EXPECT_TRUE(window.ok()) << (window.ok() ? "" : window.error());
    return window.ok() ? *window : nullptr;
  }

  // Polls origin A's reports through pump_until. On a timeout it returns "{}", so later field
  // lookups are empty and the expectations fail with their messages instead of crashing.
  static std::string wait_report(const std::string& name) {
    std::optional<std::string> found;
    EXPECT_TRUE(pump_until([&] { return (found = granted_->report(name)).has_value(); })) << "no report " << name;
    return found.value_or("{}");
  }

  static inline std::unique_ptr<Site> granted_;
  static inline std::unique_ptr<Site> foreign_;
  static inline std::shared_ptr<App> app_;
  static inline std::vector<std::unique_ptr<std::string>> stored_;
};

TEST_F(Engine, GrantedPageScriptsAndCommands) {
  auto window = open("main", ExternalUrl{granted_->origin() + "/main.html"});
  ASSERT_TRUE(window);
  const std::string top = wait_report("top");
  // The page object exists before the first script; main-frame-only scripts skip subframes.
  EXPECT_EQ(Site::field(top, "order"), R"(["s1+","s2+","s3+"])");
  EXPECT_EQ(Site::field(top, "whoami"), "main");
  const std::string calls = Site::field(top, "calls");
  struct Case {
    const char* call;
    const char* answer;
  };
  const Case cases[] = {
      {"echo", R"({"ok":true,"value":{"text":"hi","n":2}})"},
      {"later", R"({"ok":true,"value":"later"})"},
      {"refused", R"({"ok":false,"error":"Command not_granted not allowed by ACL"})"},
      // Texts of the page repeated in an answer arrive whole, NUL and all.
      {"refused_nul", R"({"ok":false,"error":"Command nope\u0000 tail not allowed by ACL"})"},
      {"unknown", R"({"ok":false,"error":"Command granted_but_unknown not found"})"},
      {"fullscreen", R"({"ok":true,"value":false})"},
      {"bad_args",
       R"({"ok":false,"error":"invalid args `value` for command `set_fullscreen`: invalid type: string \"yes\", expected a boolean"})"},
  };
  // Each answer is compared as raw JSON text, member order included.
  for (const auto& c : cases) EXPECT_EQ(Site::field(calls, c.call), c.answer) << c.call;
  // Only a fragment of the refusal is checked here, so the rest of its wording may vary.
  EXPECT_NE(Site::field(calls, "open_file").find("only http, https, mailto and tel"), std::string::npos)
      << Site::field(calls, "open_file");
  // rfind with position 0 can only match at the start, which makes this a prefix check.
  EXPECT_EQ(Site::field(calls, "open_nul").rfind(R"({"ok":false,"error":"Refusing to open `file:///x\u0000 tail`)", 0), 0u)
      << Site::field(calls, "open_nul");

  // The engine's cookies for the address, asked from the main thread and from a worker.
  auto on_main = window->webview().cookies_for(granted_->origin() + "/main.html");
  ASSERT_TRUE(on_main.ok()) << on_main.error();
  // Exactly one cookie is expected: the session cookie that main.html set, with its HttpOnly and
  // SameSite attributes kept.
  ASSERT_EQ(on_main->size(), 1u);
  EXPECT_EQ((*on_main)[0].name, "session");
  EXPECT_EQ((*on_main)[0].value, "abc123");
  EXPECT_TRUE((*on_main)[0].http_only);
  EXPECT_EQ((*on_main)[0].same_site, SameSite::Strict);
  // The worker fills from_worker and then sets asked. The atomic makes the result visible here,
  // and pump_until keeps the main loop running while the worker's call is in progress.
  std::optional<Result<std::vector<Cookie>>> from_worker;
  std::atomic<bool> asked{false};
  app_->executor().spawn([&] {
    // The path "/" also matches the cookie's Path=/, so the same single cookie is expected.
    from_worker.emplace(window->webview().cookies_for(granted_->origin() + "/"));
    asked = true;
  });
  ASSERT_TRUE(pump_until([&] { return asked.load(); }, 10s));
  ASSERT_TRUE(from_worker->ok());
  EXPECT_EQ(from_worker->value().size(), 1u);

  const std::string same = wait_report("same");
  // The same-origin subframe has no s2 and no page object, so the bridge reaches only the top
  // frame, even within one origin.
  EXPECT_EQ(Site::field(same, "order"), R"(["s1-","s3-"])");
  EXPECT_EQ(Site::field(same, "object"), "undefined");
}

// cross.html is loaded only as a subframe of main.html, so this reads the report produced by the
// first test's window.
TEST_F(Engine, CrossOriginSubframeCannotReachTheBridge) {
  const std::string cross = wait_report("cross");
  EXPECT_EQ(Site::field(cross, "order"), R"(["s1-","s3-"])");
  // Each way to the bridge is refused: no own object, no message handler, no access to the top
  // frame and no event sent into it.
  EXPECT_EQ(Site::field(cross, "tries"), R"({"own":"undefined","handler":"undefined","parent":"blocked","event":"blocked"})");
}

// Reuses the window labelled main; after navigating to origin B, its echo is refused because the
// remote grant covers origin A alone.
TEST_F(Engine, ForeignTopLevelPageIsRefused) {
  auto window = app_->get_window("main");
  ASSERT_TRUE(window);
  ASSERT_TRUE(window->webview().navigate(foreign_->origin() + "/foreign.html").ok());
  const std::string foreign = wait_report("foreign");
  EXPECT_EQ(Site::field(foreign, "error"), "Command echo not allowed by ACL");
}

TEST_F(Engine, LocalSchemeServesAssetsOnly) {
  // An AppPath loads through the application's local scheme; the label main-local matches main-*,
  // so the local capability applies.
  auto window = open("main-local", AppPath{"index.html"});
  ASSERT_TRUE(window);
  const std::string local = wait_report("local");
  EXPECT_EQ(Site::field(local, "asset_status"), "200");
  EXPECT_EQ(Site::field(local, "asset_text"), "console.log('cli');");
  EXPECT_EQ(Site::field(local, "missing_status"), "404");
  // The local page's echo works, unlike the foreign page's.
  EXPECT_EQ(Site::field(local, "echo"), R"({"from":"local"})");
}

TEST_F(Engine, PopupsGetWindowsOfTheirOwnTiedToTheOpener) {
  std::vector<std::string> requested;
  auto window = open("main-opener", ExternalUrl{granted_->origin() + "/opener.html"},
                     [&](const std::string& url, const PopupFeatures& features) -> NewWindowResponse {
                       // The hook records each requested URL and builds a window of its own for
                       // the pop-up, passing the page's features on. It denies the pop-up if that
                       // build fails.
                       requested.push_back(url);
                       WindowOptions options;
                       options.label = "main-popup";
                       options.url = ExternalUrl{url};
                       options.popup = features;
                       options.init_scripts = order_scripts();
                       auto built = app_->build_window(std::move(options));
                       if (!built.ok()) return NewWindowDeny{};
                       return NewWindowCreate{*built};
                     });
  ASSERT_TRUE(window);
  EXPECT_EQ(Site::field(wait_report("opener"), "opened"), "true");
  const std::string popup = wait_report("popup");
  // Exactly one request, for the pop-up's URL, is expected.
  EXPECT_EQ(requested, std::vector<std::string>{granted_->origin() + "/popup.html"}) << popup;
  EXPECT_EQ(Site::field(popup, "whoami"), "main-popup") << popup;
  EXPECT_EQ(Site::field(popup, "value"), R"({"from":"popup"})");
  // The pop-up is a top-level window, so all three scripts run in it and each sees the page
  // object.
  EXPECT_EQ(Site::field(popup, "order"), R"(["s1+","s2+","s3+"])");
  EXPECT_EQ(Site::field(popup, "opener"), "true");

  // Placed and sized as the page asked (the engine tells it only after the window exists).
  auto placed = app_->get_window("main-popup");
  ASSERT_TRUE(placed);
  Placement seen;
  // The polling repeats until the display reports the placement the page asked for, or ten seconds
  // pass.
  EXPECT_TRUE(pump_until([&] { return (seen = placement_of(*placed)) == Placement{150, 160, 300, 200}; }, 10s))
      << "pop-up at " << seen.x << "," << seen.y << " size " << seen.width << "x" << seen.height;
}

// A size and a position handed to the builder reach the window itself.
TEST_F(Engine, PopupFeaturesOfTheBuilderPlaceAndSizeTheWindow) {
  WindowOptions options;
  options.label = "main-placed";
  options.url = ExternalUrl{"about:blank"};
  // Position 40, 50 and size 320×240 given through the builder are expected to come back from the
  // display unchanged.
  options.popup = PopupFeatures{LogicalSize{320, 240}, LogicalPosition{40, 50}, nullptr};
  options.inner_size = LogicalSize{320, 240};
  auto built = app_->build_window(std::move(options));
  ASSERT_TRUE(built.ok()) << built.error();
  Placement seen;
  EXPECT_TRUE(pump_until([&] { return (seen = placement_of(**built)) == Placement{40, 50, 320, 240}; }, 10s))
      << "window at " << seen.x << "," << seen.y << " size " << seen.width << "x" << seen.height;
}

// The peak resident memory of this process (the UI process), in KiB.
long peak_rss_kib() {
  // Reads the VmHWM line of /proc/self/status; it returns 0 when the file cannot be opened or the
  // line is never found.
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return 0;
  char line[256];
  long kib = 0;
  while (std::fgets(line, sizeof line, status)) {
    if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
  }
  std::fclose(status);
  return kib;
}

// What the page tells of an answer: whether it succeeded, its length and its start (an unbounded
// answer must not flood the test's output).
std::string summary(bool ok, std::string_view text) {
  // Mirrors the page's own summary: the length is counted in UTF-16 units to match JavaScript's
  // text.length, and the head is the first 160 characters.
  std::string out = ok ? R"({"ok":true,"length":)" : R"({"ok":false,"length":)";
  out += std::to_string(utf16_length(text)) + R"(,"head":)";
  json::append_string(out, text.substr(0, 160));
  return out + "}";
}

// A script prelude shared by the oversized-call tests. Values and errors both become text before
// they are summarised, so an unbounded answer comes back as a length and a short head.
constexpr const char* kSummarisedCalls = R"JS(
const attempt = (command, args) => window.__TOVI__.invoke(command, args)
    .then((value) => ({ ok: true, text: JSON.stringify(value) }), (error) => ({ ok: false, text: String(error) }));
const summary = ({ ok, text }) => ({ ok, length: text.length, head: text.slice(0, 160) });
)JS";

// A page's calls far over the limits (three with 64 MB command names, one with 8 MB of arguments
// for a granted command) are refused in the bridge's isolated world: the UI process never copies
// them, so its peak memory stays where it was, and a refusal repeats no more of a name than its start.
TEST_F(Engine, OversizedCallsAreRefusedBeforeTheUiProcessReadsThem) {
  auto window = open("main-large", ExternalUrl{granted_->origin() + "/plain.html"});
  ASSERT_TRUE(window);
  auto* view = static_cast<gtk::GtkWebWindow*>(window.get())->view();
  // Waits for the load to finish so the scripts run on plain.html and not on a page still loading.
  ASSERT_TRUE(pump_until([&] { return !webkit_web_view_is_loading(view); }));
  // Makes one small call first, so the memory used by a first call is already in the peak before
  // the baseline is taken.
  const std::string warm_up = std::string(kSummarisedCalls) + "return JSON.stringify(summary(await attempt('echo', {})));";
  EXPECT_EQ(run_script(view, warm_up.c_str()), summary(true, "{}"));

  // VmHWM is a high-water mark, so only growth above the earlier peak shows in the difference.
  const long peak_before = peak_rss_kib();
  const std::string large = std::string(kSummarisedCalls) + R"JS(
const name = 'a'.repeat(64 * 1024 * 1024);
const calls = {};
for (const round of [1, 2, 3]) calls['long_name_' + round] = summary(await attempt(name));
calls.long_args = summary(await attempt('echo', { text: 'x'.repeat(8 * 1024 * 1024) }));
calls.after = summary(await attempt('echo', { text: 'small' }));
return JSON.stringify(calls);
)JS";
  const std::string calls = run_script(view, large.c_str());
  const long grown_mib = (peak_rss_kib() - peak_before) / 1024;

  // The expected refusal repeats only the first kRefusedNameShown characters of the name, followed
  // by an ellipsis.
  const std::string long_name =
      summary(false, "Command " + std::string(kRefusedNameShown, 'a') + "\u2026 not allowed: its name is longer than 256 characters");
  for (const char* round : {"long_name_1", "long_name_2", "long_name_3"}) {
    EXPECT_EQ(Site::field(calls, round), long_name) << round;
  }
  EXPECT_EQ(Site::field(calls, "long_args"),
            summary(false, "Command echo not allowed: its arguments are longer than 4194304 characters"));
  // A small call after the refusals still succeeds, so the refusals leave the bridge working.
  EXPECT_EQ(Site::field(calls, "after"), summary(true, R"({"text":"small"})"));
  // 32 MiB is well below the 64M-character name, so copying any of the refused calls would show up
  // here.
  EXPECT_LT(grown_mib, 32) << "the UI process took in calls it refuses";
}

// The native side is the boundary: whatever reaches the message handler is checked again before
// it is read, even when it comes from the isolated world itself.
TEST_F(Engine, NativeSideRefusesOversizedMessagesBeforeReadingThem) {
  // Reuses the main-large window from the previous test, which has already loaded plain.html.
  auto window = app_->get_window("main-large");
  ASSERT_TRUE(window);
  auto* view = static_cast<gtk::GtkWebWindow*>(window.get())->view();
  // Posts directly to the message handler from the bridge's own world. Each message starts with
  // here, then a command line and its arguments. The cases are an overlong message, a
  // 300-character name, arguments over the limit, an object instead of text, and one valid echo.
  const char* posts = R"JS(
// Every answer comes as a JSON string literal in the engine's rejection.
const post = (message) => window.webkit.messageHandlers.tovi.postMessage(message)
    .then((value) => 'resolved ' + value, (error) => JSON.parse(error.message));
const here = '1' + location.href + '\n';
return [await post(here + 'a'.repeat(7 * 1024 * 1024)),
        await post(here + 'b'.repeat(300) + '\n{}'),
        await post(here + 'echo\n"' + 'x'.repeat(4 * 1024 * 1024) + '"'),
        await post({ cmd: 'echo', args: '{}' }),
        await post(here + 'echo\n{"n":1}')].join('\n');
)JS";
  // Each answer starts with 0 when it is refused and 1 when it succeeds, in the order the posts
  // were made.
  const std::string expected = "0" + message_too_long_error() + "\n0Command " + std::string(kRefusedNameShown, 'b') +
                               "\u2026 not allowed: its name is longer than 256 characters\n"
                               "0Command echo not allowed: its arguments are longer than 4194304 characters\n"
                               "0malformed invoke message\n"
                               "1{\"n\":1}";
  // The result is cut at 2000 characters, so an unexpected long answer cannot flood the test
  // output.
  EXPECT_EQ(run_script(view, posts, gtk::kBridgeWorld).substr(0, 2000), expected);
}

// Window operations from a worker thread are carried to the main thread.
TEST_F(Engine, WindowOperationsFromWorkers) {
  auto window = open("main-worker", ExternalUrl{"about:blank"});
  ASSERT_TRUE(window);
  std::atomic<int> step{0};
  std::vector<bool> seen;
  // The worker's calls are carried to the main thread while pump_until keeps the main loop
  // running. seen is written only by the worker and read only after step shows it has finished.
  app_->executor().spawn([&] {
    (void)window->hide();
    seen.push_back(window->is_visible().value());
    (void)window->show();
    seen.push_back(window->is_visible().value());
    (void)window->set_title("from a worker");
    step = 1;
  });
  ASSERT_TRUE(pump_until([&] { return step == 1; }, 10s));
  // Hiding and then showing must each be visible at once in is_visible, read from the same worker.
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
  auto* native = static_cast<gtk::GtkWebWindow*>(window.get());
  EXPECT_STREQ(gtk_window_get_title(native->gtk_window()), "from a worker");
}

TEST_F(Engine, WindowIconIsTheBuiltInDrawingAndUnreadableIconsAreRefused) {
  auto window = open("main-icon", ExternalUrl{"about:blank"});
  ASSERT_TRUE(window);
  GtkWindow* native = static_cast<gtk::GtkWebWindow*>(window.get())->gtk_window();
  // The built-in PNG is decoded for the toolkit into exactly the pixels drawn.
  GdkPixbuf* icon = gtk_window_get_icon(native);
  ASSERT_NE(icon, nullptr);
  ASSERT_EQ(gdk_pixbuf_get_width(icon), 256);
  ASSERT_EQ(gdk_pixbuf_get_height(icon), 256);
  ASSERT_EQ(gdk_pixbuf_get_n_channels(icon), 4);
  // The drawing is 256 rows of 256 RGBA pixels, packed tightly.
  const std::vector<unsigned char> drawn = icons::draw(256);
  // The pixbuf's rows may carry padding beyond 256×4 bytes, so the rows are compared one by one at
  // the pixbuf's stride.
  const int stride = gdk_pixbuf_get_rowstride(icon);
  const guchar* pixels = gdk_pixbuf_read_pixels(icon);
  bool same = true;
  for (int y = 0; y < 256; ++y) {
    same = same && std::equal(pixels + y * stride, pixels + y * stride + 256 * 4, drawn.begin() + y * 256 * 4);
  }
  EXPECT_TRUE(same) << "the window icon differs from the drawing";

  // Static, so the bytes that the span points at outlive every case below.
  static const std::string not_png = "not a PNG image at all";
  struct Case {
    const char* what;
    Image image;
  } cases[] = {
      {"bytes that are no PNG", Image::png(256, 256, std::span(reinterpret_cast<const std::uint8_t*>(not_png.data()),
                                                               not_png.size()))},
      {"a cut-off PNG", built_in_window_icon(resources::window_icon().png.size() / 2)},
      {"a PNG of another size than stated", built_in_window_icon(resources::window_icon().png.size(), 128)},
  };
  for (const auto& c : cases) {
    // Each unreadable image is refused, and the window keeps the very same icon object.
    EXPECT_FALSE(window->set_icon(c.image).ok()) << c.what;
    EXPECT_EQ(gtk_window_get_icon(native), icon) << c.what << " replaced the icon";
  }
}

// A task still ending when the application has closed its windows for the exit (a further window
// being opened) gets no window: one built then would never be closed.
TEST(AppExit, BuildsNoWindowOnceTheExitHasClosedTheWindows) {
  // The setup step asks the app to exit at once, so run() returns 0 after the exit has closed the
  // windows.
  AppContext context;
  context.settings.identifier = "com.example.enginetest.exit";
  context.settings.main_binary_name = "tovi-engine-test";
  AppBuilder builder;
  builder.setup([](App& app) -> Status<> {
    app.exit(0);
    return Ok{};
  });
  gtk::GtkBackend backend;
  auto built = backend.build(std::move(builder), std::move(context));
  ASSERT_TRUE(built.ok()) << built.error();
  std::shared_ptr<App> app = *built;
  EXPECT_EQ(app->run([](App&, const RunEvent&) {}), 0);

  WindowOptions options;
  options.label = "late";
  options.url = ExternalUrl{"about:blank"};
  // A build after the exit must fail and leave no window behind.
  auto late = app->build_window(std::move(options));
  EXPECT_FALSE(late.ok());
  EXPECT_TRUE(app->windows().empty());
  test_support::close_all_windows(*app);
}

}  // namespace
}  // namespace tovi::shell

// A task still waiting for the main thread when the executor goes away must be served, not left
// waiting while the main thread waits for the pool.
TEST(GlibExecutorShutdown, ServesTasksWaitingForTheMainThread) {
  std::atomic<bool> answered{false};
  {
    tovi::shell::gtk::GlibExecutor executor;
    // The executor is destroyed at the end of this block while the task may still be waiting in
    // call_on_main. answered is true only if that call was served during destruction.
    executor.spawn([&] { answered = executor.call_on_main([] { return true; }); });
  }
  EXPECT_TRUE(answered);
}

// A thread of the executor's own is waited for when the executor goes, and its calls to the main
// thread are served meanwhile: nothing it uses may go before it ends.
TEST(GlibExecutorShutdown, WaitsForItsOwnThreadsServingTheirMainThreadCalls) {
  std::atomic<int> steps{0};
  {
    tovi::shell::gtk::GlibExecutor executor;
    // Each of the three threads adds 1 from the main-thread call and 1 after it, so 6 is reached
    // only if the destructor waited for every thread and served each call.
    for (int i = 0; i < 3; ++i) {
      executor.spawn_thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        steps += executor.call_on_main([] { return 1; });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ++steps;
      });
    }
  }
  EXPECT_EQ(steps, 6);
}

// Tasks still queued for the main loop when the executor goes are freed there without running: a
// timer would otherwise reach the executor after it has gone, and nothing would free either task.
TEST(GlibExecutorShutdown, FreesQueuedTasksWithoutRunningThem) {
  // Both tasks hold copies of captured. After the local reset they are its only owners, so watched
  // expires only once both tasks have been freed.
  auto captured = std::make_shared<int>(0);
  const std::weak_ptr<int> watched = captured;
  std::atomic<int> runs{0};
  {
    tovi::shell::gtk::GlibExecutor executor;
    executor.post_to_main([captured, &runs] { ++runs; });
    // A one-hour timer never fires during the test; it stays queued until the executor goes.
    executor.spawn_after(std::chrono::hours(1), [captured, &runs] { ++runs; });
    captured.reset();
  }
  EXPECT_TRUE(watched.expired());
  // Drains any sources still pending on the default context, so a task that was wrongly left
  // queued would run here and raise runs.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(runs, 0);
}

// A scoped connection ends with its owner, and one whose instance went first has nothing to end.
TEST(ScopedSignal, EndsWithItsOwnerOrItsInstance) {
  // The unary plus turns the captureless lambda into a plain function pointer, which G_CALLBACK
  // needs.
  const auto count = [](GSimpleAction*, GVariant*, gpointer calls) { ++*static_cast<int*>(calls); };
  int calls = 0;
  tovi::shell::gtk::GObjectPtr<GSimpleAction> action(g_simple_action_new("a", nullptr));
  {
    tovi::shell::gtk::ScopedSignal connection(action.get(), "activate", G_CALLBACK(+count), &calls);
    g_action_activate(G_ACTION(action.get()), nullptr);
    // After the move only moved owns the handler; leaving the block disconnects it once. That
    // makes two counted activations, and the third activation counts nothing.
    tovi::shell::gtk::ScopedSignal moved = std::move(connection);
    g_action_activate(G_ACTION(action.get()), nullptr);
  }
  g_action_activate(G_ACTION(action.get()), nullptr);
  EXPECT_EQ(calls, 2);

  tovi::shell::gtk::ScopedSignal outlived(action.get(), "activate", G_CALLBACK(+count), &calls);
  // The instance goes before the connection, so disconnect has nothing left to end, and the count
  // stays at 2.
  action.reset();
  outlived.disconnect();
  EXPECT_EQ(calls, 2);
}
