// One run of the real executable: spawned in a process group of its own (the engine's helper
// processes join it), its standard output and error captured in files, and the whole group killed
// when the object goes, whatever the test did.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tovi::e2e {

class AppProcess {
 public:
  // Starts `executable` with `arguments` and exactly the environment `env` ("NAME=value" entries).
  AppProcess(const std::filesystem::path& executable, const std::vector<std::string>& env,
             const std::filesystem::path& log_stem, const std::vector<std::string>& arguments = {});
  ~AppProcess();
  AppProcess(const AppProcess&) = delete;
  AppProcess& operator=(const AppProcess&) = delete;

  pid_t pid() const { return pid_; }
  // The exit code once the process has ended within `timeout` (128 + the signal number when a
  // signal ended it); nothing while it still runs.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout);
  bool running();
  std::string stderr_text() const;
  const std::filesystem::path& stderr_path() const { return stderr_path_; }
  const std::filesystem::path& stdout_path() const { return stdout_path_; }

 private:
  void reap(int status);

  pid_t pid_ = -1;
  std::optional<int> exit_code_;
  std::filesystem::path stdout_path_;
  std::filesystem::path stderr_path_;
};

}  // namespace tovi::e2e
