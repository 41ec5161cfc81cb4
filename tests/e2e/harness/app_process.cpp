/*
 * Spawns the executable in a new process group, with stdin from /dev/null and stdout and stderr
 * written to log files. running() reaps the child once and caches its exit code; wait_exit polls
 * it, and the destructor checks it before signalling the group.
 */
#include "app_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "wait.h"

namespace tovi::e2e {
namespace {

// The pointers point into `texts`, which must stay alive and unchanged until posix_spawn has
// copied them.
std::vector<char*> as_argv(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

AppProcess::AppProcess(const std::filesystem::path& executable, const std::vector<std::string>& env,
                       const std::filesystem::path& log_stem, const std::vector<std::string>& arguments)
    : stdout_path_(log_stem.string() + ".stdout.log"), stderr_path_(log_stem.string() + ".stderr.log") {
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, stdout_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, 2, stderr_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Group id 0 makes the child's pid its group id, so -pid_ reaches it and every helper that stays
  // in its group.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);

  std::vector<std::string> args = {executable.string()};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<std::string> environment = env;
  auto argv = as_argv(args);
  auto envp = as_argv(environment);
  const int error = posix_spawn(&pid_, executable.c_str(), &files, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) {
    pid_ = -1;
    throw std::runtime_error("cannot start " + executable.string() + ": " + std::strerror(error));
  }
}

// Signals go to the whole group: SIGTERM, up to 3 seconds to end, then SIGKILL and a blocking
// reap; the last SIGKILL also ends helpers left after the main process exited.
AppProcess::~AppProcess() {
  if (pid_ <= 0) return;
  // The group holds the application and the engine's processes; ask first, then insist.
  if (!exit_code_) {
    ::kill(-pid_, SIGTERM);
    if (!wait_exit(3s)) {
      ::kill(-pid_, SIGKILL);
      int status = 0;
      if (::waitpid(pid_, &status, 0) == pid_) reap(status);
    }
  }
  ::kill(-pid_, SIGKILL);
}

// Killed by SIGKILL (9) gives 137; exit status 1 gives 1.
void AppProcess::reap(int status) {
  if (WIFEXITED(status)) exit_code_ = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) exit_code_ = 128 + WTERMSIG(status);
}

// Once reaped, the pid is not waited on again; waitpid returns 0 while the child runs, and an
// error counts as not running.
bool AppProcess::running() {
  if (exit_code_) return false;
  int status = 0;
  const pid_t done = ::waitpid(pid_, &status, WNOHANG);
  if (done == pid_) {
    reap(status);
    return false;
  }
  return done == 0;
}

std::optional<int> AppProcess::wait_exit(std::chrono::milliseconds timeout) {
  eventually([this] { return !running(); }, timeout, 20ms);
  return exit_code_;
}

std::string AppProcess::stderr_text() const {
  std::ifstream in(stderr_path_);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace tovi::e2e
