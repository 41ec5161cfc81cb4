// The local web site the application under test is configured to open: the pages of tests/e2e/site
// served on the configured origin and on a second, foreign origin. Pages report what they saw with
// GET /report?name=...&value=... on their own origin; the tests read the reports here. The first
// report of a name counts. GET /failing?status=N answers with the page failing.html and the HTTP
// status N, as a server's error page.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tovi::e2e {

class TestSite {
 public:
  // Fixed by tests/e2e/tovi.test.json ("url": "http://127.0.0.1:38917/").
  static constexpr int kPort = 38917;
  // Any origin the permission tables do not name.
  static constexpr int kForeignPort = 38918;
  static std::string origin() { return "http://127.0.0.1:" + std::to_string(kPort); }
  static std::string foreign_origin() { return "http://127.0.0.1:" + std::to_string(kForeignPort); }

  explicit TestSite(const std::filesystem::path& pages);
  ~TestSite();
  TestSite(const TestSite&) = delete;
  TestSite& operator=(const TestSite&) = delete;

  // The page that the configured address "/" answers with (the address stays "/").
  void serve_at_root(std::string page);

  // The next `times` requests of GET /to-file are answered with a redirect to file:///etc/passwd,
  // which the engine ends the requesting page's web process for; later ones with a small page.
  void redirect_to_file(int times);
  // GET /held.png answers only after this (or when the site stops): a page with that image does not
  // finish loading before. So do GET /held-page (the start page) and the body of
  // GET /attachment?hold=1.
  void release_held();
  // Stops serving the configured origin (connections to it are refused), and starts again.
  void take_down();
  void bring_up();
  // The folder the pages are served from.
  const std::filesystem::path& pages() const { return pages_; }
  // Forgets the reports and requests so far (before the next run of the application).
  void forget();

  // The value of the first report with this name, waiting for it up to `timeout`.
  std::optional<std::string> wait_for_report(const std::string& name, std::chrono::milliseconds timeout);
  // Whether a request for `path` (query left out) arrived, waiting for it up to `timeout`.
  bool wait_for_request(const std::string& path, std::chrono::milliseconds timeout);
  // Paths requested so far on either origin, in order of arrival.
  std::vector<std::string> requests() const;

 private:
  void configure(httplib::Server& server, const std::filesystem::path& pages);
  // GET /attachment?name=N&body=B[&delay_ms=D][&hold=1][&cut=1]: B as the download of a file named
  // N, after D ms; with hold=1 the second half only after the release of held requests; with cut=1
  // the connection closes after the first half of the announced length.
  void serve_attachment(const httplib::Request& request, httplib::Response& response);
  void listen(httplib::Server& server, int port);
  // Serves the bound `server` on `thread`, returning once it runs.
  void serve(httplib::Server& server, std::thread& thread);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::string root_page_ = "start.html";
  bool held_released_ = false;
  int file_redirects_left_ = 0;
  std::map<std::string, std::string> reports_;
  std::vector<std::string> requests_;
  std::filesystem::path pages_;
  httplib::Server site_;
  httplib::Server foreign_;
  std::thread site_thread_;
  std::thread foreign_thread_;
};

}  // namespace tovi::e2e
