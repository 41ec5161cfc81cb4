/*
 * Serves the test pages with cpp-httplib on two loopback origins, each server bound in the
 * constructor and then run on its own thread. A pre-routing hook records every request path except
 * /report, and the route handlers share one mutex and condition variable with the test-facing
 * methods: reports, recorded paths, the root page, the redirect count and the held flag all live
 * under that mutex, and each change notifies every waiter. Held responses block in handler threads
 * until release_held sets the flag, which the destructor does before stopping the servers.
 * take_down and bring_up alternate on the configured origin only.
 */
#include "test_site.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tovi::e2e {
namespace {

// Read in binary so the page bytes reach the response unchanged; a missing page is an error, never
// an empty body.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("missing site page " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// No page may come from the engine's cache: a restart must reach the server again.
const httplib::Headers kNoStore = {{"Cache-Control", "no-store"}};

}  // namespace

// Routes are installed on both servers before either is bound, so the first request already finds
// them.
TestSite::TestSite(const std::filesystem::path& pages) : pages_(pages) {
  configure(site_, pages);
  configure(foreign_, pages);
  // Bound (and listening) before the threads start, so no request can arrive too early.
  listen(site_, kPort);
  listen(foreign_, kForeignPort);
  serve(site_, site_thread_);
  serve(foreign_, foreign_thread_);
}

TestSite::~TestSite() {
  // Held handlers wait for held_released_; releasing them first lets those handler threads end
  // while the servers stop.
  release_held();
  site_.stop();
  foreign_.stop();
  if (site_thread_.joinable()) site_thread_.join();
  foreign_thread_.join();
}

void TestSite::take_down() {
  // Only the configured origin goes down; the foreign one keeps serving. Joining here lets
  // bring_up assign site_thread_ again, since assigning to a joinable std::thread calls
  // std::terminate.
  site_.stop();
  if (site_thread_.joinable()) site_thread_.join();
}

void TestSite::bring_up() {
  // Binds again before serving, as the constructor does; this follows take_down, which left
  // site_thread_ joined.
  listen(site_, kPort);
  serve(site_, site_thread_);
}

void TestSite::serve(httplib::Server& server, std::thread& thread) {
  // The lambda holds `server` by reference; the server is a member, and its thread is joined
  // before the server is destroyed.
  thread = std::thread([&server] { server.listen_after_bind(); });
  // A stop before the server runs does nothing, and its thread would then never end: a test that
  // takes the site down at once (on a busy machine, before that thread got going) would hang.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Polls every 1 ms, giving up after 10 s.
  while (!server.is_running()) {
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("the site did not start serving");
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void TestSite::listen(httplib::Server& server, int port) {
  if (!server.bind_to_port("127.0.0.1", port)) {
    throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port) +
                             " (is another end-to-end test running?)");
  }
}

void TestSite::configure(httplib::Server& server, const std::filesystem::path& pages) {
  // Both branches return Unhandled, so the hook only observes and routing goes on to the handlers
  // and the mount point.
  server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
    // The pages' own traffic to the test is not what the application asked for.
    if (request.path == "/report") {
      return httplib::Server::HandlerResponse::Unhandled;
    }
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request.path);
    }
    changed_.notify_all();
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server.set_mount_point("/", pages.string(), kNoStore);
  server.Get("/", [this](const httplib::Request&, httplib::Response& response) {
    std::string page;
    {
      std::lock_guard lock(mutex_);
      // Copied under the lock so serve_at_root cannot change it mid-read; the file is read after
      // the lock is released.
      page = root_page_;
    }
    response.set_header("Cache-Control", "no-store");
    response.set_content(read_file(pages_ / page), "text/html; charset=utf-8");
  });
  server.Get("/report", [this](const httplib::Request& request, httplib::Response& response) {
    {
      std::lock_guard lock(mutex_);
      // try_emplace keeps the first value of a name: value=1 then value=2 for the same name leaves
      // "1".
      reports_.try_emplace(request.get_param_value("name"), request.get_param_value("value"));
    }
    changed_.notify_all();
    response.set_header("Cache-Control", "no-store");
    response.set_content("ok", "text/plain");
  });
  server.Get("/attachment", [this](const httplib::Request& request, httplib::Response& response) {
    serve_attachment(request, response);
  });
  server.Get("/to-file", [this](const httplib::Request&, httplib::Response& response) {
    bool redirect = false;
    {
      std::lock_guard lock(mutex_);
      // Counts down under the lock: after redirect_to_file(2), the first two requests are
      // redirected and the third gets the small page.
      redirect = file_redirects_left_ > 0;
      if (redirect) --file_redirects_left_;
    }
    response.set_header("Cache-Control", "no-store");
    if (redirect) {
      response.set_redirect("file:///etc/passwd");
    } else {
      response.set_content("<!doctype html><p>A frame</p>", "text/html; charset=utf-8");
    }
  });
  server.Get("/failing", [this](const httplib::Request& request, httplib::Response& response) {
    // The status comes from the query: /failing?status=503 answers 503 with failing.html as the
    // body.
    response.status = std::stoi(request.get_param_value("status"));
    response.set_header("Cache-Control", "no-store");
    response.set_content(read_file(pages_ / "failing.html"), "text/html; charset=utf-8");
  });
  server.Get("/held-page", [this](const httplib::Request&, httplib::Response& response) {
    {
      std::unique_lock lock(mutex_);
      // No timeout: only release_held wakes this with the flag set, and the flag is never reset,
      // so every held request after the release answers at once.
      changed_.wait(lock, [this] { return held_released_; });
    }
    response.set_header("Cache-Control", "no-store");
    response.set_content(read_file(pages_ / "start.html"), "text/html; charset=utf-8");
  });
  server.Get("/held.png", [this](const httplib::Request&, httplib::Response& response) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return held_released_; });
    response.set_header("Cache-Control", "no-store");
    response.set_content("", "image/png");
  });
}

void TestSite::serve_attachment(const httplib::Request& request, httplib::Response& response) {
  const std::string name = request.get_param_value("name");
  const std::string body = request.get_param_value("body");
  const bool cut = request.get_param_value("cut") == "1";
  const bool hold = request.get_param_value("hold") == "1";
  // Without delay_ms the first write happens at once.
  const int delay_ms = request.has_param("delay_ms") ? std::stoi(request.get_param_value("delay_ms")) : 0;
  response.set_header("Cache-Control", "no-store");
  response.set_header("Content-Disposition", "attachment; filename=\"" + name + "\"");
  // A cut body then ends as a closed connection would end a whole one.
  if (cut) response.set_header("Connection", "close");
  response.set_content_provider(
      body.size(), "application/octet-stream",
      [this, body, cut, hold, delay_ms](std::size_t offset, std::size_t, httplib::DataSink& sink) {
        // Traced for body "abcdef" (size 6, half 3): with hold, the call at offset 0 writes "abc",
        // and the call at offset 3 waits for the release, then writes "def"; with cut, the call at
        // offset 3 returns false; with neither, offset 0 writes all six bytes after the delay.
        const std::size_t half = body.size() / 2;
        if (offset == 0) {
          std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
          // The first half goes out at once: the download is under way while it is held.
          if (hold || cut) return sink.write(body.data(), half);
        }
        if (hold) {
          std::unique_lock lock(mutex_);
          changed_.wait(lock, [this] { return held_released_; });
        }
        // A cut body: half of what the length announced, then the connection closes.
        if (cut) return false;
        sink.write(body.data() + offset, body.size() - offset);
        return true;
      });
}

void TestSite::release_held() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock so a waiter cannot check the flag and then miss this notification.
    held_released_ = true;
  }
  changed_.notify_all();
}

void TestSite::redirect_to_file(int times) {
  std::lock_guard lock(mutex_);
  // Replaces any count left from an earlier call.
  file_redirects_left_ = times;
}

void TestSite::forget() {
  std::lock_guard lock(mutex_);
  // The root page, held flag and redirect count stay as they are.
  reports_.clear();
  requests_.clear();
}

void TestSite::serve_at_root(std::string page) {
  std::lock_guard lock(mutex_);
  root_page_ = std::move(page);
}

std::optional<std::string> TestSite::wait_for_report(const std::string& name,
                                                     std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // A report that arrived before the call satisfies the predicate at once; on timeout the result
  // is empty.
  if (!changed_.wait_for(lock, timeout, [&] { return reports_.count(name) > 0; })) return std::nullopt;
  return reports_.at(name);
}

bool TestSite::wait_for_request(const std::string& path, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // Exact match against every recorded path, in arrival order.
  return changed_.wait_for(lock, timeout, [&] {
    for (const auto& seen : requests_) {
      if (seen == path) return true;
    }
    return false;
  });
}

std::vector<std::string> TestSite::requests() const {
  std::lock_guard lock(mutex_);
  // A copy, so the caller reads it without holding the lock.
  return requests_;
}

}  // namespace tovi::e2e
