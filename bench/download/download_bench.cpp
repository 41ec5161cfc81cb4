// Downloads from one loopback server, `count` bodies of `size` at once, with `curl -o` (one curl
// process per body) and with the download command, alternating, and compares throughput, the
// command's peak memory growth and the threads of its process while the downloads run.
// The server runs in a child process (so that its threads and memory are not counted) and
// generates the bodies as it sends them; the files are deleted after each round.
//
//   tovi_download_bench [size in MiB, default 1024] [downloads at once, default 1] [rounds, default 3]
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/downloads/download_transfers.h"
#include "app/invoke/download_task.h"
#include "app/state/multi_window_state.h"
#include "fake_shell.h"
#include "raw_http_server.h"
#include "util/temp_dir_for_tests.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A /proc/self/status value ("VmRSS" and "VmHWM" in KiB, "Threads").
long status_value(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(key + ":")) return std::stol(line.substr(key.size() + 1));
  }
  return -1;
}

// Resets the peak resident size to the current one.
void reset_peak_rss() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Serves in a child process until the pipe closes; returns the child and the port.
std::pair<pid_t, int> start_server_process() {
  int ports[2];
  int quit[2];
  if (::pipe(ports) != 0 || ::pipe(quit) != 0) return {-1, 0};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ports[0]);
    ::close(quit[1]);
    tovi::test_servers::RawHttpServer server;
    const int port = server.port();
    (void)!::write(ports[1], &port, sizeof port);
    char byte;
    (void)!::read(quit[0], &byte, 1);
    ::_exit(0);
  }
  ::close(ports[1]);
  ::close(quit[0]);
  int port = 0;
  (void)!::read(ports[0], &port, sizeof port);
  ::close(ports[0]);
  // The write end stays open in this process until it ends: then the server ends too.
  return {child, port};
}

double run_curls(const std::string& url, const fs::path& folder, int count) {
  const auto start = Clock::now();
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) {
    const std::string out = (folder / ("curl-" + std::to_string(i) + ".bin")).string();
    const char* argv[] = {"curl", "-s", "-o", out.c_str(), url.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
    children.push_back(pid);
  }
  bool ok = true;
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return ok ? std::chrono::duration<double>(Clock::now() - start).count() : -1;
}

bool all_files_have_size(const fs::path& folder, std::size_t count, std::uintmax_t size) {
  std::size_t seen = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.file_size() != size) return false;
    ++seen;
  }
  return seen == count;
}

void empty_folder(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tovi;
  const std::size_t mib = argc > 1 ? std::stoul(argv[1]) : 1024;
  const int count = argc > 2 ? std::stoi(argv[2]) : 1;
  const int rounds = argc > 3 ? std::stoi(argv[3]) : 3;
  const std::uintmax_t size = static_cast<std::uintmax_t>(mib) << 20;

  const auto [server, port] = start_server_process();
  if (server < 0) return 2;
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/bytes/" + std::to_string(size);

  util::TempDirForTests folder;
  shell::fake::FakeApp app{shell::AppBuilder{}};
  app::ToviConfig config;
  config.download_dir = folder.path().string();
  app.manage(std::make_shared<app::MultiWindowState>(shell::ShellConfig{}, config));
  shell::WindowOptions options;
  options.label = "tovi";
  auto window = app.build_window(std::move(options));
  if (!window.ok()) return 2;

  // The first download loads the HTTP client; that one-time cost is told apart from the downloads'
  // own growth.
  const long before_client_kib = status_value("VmRSS");
  if (auto loop = app::download_transfers(app)->loop(); !loop.ok()) {
    std::fprintf(stderr, "%s\n", loop.error().c_str());
    return 2;
  }
  std::printf("loading the HTTP client: %ld KiB\n", status_value("VmRSS") - before_client_kib);

  double best_curl = 1e300;
  double best_task = 1e300;
  long worst_growth_kib = 0;
  long most_threads = 0;
  const long threads_before = status_value("Threads");
  for (int round = 0; round < rounds; ++round) {
    const double curl_seconds = run_curls(url, folder.path(), count);
    if (curl_seconds < 0 || !all_files_have_size(folder.path(), count, size)) {
      std::fprintf(stderr, "curl download failed\n");
      return 2;
    }
    empty_folder(folder.path());

    reset_peak_rss();
    const long before_kib = status_value("VmRSS");
    std::atomic<int> answered{0};
    std::atomic<int> failed{0};
    std::atomic<bool> running{true};
    std::atomic<long> threads_seen{0};
    // Counts the process's threads while the downloads run (itself left out).
    std::thread sampler([&] {
      while (running) {
        threads_seen = std::max(threads_seen.load(), status_value("Threads") - 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
      shell::Responder responder([&](bool ok, std::string payload) {
        if (!ok) std::fprintf(stderr, "download failed: %s\n", payload.c_str());
        failed += ok ? 0 : 1;
        ++answered;
      });
      app.executor().spawn([&app, &window, &url, responder] {
        app::start_download(app, *window, app::DownloadFileParams{url, "task.bin", "en", std::nullopt, std::nullopt},
                            responder);
      });
    }
    app.fake_executor().run_until([&] { return answered == count; }, std::chrono::hours(1));
    const double task_seconds = std::chrono::duration<double>(Clock::now() - start).count();
    running = false;
    sampler.join();
    const long growth_kib = status_value("VmHWM") - before_kib;
    if (failed > 0 || !all_files_have_size(folder.path(), count, size)) {
      std::fprintf(stderr, "task download failed\n");
      return 2;
    }
    empty_folder(folder.path());

    std::printf("round %d: curl %.3f s, task %.3f s, task peak memory growth %ld KiB, threads %ld\n", round + 1,
                curl_seconds, task_seconds, growth_kib, threads_seen.load());
    std::fflush(stdout);
    best_curl = std::min(best_curl, curl_seconds);
    best_task = std::min(best_task, task_seconds);
    worst_growth_kib = std::max(worst_growth_kib, growth_kib);
    most_threads = std::max(most_threads, threads_seen.load());
  }
  app::shutdown_downloads(app);

  const double total_mib = static_cast<double>(mib) * count;
  const double ratio = best_curl / best_task;
  std::printf("%d x %zu MiB: curl %.0f MiB/s, task %.0f MiB/s, throughput ratio %.2f (target >= 0.90)\n", count, mib,
              total_mib / best_curl, total_mib / best_task, ratio);
  std::printf("peak memory growth %.1f MiB (target < 32 MiB)\n", worst_growth_kib / 1024.0);
  std::printf("threads during the downloads: %ld (before them: %ld)\n", most_threads, threads_before);
  double load[3] = {};
  if (getloadavg(load, 3) == 3) std::printf("load average: %.2f %.2f %.2f\n", load[0], load[1], load[2]);

  ::kill(server, SIGTERM);
  ::waitpid(server, nullptr, 0);
  return ratio >= 0.9 && worst_growth_kib < 32 * 1024 ? 0 : 1;
}
