// Downloads one large body from a loopback server twice over, once with `curl -o` and once with the
// download command's task, and compares throughput and the task's peak memory growth.
// The body is generated as it is sent, so no large file is kept anywhere but the download folder.
//
//   tovi_download_bench [size in MiB, default 1024] [rounds, default 3]
#include <httplib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/invoke/download_task.h"
#include "app/state/multi_window_state.h"
#include "fake_shell.h"
#include "util/temp_dir_for_tests.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A /proc/self/status value in KiB ("VmRSS", "VmHWM").
long status_kib(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(key + ":")) return std::stol(line.substr(key.size() + 1));
  }
  return -1;
}

// Resets the peak resident size to the current one.
void reset_peak_rss() { std::ofstream("/proc/self/clear_refs") << "5"; }

double run_curl(const std::string& url, const fs::path& out) {
  const std::string out_text = out.string();
  const char* argv[] = {"curl", "-s", "-o", out_text.c_str(), url.c_str(), nullptr};
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "curl", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tovi;
  const std::size_t mib = argc > 1 ? std::stoul(argv[1]) : 1024;
  const int rounds = argc > 2 ? std::stoi(argv[2]) : 3;
  const std::size_t size = mib << 20;

  // The server: a fixed block written over and over.
  httplib::Server server;
  const std::string block(256 * 1024, 'z');
  server.Get("/body", [&](const httplib::Request&, httplib::Response& response) {
    response.set_content_provider(size, "application/octet-stream",
                                  [&](size_t offset, size_t length, httplib::DataSink& sink) {
                                    (void)offset;
                                    return sink.write(block.data(), std::min(length, block.size()));
                                  });
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/body";

  util::TempDirForTests folder;
  shell::fake::FakeApp app{shell::AppBuilder{}};
  app::ToviConfig config;
  config.download_dir = folder.path().string();
  app.manage(std::make_shared<app::MultiWindowState>(shell::ShellConfig{}, config));
  shell::WindowSpec spec;
  spec.label = "tovi";
  auto window = app.build_window(std::move(spec));
  if (!window.ok()) return 2;

  double best_curl = 1e300;
  double best_task = 1e300;
  long worst_growth_kib = 0;
  for (int round = 0; round < rounds; ++round) {
    const fs::path curl_out = folder.path() / "curl.bin";
    const double curl_seconds = run_curl(url, curl_out);
    if (curl_seconds < 0 || fs::file_size(curl_out) != size) {
      std::fprintf(stderr, "curl download failed\n");
      return 2;
    }
    fs::remove(curl_out);

    reset_peak_rss();
    const long before_kib = status_kib("VmRSS");
    const auto start = Clock::now();
    const app::DownloadFileParams params{url, "task.bin", "en", std::nullopt, std::nullopt};
    const auto done = app::download_file(app, **window, params);
    const double task_seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const long growth_kib = status_kib("VmHWM") - before_kib;
    if (!done.ok() || fs::file_size(folder.path() / "task.bin") != size) {
      std::fprintf(stderr, "task download failed: %s\n", done.ok() ? "wrong size" : done.error().c_str());
      return 2;
    }
    fs::remove(folder.path() / "task.bin");

    std::printf("round %d: curl %.3f s, task %.3f s, task peak memory growth %ld KiB\n", round + 1, curl_seconds,
                task_seconds, growth_kib);
    best_curl = std::min(best_curl, curl_seconds);
    best_task = std::min(best_task, task_seconds);
    worst_growth_kib = std::max(worst_growth_kib, growth_kib);
  }

  const double mib_f = static_cast<double>(mib);
  const double ratio = best_curl / best_task;
  std::printf("size %zu MiB: curl %.0f MiB/s, task %.0f MiB/s, throughput ratio %.2f (target >= 0.90)\n", mib,
              mib_f / best_curl, mib_f / best_task, ratio);
  std::printf("peak memory growth %.1f MiB (target < 32 MiB)\n", worst_growth_kib / 1024.0);

  server.stop();
  serving.join();
  return ratio >= 0.9 && worst_growth_kib < 32 * 1024 ? 0 : 1;
}
