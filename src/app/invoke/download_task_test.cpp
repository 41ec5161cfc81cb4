// The download command end to end below the shell: real libcurl against local HTTP servers on
// 127.0.0.1, real files in a temporary folder, the fake shell for the window and the bridge.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <thread>

#include "app/downloads/download_transfers.h"
#include "app/invoke/dispatcher.h"
#include "app/invoke/download_task.h"
#include "app/state/multi_window_state.h"
#include "fake_shell.h"
#include "json/writer.h"
#include "raw_http_server.h"
#include "util/temp_dir_for_tests.h"

namespace tovi::app {
namespace {

// Builds a cookie for the fake window's cookie list. SameSite defaults to Lax, which the Strict
// test below shows reaching every request of a download; only Strict cookies depend on the page's
// site.
shell::Cookie cookie(std::string name, std::string value, shell::SameSite same_site = shell::SameSite::Lax) {
  shell::Cookie c;
  c.name = std::move(name);
  c.value = std::move(value);
  c.same_site = same_site;
  return c;
}

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using shell::fake::FakeApp;
using shell::fake::InvokeAnswer;

// Expected toast texts when the request has no language field. The tests compare them with what
// download_status_text gives for Started, Succeeded, Failed and CannotSave.
constexpr std::string_view kStarted = "Start downloading~";
constexpr std::string_view kSucceeded = "Download successful, saved to download directory~";
constexpr std::string_view kFailed = "Download failed~";
constexpr std::string_view kCannotSave = "Cannot save to the download directory~";

// What a server saw of one request.
struct SeenRequest {
  std::string path;
  std::string cookie;
  std::string user_agent;
  std::string referer;
  // The client's source port; two requests with the same port came over one reused connection.
  int remote_port = 0;
};

// An HTTP server on a free loopback port, serving on its own thread.
class LocalServer {
 public:
  // The shared client keeps connections open; a short keep-alive lets stop() return soon.
  explicit LocalServer(time_t keep_alive_seconds = 1) {
    // The download client keeps connections open. Without a short keep-alive, stop() would wait
    // for them to time out.
    server.set_keep_alive_timeout(keep_alive_seconds);
    // Binding happens in the constructor, so origin() is known before start() and routes can be
    // added in between.
    port_ = server.bind_to_any_port("127.0.0.1");
    // Recorded before the answer is sent: a logger runs after it, so a client could finish first.
    server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
      std::lock_guard lock(mutex_);
      seen_.push_back({request.path, request.get_header_value("Cookie"), request.get_header_value("User-Agent"),
                       request.get_header_value("Referer"), request.remote_port});
      // Unhandled passes the request on to the routes registered with Get, so recording never
      // answers anything itself.
      return httplib::Server::HandlerResponse::Unhandled;
    });
  }
  // stop() ends listen_after_bind on the server thread, and the join then waits for that thread to
  // return.
  ~LocalServer() {
    server.stop();
    if (thread_.joinable()) thread_.join();
  }
  // Routes must be registered before this call. The spin makes sure the listener runs before the
  // first download connects.
  void start() {
    thread_ = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Returns a copy under the lock, because the server thread appends while the download is still
  // running.
  std::vector<SeenRequest> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

  // Public so that fixtures and single tests can add routes before start().
  httplib::Server server;

 private:
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<SeenRequest> seen_;
};

// Each test gets a fresh temporary download folder, a local server with the shared routes, and a
// fake app whose window "tovi" downloads into that folder.
struct DownloadFixture : ::testing::Test {
  void SetUp() override {
    start_app();

    auto& s = server.server;
    // /file/NAME answers "body of NAME", so each saved file shows which request it came from.
    s.Get("/file/(.*)", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content("body of " + request.matches[1].str(), "application/octet-stream");
    });
    // /hop/N redirects N times (relative Locations), then serves a body.
    s.Get(R"(/hop/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
      // Example: /hop/2 answers 307 with "../hop/1", which resolves against /hop/2 to /hop/1. That
      // answers 302 with "../hop/0", which serves the body. The codes alternate between 302 and
      // 307, and both count as redirects in is_redirect_status.
      const int left = std::stoi(request.matches[1].str());
      if (left == 0) return response.set_content("arrived", "text/plain");
      response.status = left % 2 ? 302 : 307;
      response.set_header("Location", "../hop/" + std::to_string(left - 1));
    });
    s.Get(R"(/status/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
      // Any status with a body. A non-2xx head, or a 3xx without Location, ends as
      // HeadOutcome::FinalStatus, and the body is dropped.
      response.status = std::stoi(request.matches[1].str());
      response.set_content("error page", "text/plain");
    });
    s.Get("/location", [](const httplib::Request& request, httplib::Response& response) {
      response.status = 302;
      // Echoes the decoded `to` query as the Location, so a test can feed the redirect step any
      // address. That includes one that fails to parse or is not visible ASCII.
      response.set_header("Location", request.get_param_value("to"));
    });
    // Announces 1 MiB and breaks off after 64 KiB.
    s.Get("/cut", [](const httplib::Request&, httplib::Response& response) {
      // Announces 1048576 bytes but writes 16 KiB blocks at offsets 0, 16K, 32K and 48K. At offset
      // 65536 the provider returns false, so the transfer ends short after a file was already
      // created.
      response.set_content_provider(1 << 20, "application/octet-stream",
                                    [](size_t offset, size_t, httplib::DataSink& sink) {
                                      if (offset >= 64 * 1024) return false;
                                      const std::string block(16 * 1024, 'x');
                                      sink.write(block.data(), block.size());
                                      return true;
                                    });
    });
    s.Get("/big", [](const httplib::Request&, httplib::Response& response) {
      // 1 MiB of data, far over the 64 KiB file size limit the write-error test sets.
      response.set_content(std::string(1 << 20, 'b'), "application/octet-stream");
    });
    server.start();
  }

  // A fresh application with its window, downloading into folder().
  void start_app() {
    // The builder routes every invoke to dispatch_command, which looks up "download_file" and the
    // other commands.
    shell::AppBuilder builder;
    builder.invoke_handler(dispatch_command);
    app = std::make_shared<FakeApp>(std::move(builder));
    shell::WindowOptions options;
    // The label must match the "tovi" that invoke() and fake_window() use.
    options.label = "tovi";
    ASSERT_TRUE(app->build_window(std::move(options)).ok());
    // Each call replaces the app. AnUnusableHttpLibrary calls start_app again to get a download
    // client with default options.
    set_download_dir(folder().string());
  }
  // What the application's exit does; the fake app has no event loop to send it.
  void TearDown() override { shutdown_downloads(*app); }

  const fs::path& folder() { return temp.path(); }

  void set_download_dir(std::string dir) {
    ToviConfig config;
    config.download_dir = std::move(dir);
    // Managing a new MultiWindowState is how the download folder reaches resolve_download_dir.
    ASSERT_TRUE(app->manage(std::make_shared<MultiWindowState>(shell::ShellConfig{}, std::move(config))));
  }

  shell::fake::FakeWindow& window() { return *app->fake_window("tovi"); }

  // `extra` is spliced in after the filename, so it must begin with a comma. The command answers
  // through its responder from a task, so the immediate result is unanswered, and the fake
  // executor is run until the pending answer is set.
  InvokeAnswer download(const std::string& url, const std::string& filename, const std::string& extra = "") {
    std::string args = R"({"params":{"url":)";
    json::append_string(args, url);
    args += R"(,"filename":)";
    json::append_string(args, filename);
    args += extra + "}}";
    const auto at_once = app->invoke("tovi", "download_file", args);
    EXPECT_FALSE(at_once.answered);  // the task answers
    // The pending answer is the one this invoke just appended. It stays shared, so run_until can
    // watch it fill in.
    const auto answer = app->answers.back();
    EXPECT_TRUE(app->fake_executor().run_until([&] { return answer->answered; }, 20s)) << "no answer for " << url;
    return *answer;
  }

  // The toasts the task showed, in order.
  std::vector<std::string> toasts() {
    std::vector<std::string> texts;
    // Assumes every script the fake window evaluated is a toast call. The text between its first
    // and last double quote is taken as the toast.
    for (const auto& script : window().evaluated) {
      // toviToast("…");
      const auto begin = script.find('"') + 1;
      texts.push_back(script.substr(begin, script.rfind('"') - begin));
    }
    return texts;
  }

  std::vector<std::string> files() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder())) names.push_back(entry.path().filename().string());
    // Sorted so that comparisons do not depend on directory order.
    std::sort(names.begin(), names.end());
    return names;
  }

  static std::string read(const fs::path& path) {
    // A missing file reads as an empty string, so a wrong name fails the equality check rather
    // than throwing.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Members are destroyed in reverse order: the app first, then the server (stopped and joined),
  // and the folder last.
  util::TempDirForTests temp;
  LocalServer server;
  std::shared_ptr<FakeApp> app;
};

TEST_F(DownloadFixture, SavesTheBodyAndToasts) {
  // A page name with no Content-Disposition is saved as proposed, and the answer is JSON null from
  // resolve_null.
  const auto answer = download(server.origin() + "/file/report.pdf", "report.pdf");
  EXPECT_TRUE(answer.ok) << answer.payload;
  EXPECT_EQ(answer.payload, "null");
  EXPECT_EQ(read(folder() / "report.pdf"), "body of report.pdf");
  EXPECT_EQ(toasts(), (std::vector<std::string>{std::string(kStarted), std::string(kSucceeded)}));
}

TEST_F(DownloadFixture, ChineseToastsFollowTheLanguageField) {
  // The language field picks the text of both the start toast and the final toast.
  ASSERT_TRUE(download(server.origin() + "/file/x", "x", R"(,"language":"zh-CN")").ok);
  EXPECT_EQ(toasts(), (std::vector<std::string>{"开始下载中~", "下载成功，已保存到下载目录~"}));
}

TEST_F(DownloadFixture, CollidingNamesCountOn) {
  // The existing a.pdf stays untouched. Each download moves on to the next free counter: a-1.pdf,
  // then a-2.pdf.
  std::ofstream(folder() / "a.pdf") << "old";
  for (const char* expected : {"a-1.pdf", "a-2.pdf"}) {
    ASSERT_TRUE(download(server.origin() + "/file/new", "a.pdf").ok);
    EXPECT_EQ(read(folder() / expected), "body of new") << expected;
  }
  EXPECT_EQ(read(folder() / "a.pdf"), "old");
}

TEST_F(DownloadFixture, HostileNamesStayInTheFolder) {
  struct Case {
    std::string proposed;
    std::string saved;
  };
  // Cases run in order and share the folder. ".." becomes "download", so the blank name and
  // "C:evil.txt", which sanitize to the same name, land on download-1 and download-2.
  const Case cases[] = {
      {"../../escape.txt", "escape.txt"},
      {"..\\..\\win.txt", "win.txt"},
      {"/etc/passwd", "passwd"},
      {"..", "download"},
      {"  ", "download-1"},
      {"C:evil.txt", "download-2"},
      {"dir/ ", "dir"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(download(server.origin() + "/file/x", c.proposed).ok) << c.proposed;
    EXPECT_TRUE(fs::exists(folder() / c.saved)) << c.proposed;
  }
  // One file per case: no name was lost, merged or written outside the folder.
  EXPECT_EQ(files().size(), std::size(cases));
  EXPECT_FALSE(fs::exists(folder().parent_path() / "escape.txt"));
}

// A name from the server (Content-Disposition) wins over the page's guess, after the same clean-up.
TEST_F(DownloadFixture, TheServersNameWinsCleanedUpLikeThePagesName) {
  struct Case {
    const char* header;  // nullptr: none
    std::string saved;
  };
  // The second case shows the encoded filename* winning over the plain filename. A bare
  // "attachment" keeps the page's guess, so the next case, with no header at all, finds that name
  // taken and gets image-guess-1.png.
  const Case cases[] = {
      {"attachment; filename=\"invoice.pdf\"", "invoice.pdf"},
      {"attachment; filename=\"x.pdf\"; filename*=UTF-8''r%C3%A9sum%C3%A9.pdf", "r\xC3\xA9sum\xC3\xA9.pdf"},
      {"attachment; filename=\"../../escape.pdf\"", "escape.pdf"},
      {"attachment; filename=\"..\"", "download"},
      {"attachment", "image-guess.png"},
      {nullptr, "image-guess-1.png"},
  };
  LocalServer named;
  // The route index picks the case, so each request gets the header of the case the loop is on.
  named.server.Get(R"(/files/download/(\d+))", [&](const httplib::Request& request, httplib::Response& response) {
    const auto& c = cases[std::stoul(request.matches[1].str())];
    if (c.header) response.set_header("Content-Disposition", c.header);
    response.set_content("%PDF-1.4", "application/pdf");
  });
  named.start();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    ASSERT_TRUE(download(named.origin() + "/files/download/" + std::to_string(i), "image-guess.png").ok) << i;
    EXPECT_EQ(read(folder() / cases[i].saved), "%PDF-1.4") << (cases[i].header ? cases[i].header : "(none)");
  }
  EXPECT_EQ(files().size(), std::size(cases));
  EXPECT_FALSE(fs::exists(folder().parent_path() / "escape.pdf"));
}

// Names the page proposes: too long for the file system, or turned around by bidirectional
// controls. Each is saved twice.
TEST_F(DownloadFixture, ProposedNamesAreShortenedAndDefused) {
  struct Case {
    std::string proposed;
    std::string first;
    std::string second;
  };
  // Names are capped at 255 bytes counting the counter: 251 letters plus ".pdf" is 255, and the
  // second save trims to 249 letters plus "-1.pdf", also 255. The right-to-left override U+202E
  // becomes an underscore.
  const Case cases[] = {
      {std::string(300, 'a') + ".pdf", std::string(251, 'a') + ".pdf", std::string(249, 'a') + "-1.pdf"},
      {std::string(251, 'b') + ".pdf", std::string(251, 'b') + ".pdf", std::string(249, 'b') + "-1.pdf"},
      {"invoice\u202Efdp.exe", "invoice_fdp.exe", "invoice_fdp-1.exe"},
  };
  for (const auto& c : cases) {
    for (const auto& saved : {c.first, c.second}) {
      const auto answer = download(server.origin() + "/file/x", c.proposed);
      EXPECT_TRUE(answer.ok) << answer.payload;
      EXPECT_EQ(read(folder() / saved), "body of x") << saved;
    }
  }
  // Two files per case, because each proposed name is saved twice.
  EXPECT_EQ(files().size(), 2 * std::size(cases));
}

TEST_F(DownloadFixture, FollowsRedirectsUpToTen) {
  // Ten redirects pass: follow_redirect checks the count before incrementing, so the tenth starts
  // at 9. Eleven requests reach the server.
  auto answer = download(server.origin() + "/hop/10", "hops.txt");
  EXPECT_TRUE(answer.ok) << answer.payload;
  EXPECT_EQ(read(folder() / "hops.txt"), "arrived");
  EXPECT_EQ(server.seen().size(), 11u);

  // The eleventh redirect finds redirects_ at 10 and fails before any request. No head with a body
  // came, so no file is created.
  answer = download(server.origin() + "/hop/11", "too-many.txt");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.payload, "Download exceeded 10 redirects");
  EXPECT_EQ(toasts().back(), kFailed);
  EXPECT_FALSE(fs::exists(folder() / "too-many.txt"));
}

TEST_F(DownloadFixture, FailuresBeforeTheBody) {
  const std::string origin = server.origin();
  struct Case {
    std::string url;
    std::string answer;
    std::string_view toast;
  };
  // Errors found in request() or follow_redirect() show the Failed toast. An unparsable first URL
  // is rejected in begin() with no status, so the last toast is still the start toast. Each case
  // clears the evaluated scripts first, so back() is this case's toast.
  const Case cases[] = {
      {origin + "/status/404", "Download failed with HTTP status 404 Not Found", kFailed},
      {origin + "/status/500", "Download failed with HTTP status 500 Internal Server Error", kFailed},
      {origin + "/status/304", "Download failed with HTTP status 304 Not Modified", kFailed},
      {origin + "/status/302", "Download failed with HTTP status 302 Found", kFailed},  // no Location
      {origin + "/status/599", "Download failed with HTTP status 599 <unknown status code>", kFailed},
      {origin + "/location?to=ftp://127.0.0.1/x", "Downloads require an HTTP(S) URL", kFailed},
      {origin + "/location?to=http://[::1", "Invalid download redirect: invalid IPv6 address", kFailed},
      {origin + "/location?to=/caf%C3%A9", "Invalid download redirect: failed to convert header to a str", kFailed},
      {"ftp://127.0.0.1/x", "Downloads require an HTTP(S) URL", kFailed},
      {"not a url", "Invalid URL: relative URL without a base", kStarted},
  };
  for (const auto& c : cases) {
    window().evaluated.clear();
    const auto answer = download(c.url, "never.bin");
    EXPECT_FALSE(answer.ok) << c.url;
    EXPECT_EQ(answer.payload, c.answer) << c.url;
    EXPECT_EQ(toasts().back(), c.toast) << c.url;
  }
  // Every case ended before a 2xx head, so create_file never ran.
  EXPECT_TRUE(files().empty());
}

// Heads beyond what the HTTP client holds, from the server or from the page's user agent: the
// answer says which part was too large, after the failure toast, and no file is left. Right at
// the limits the download goes through.
TEST_F(DownloadFixture, OversizedHeadersSayWhatWasTooLarge) {
  // A raw server, so the response heads can exceed what the HTTP client accepts.
  test_servers::RawHttpServer raw;
  struct Case {
    std::string path;
    std::size_t user_agent_bytes;  // 0: none
    std::string answer;            // "": saved; ending in ": ", how the client's own text begins
    bool reaches_server = true;
  };
  // Case 2 sits on the limit itself and fails, while 102399 passes. An oversized user agent is
  // refused in begin() before any request, so it never reaches the server.
  const Case cases[] = {
      {"/header-line/200000", 0, "Too large response header line: 102400 bytes or more"},
      {"/header-line/102400", 0, "Too large response header line: 102400 bytes or more"},
      {"/header-line/102399", 0, ""},
      {"/bytes/2", 1 << 20, "Too large user agent: 1048576 > 102400", false},
      {"/bytes/2", 102401, "Too large user agent: 102401 > 102400", false},
      {"/bytes/2", 102400, ""},
      {"/header-block/400", 0, "Too large response headers: "},
  };
  for (const auto& c : cases) {
    const std::string name = c.path + ", user agent of " + std::to_string(c.user_agent_bytes) + " bytes";
    const std::string extra =
        c.user_agent_bytes ? R"(,"user_agent":")" + std::string(c.user_agent_bytes, 'u') + '"' : "";
    window().evaluated.clear();
    // Counting requests per case tells a refusal before sending apart from one after the server
    // answered.
    const std::size_t requests_before = raw.requests();
    const auto answer = download(raw.origin() + c.path, "head.bin", extra);
    EXPECT_EQ(raw.requests() - requests_before, c.reaches_server ? 1u : 0u) << name;
    if (c.answer.empty()) {
      EXPECT_TRUE(answer.ok) << name << ": " << answer.payload;
      EXPECT_EQ(files(), std::vector<std::string>{"head.bin"}) << name;
      // Removed, so the next passing case saves under the same name rather than head-1.bin.
      fs::remove(folder() / "head.bin");
      continue;
    }
    EXPECT_FALSE(answer.ok) << name;
    if (c.answer.ends_with(": ")) {
      EXPECT_TRUE(answer.payload.starts_with(c.answer)) << name << ": " << answer.payload;
    } else {
      EXPECT_EQ(answer.payload, c.answer) << name;
    }
    EXPECT_EQ(toasts(), (std::vector<std::string>{std::string(kStarted), std::string(kFailed)})) << name;
    EXPECT_TRUE(files().empty()) << name;
  }
}

TEST_F(DownloadFixture, RefusedConnectionIsTheClientsText) {
  // A port that was free a moment ago and has no listener now.
  int port = 0;
  {
    // Binding to port 0 makes the kernel pick a free port. Closing without listen leaves it with
    // no listener, so the connect is refused.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    port = ntohs(address.sin_port);
    ::close(fd);
  }
  const auto answer = download("http://127.0.0.1:" + std::to_string(port) + "/x", "x");
  EXPECT_FALSE(answer.ok);
  // "onnect" matches the client's error text whether it writes "connect" or "Connect".
  EXPECT_NE(answer.payload.find("onnect"), std::string::npos) << answer.payload;
  // A failed transfer with no head takes the later(Failed, text) branch of on_end, so the Failed
  // toast follows.
  EXPECT_EQ(toasts().back(), kFailed);
}

TEST_F(DownloadFixture, CutConnectionRemovesThePartialFile) {
  // The transfer ends without Complete after a file was created. finish_body removes the file and
  // answers with no second toast.
  const auto answer = download(server.origin() + "/cut", "cut.bin");
  EXPECT_FALSE(answer.ok);
  EXPECT_TRUE(answer.payload.starts_with("Failed to get chunk: ")) << answer.payload;
  EXPECT_EQ(toasts(), std::vector<std::string>{std::string(kStarted)});  // no second toast
  EXPECT_TRUE(files().empty());
}

TEST_F(DownloadFixture, WriteErrorRemovesThePartialFile) {
  // A file size limit makes writes fail part-way, like a full disk.
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // With SIGXFSZ ignored, a write over the limit fails with EFBIG instead of ending the process.
  // errno_text turns that into "File too large".
  const auto old_handler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  limited.rlim_cur = 64 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const auto answer = download(server.origin() + "/big", "big.bin");
  // The limit and the handler are restored at once, so later file writes in the process are not
  // cut.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, old_handler);

  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.payload, "Failed to write chunk: File too large");
  EXPECT_EQ(toasts().back(), kCannotSave);
  EXPECT_TRUE(files().empty());
}

TEST_F(DownloadFixture, UnusableFolder) {
  std::ofstream(folder() / "plain-file") << "x";
  auto fresh = std::make_shared<FakeApp>(shell::AppBuilder{}.invoke_handler(dispatch_command));
  ToviConfig config;
  // A folder path below a regular file cannot be created, so resolve_download_dir fails with "Not
  // a directory".
  config.download_dir = (folder() / "plain-file" / "sub").string();
  fresh->manage(std::make_shared<MultiWindowState>(shell::ShellConfig{}, config));
  shell::WindowOptions options;
  options.label = "tovi";
  ASSERT_TRUE(fresh->build_window(std::move(options)).ok());
  fresh->invoke("tovi", "download_file", R"({"params":{"url":")" + server.origin() + R"(/file/x","filename":"x"}})");
  // Without a server round trip the whole command finishes in one pass of ready tasks.
  fresh->fake_executor().run_ready();
  const auto& answer = *fresh->answers.back();
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.payload, "Cannot create download directory " + config.download_dir + ": Not a directory");
  EXPECT_TRUE(server.seen().empty());
  // The start toast, then the CannotSave toast from fail(), both shown before any request.
  ASSERT_EQ(fresh->fake_window("tovi")->evaluated.size(), 2u);
  EXPECT_NE(fresh->fake_window("tovi")->evaluated[1].find(kCannotSave), std::string::npos);
}

TEST_F(DownloadFixture, InvalidUrlStillCreatesTheFolder) {
  auto fresh = std::make_shared<FakeApp>(shell::AppBuilder{}.invoke_handler(dispatch_command));
  ToviConfig config;
  config.download_dir = (folder() / "new" / "dir").string();
  fresh->manage(std::make_shared<MultiWindowState>(shell::ShellConfig{}, config));
  shell::WindowOptions options;
  options.label = "tovi";
  ASSERT_TRUE(fresh->build_window(std::move(options)).ok());
  // The folder is resolved in begin() before the URL is parsed, so it exists even though "::" is
  // rejected.
  fresh->invoke("tovi", "download_file", R"({"params":{"url":"::","filename":"x"}})");
  fresh->fake_executor().run_ready();
  EXPECT_FALSE(fresh->answers.back()->ok);
  EXPECT_TRUE(fs::is_directory(config.download_dir));
}

TEST_F(DownloadFixture, BadParamsAreTheBridgesError) {
  // With filename missing, the arguments never reach the task. The bridge rejects them, so no
  // toast is shown.
  const auto at_once = app->invoke("tovi", "download_file", R"({"params":{"url":"x"}})");
  EXPECT_FALSE(at_once.answered);
  app->fake_executor().run_ready();
  EXPECT_EQ(app->answers.back()->payload,
            "invalid args `params` for command `download_file`: missing field `filename`");
  EXPECT_TRUE(window().evaluated.empty());
}

TEST_F(DownloadFixture, CookiesUserAgentAndRefererPerRequest) {
  LocalServer other;  // another port: another origin
  other.server.Get("/bounce", [&](const httplib::Request&, httplib::Response& response) {
    response.status = 302;
    response.set_header("Location", server.origin() + "/file/final");
  });
  other.start();

  // The web view shows the server's page, so a page_url of that origin is accepted as the referrer
  // source.
  window().current_url = server.origin() + "/inbox";
  window().cookies = {cookie("a", "1"), cookie("b", "2")};
  const auto answer = download(other.origin() + "/bounce", "f.txt",
                               R"(,"user_agent":"Agent/2","page_url":")" + server.origin() + R"(/inbox?x=1#top")");
  ASSERT_TRUE(answer.ok) << answer.payload;

  const auto first = other.seen();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].cookie, "a=1; b=2");
  EXPECT_EQ(first[0].user_agent, "Agent/2");
  // The first request carries the page's full address minus query and fragment only as its origin,
  // because it goes to another origin.
  EXPECT_EQ(first[0].referer, server.origin() + "/");  // cross-origin: the origin only
  const auto second = server.seen();
  ASSERT_EQ(second.size(), 1u);
  // Back on the page's origin, the referrer source is what the previous request carried.
  EXPECT_EQ(second[0].referer, server.origin() + "/");
  // Each address gets the cookies the web view has for it.
  std::vector<std::string> queries;
  for (const auto& entry : window().log) {
    if (entry.starts_with("cookies_for ")) queries.push_back(entry.substr(12));
  }
  EXPECT_EQ(queries, (std::vector<std::string>{other.origin() + "/bounce", server.origin() + "/file/final"}));
}

// A download link the user clicks is a top-level navigation by GET: Lax and None cookies go
// everywhere, Strict ones only while the request (and every address before it in the redirect
// chain) is on the page's site. "localhost" and "127.0.0.1" are two sites.
TEST_F(DownloadFixture, StrictCookiesOnlyToThePagesSite) {
  LocalServer other;
  other.server.Get("/file", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("x", "text/plain");
  });
  other.server.Get("/bounce", [&](const httplib::Request&, httplib::Response& response) {
    response.status = 302;
    response.set_header("Location", server.origin() + "/file/back");
  });
  other.start();
  const std::string other_site = "http://localhost:" + other.origin().substr(other.origin().rfind(':') + 1);
  window().current_url = server.origin() + "/inbox";
  window().cookies = {cookie("lax", "1"), cookie("strict", "2", shell::SameSite::Strict),
                      cookie("none", "3", shell::SameSite::None)};
  const std::string page = R"(,"page_url":")" + server.origin() + R"(/inbox")";
  struct Case {
    std::string url;
    std::string extra;
    std::vector<std::string> on_other;  // the Cookie of each request to the other site
    std::vector<std::string> on_page_site;
  };
  // Case three shows same_site_ staying false once any address in the chain left the page's site.
  // The last case has no page address, so page_site_ stays empty and no request counts as
  // same-site.
  const Case cases[] = {
      {server.origin() + "/file/same", page, {}, {"lax=1; strict=2; none=3"}},
      {other_site + "/file", page, {"lax=1; none=3"}, {}},
      // Back on the page's site after a detour: still cross-site.
      {other_site + "/bounce", page, {"lax=1; none=3"}, {"lax=1; none=3"}},
      // Without a page address the page's site is unknown.
      {server.origin() + "/file/no-page", "", {}, {"lax=1; none=3"}},
  };
  // Only requests after `from` count, so cases sharing the two servers do not see each other's
  // cookies.
  auto cookies_since = [](LocalServer& s, std::size_t from) {
    std::vector<std::string> cookies;
    const auto seen = s.seen();
    for (std::size_t i = from; i < seen.size(); ++i) cookies.push_back(seen[i].cookie);
    return cookies;
  };
  for (const auto& c : cases) {
    const std::size_t other_before = other.seen().size();
    const std::size_t page_site_before = server.seen().size();
    ASSERT_TRUE(download(c.url, "f", c.extra).ok) << c.url;
    EXPECT_EQ(cookies_since(other, other_before), c.on_other) << c.url;
    EXPECT_EQ(cookies_since(server, page_site_before), c.on_page_site) << c.url;
  }
}

TEST_F(DownloadFixture, PageUrlOfAnotherOriginGivesNoReferer) {
  window().current_url = server.origin() + "/inbox";
  // The window shows no cookies here and the request names no user agent, so the first request
  // carries no Cookie or User-Agent. An untrusted page_url gives no Referer.
  ASSERT_TRUE(download(server.origin() + "/file/a", "a", R"(,"page_url":"http://evil.example/")").ok);
  ASSERT_TRUE(download(server.origin() + "/file/b", "b", R"(,"page_url":")" + server.origin() + R"(/p#f")").ok);
  const auto seen = server.seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].referer, "");
  EXPECT_EQ(seen[0].user_agent, "");  // none from the program
  EXPECT_EQ(seen[0].cookie, "");
  // The same-origin referrer keeps its path but drops the fragment.
  EXPECT_EQ(seen[1].referer, server.origin() + "/p");
}

TEST_F(DownloadFixture, SharedClientReusesConnections) {
  // A 10-second keep-alive keeps the first connection open until the second download starts.
  LocalServer patient(10);  // keeps the connection however slowly the test runs
  patient.server.Get("/f", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("x", "text/plain");
  });
  patient.start();
  ASSERT_TRUE(download(patient.origin() + "/f", "one").ok);
  ASSERT_TRUE(download(patient.origin() + "/f", "two").ok);
  const auto seen = patient.seen();
  ASSERT_EQ(seen.size(), 2u);
  // Equal source ports mean the second transfer reused the first one's connection.
  EXPECT_EQ(seen[0].remote_port, seen[1].remote_port);
}

// Without a usable libcurl a download fails with the reason, asks no server and leaves no file; the
// application goes on, and a later run with the library downloads.
TEST_F(DownloadFixture, AnUnusableHttpLibraryFailsTheDownloadWithTheReason) {
  struct Case {
    std::string library;
    std::string answer;
  };
  // The first library does not exist. The second loads but lacks curl_global_init. Both fail when
  // loop() is asked for the transfer loop in begin(), with the Failed toast.
  const Case cases[] = {
      {"libcurl-absent.so.4",
       "Failed to build download HTTP client: the HTTP client library could not be loaded (libcurl-absent.so.4: "
       "cannot open shared object file: No such file or directory)"},
      // A library that loads but is not libcurl.
      {"libc.so.6", "Failed to build download HTTP client: the HTTP client library libc.so.6 has no curl_global_init"},
  };
  for (const auto& c : cases) {
    start_app();
    // Replacing the managed DownloadTransfers injects the library name for this app only.
    ASSERT_TRUE(app->manage(std::make_shared<DownloadTransfers>(TransferOptions{.http_library = c.library})));
    const auto answer = download(server.origin() + "/file/x", "x");
    EXPECT_FALSE(answer.ok) << c.library;
    EXPECT_EQ(answer.payload, c.answer);
    EXPECT_EQ(toasts(), (std::vector<std::string>{std::string(kStarted), std::string(kFailed)})) << c.library;
    // Asked again, the same answer.
    EXPECT_EQ(download(server.origin() + "/file/x", "x").payload, c.answer);
    // A later command still gets an answer, so the failed client does not block the executor.
    app->invoke("tovi", "update_theme_mode", R"({"mode":"dark"})");
    const auto theme = app->answers.back();
    EXPECT_TRUE(app->fake_executor().run_until([&] { return theme->answered; }, 5s)) << c.library;
  }
  EXPECT_TRUE(server.seen().empty());
  EXPECT_TRUE(files().empty());

  // A fresh app uses the default library, and the download goes through.
  start_app();
  EXPECT_TRUE(download(server.origin() + "/file/x", "x").ok);
  EXPECT_EQ(read(folder() / "x"), "body of x");
}

// A server that stops sending: the stall time, injected short, ends the download as a cut would.
TEST_F(DownloadFixture, StalledTransferFailsAfterTheStallTime) {
  // The first option is the stall time. At 300 ms it ends the transfer long before the server's
  // own cut.
  ASSERT_TRUE(app->manage(std::make_shared<DownloadTransfers>(TransferOptions{300ms})));
  test_servers::RawHttpServer stalling(0, 10s);
  struct Case {
    std::string path;
    std::string answer;
    std::vector<std::string> toasts;
  };
  // A stall in the body ends like a cut: the partial file is removed and no second toast is shown.
  // A stall before the head reaches on_end with no outcome, which shows the Failed toast.
  const Case cases[] = {
      // In the body, after 64 KiB were written to the file.
      {"/stall", "Failed to get chunk: no data received for 300 ms", {std::string(kStarted)}},
      // Before any response head.
      {"/stall-head", "no data received for 300 ms", {std::string(kStarted), std::string(kFailed)}},
  };
  for (const auto& c : cases) {
    window().evaluated.clear();
    const auto answer = download(stalling.origin() + c.path, "stalled.bin");
    EXPECT_FALSE(answer.ok) << c.path;
    EXPECT_EQ(answer.payload, c.answer) << c.path;
    EXPECT_EQ(toasts(), c.toasts) << c.path;
    EXPECT_TRUE(files().empty()) << c.path;
  }
  EXPECT_FALSE(stalling.released()) << "the server cut the connection before the stall time did";
}

// More stalled downloads than a machine has cores, and still every other command is answered.
TEST_F(DownloadFixture, StalledDownloadsHoldUpNoOtherCommand) {
  test_servers::RawHttpServer stalling(0, 10s);
  // Far more downloads than cores. Each one is held by the server while waiting on the network,
  // and none holds a worker thread.
  constexpr std::size_t kDownloads = 40;
  std::vector<std::shared_ptr<shell::fake::InvokeAnswer>> downloads;
  for (std::size_t i = 0; i < kDownloads; ++i) {
    app->invoke("tovi", "download_file",
                R"({"params":{"url":")" + stalling.origin() + R"(/stall","filename":"s.bin"}})");
    downloads.push_back(app->answers.back());
  }
  app->invoke("tovi", "update_theme_mode", R"({"mode":"dark"})");
  const auto theme = app->answers.back();
  // The theme command is answered while all 40 transfers are still in flight.
  EXPECT_TRUE(app->fake_executor().run_until([&] { return theme->answered; }, 5s));
  EXPECT_TRUE(stalling.wait_held(kDownloads, 10s));
  EXPECT_FALSE(stalling.released()) << "the downloads only let go when the server cut them";
  for (const auto& answer : downloads) EXPECT_FALSE(answer->answered);
  // s.bin, s-1.bin, ...: each partial file is there.
  EXPECT_TRUE(app->fake_executor().run_until([&] { return files().size() == kDownloads; }, 10s)) << files().size() << " " << downloads.back()->payload;
}

// The application's exit cancels what is in flight, removes the partial files and answers the
// calls, without waiting for the server; a download asked for afterwards is answered at once.
TEST_F(DownloadFixture, ShutdownCancelsDownloadsInFlight) {
  test_servers::RawHttpServer stalling(0, 10s);
  std::vector<std::shared_ptr<shell::fake::InvokeAnswer>> downloads;
  for (const char* path : {"/stall", "/stall-head"}) {
    app->invoke("tovi", "download_file", R"({"params":{"url":")" + stalling.origin() + path + R"(","filename":"s"}})");
    downloads.push_back(app->answers.back());
  }
  // Runs the command tasks so both transfers start. Only /stall gets a head and a file, which is
  // why exactly one file is awaited.
  app->fake_executor().run_ready();
  ASSERT_TRUE(stalling.wait_held(2, 10s));
  ASSERT_TRUE(app->fake_executor().run_until([&] { return files().size() == 1; }, 10s));

  // Cancellation answers in on_end itself, without later(), so both answers are set without
  // running the executor.
  shutdown_downloads(*app);
  EXPECT_FALSE(stalling.released());
  for (const auto& answer : downloads) {
    ASSERT_TRUE(answer->answered);
    EXPECT_FALSE(answer->ok);
    EXPECT_EQ(answer->payload, kDownloadCancelledText);
  }
  EXPECT_TRUE(files().empty());

  // A download after shutdown is refused with the same text and sends no request.
  const auto late = download(server.origin() + "/file/late", "late");
  EXPECT_EQ(late.payload, kDownloadCancelledText);
  EXPECT_TRUE(server.seen().empty());
  EXPECT_TRUE(files().empty());
}

}  // namespace
}  // namespace tovi::app
