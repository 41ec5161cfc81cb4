// A later launch that the running instance does not take says so and ends with 1: it never looks
// like a launch that was handed over while nothing happens.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "app_test.h"

namespace tovi::e2e {
namespace {

using HandOverTest = AppTest;

TEST_F(HandOverTest, ArgumentsOverTheSizeLimitAreRefused) {
  auto& first = launch();
  ASSERT_TRUE(wait_until_shown(first, kMainTitle, kStartTimeout));
  // Ten arguments of 110,000 bytes: over the 1 MiB a running instance reads.
  auto& second = launch(Build::Standard, std::vector<std::string>(10, std::string(110'000, 'a')));
  EXPECT_EQ(second.wait_exit(kStepTimeout), 1);
  EXPECT_NE(second.stderr_text().find("[Tovi] Could not reach the running instance: the arguments are too long"),
            std::string::npos)
      << second.stderr_text();
  EXPECT_TRUE(first.running());
}

// A running instance (played by the test: it holds the lock and listens) that reads the launch and
// closes the connection without confirming it, as an instance does with a message it refuses.
TEST_F(HandOverTest, ALaunchTheRunningInstanceDoesNotConfirmEndsWithOne) {
  const auto folder = home() / "runtime" / "com.melowyn.desktop";
  std::filesystem::create_directory(folder);
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
  const int lock = ::open((folder / "instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
  const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, (folder / "instance.sock").c_str());
  ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listening, 4), 0);
  std::atomic<std::size_t> received = 0;
  std::thread refusing([&] {
    const int connection = ::accept(listening, nullptr, nullptr);
    if (connection < 0) return;
    // Reads what comes until the sender stops, waiting for an answer, then closes unanswered.
    timeval quiet{0, 300'000};
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &quiet, sizeof quiet);
    char chunk[4096];
    for (ssize_t n = 0; (n = ::read(connection, chunk, sizeof chunk)) > 0;) received += static_cast<std::size_t>(n);
    ::close(connection);
  });

  auto& later = launch();
  EXPECT_EQ(later.wait_exit(kStepTimeout), 1);
  EXPECT_NE(later.stderr_text().find("[Tovi] Could not reach the running instance: "), std::string::npos)
      << later.stderr_text();
  ::shutdown(listening, SHUT_RDWR);
  refusing.join();
  EXPECT_GT(received.load(), 0u) << "the launch sent nothing";
  ::close(listening);
  ::close(lock);
}

}  // namespace
}  // namespace tovi::e2e
