// A later launch's hand-over against a running instance played by the test: it counts only when
// confirmed, and a token that an earlier version refuses is left out on a second try.
#include "shell/desktop/second_launch_sender.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "util/temp_dir_for_tests.h"

namespace tovi::shell::desktop {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Listens at a path and answers each message as `confirms` says: with the confirmation byte, or by
// closing the connection unanswered, as a refusing instance does.
class RunningInstance {
 public:
  using Policy = std::function<bool(const SecondLaunch&)>;

  // The socket is bound and listening before the constructor returns, so a hand-over started right
  // after finds it on its first connect.
  RunningInstance(const fs::path& path, Policy confirms) : confirms_(std::move(confirms)) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(fd_, 8), 0);
    thread_ = std::thread([this] { serve(); });
  }
  ~RunningInstance() {
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }

  std::vector<SecondLaunch> received() {
    std::lock_guard lock(mutex_);
    return received_;
  }

 private:
  void serve() {
    for (;;) {
      // One connection at a time: each is read, answered and closed before the next accept.
      const int connection = ::accept(fd_, nullptr, nullptr);
      if (connection < 0) return;
      std::string message;
      char chunk[4096];
      ssize_t n = 0;
      // Reads until the four-byte prefix and the body it announces have arrived, or the sender
      // closes; the size check comes first so read_length_prefix never sees fewer than four bytes.
      while ((message.size() < 4 ||
              message.size() < 4 + read_length_prefix(reinterpret_cast<const unsigned char*>(message.data()))) &&
             (n = ::read(connection, chunk, sizeof chunk)) > 0) {
        message.append(chunk, static_cast<std::size_t>(n));
      }
      // Skips the prefix when present; a message shorter than four bytes decodes as an empty body,
      // which fails as malformed.
      auto launch = decode_second_launch(std::string_view(message).substr(std::min<std::size_t>(4, message.size())));
      if (launch.ok()) {
        {
          std::lock_guard lock(mutex_);
          // Every decodable message is recorded, confirmed or not, so the expected lists show both
          // tries of a retried hand-over.
          received_.push_back(*launch);
        }
        // Not confirming just closes the connection, which the sender reads as EOF and reports as
        // refused.
        if (confirms_(*launch)) (void)::send(connection, "\1", 1, MSG_NOSIGNAL);
      }
      ::close(connection);
    }
  }

  Policy confirms_;
  int fd_ = -1;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<SecondLaunch> received_;
};

// One argument, a folder and a token, so the retry without the token can be told apart from the
// first try.
const SecondLaunch kLaunch{{"/usr/bin/tovi-melowyn"}, "/home/u", "launcher-1_TIME7"};

SecondLaunch without_token(SecondLaunch launch) {
  launch.activation_token.clear();
  return launch;
}

// confirms plays the running instance's choice, taken is the expected outcome of hand_over_launch,
// and received lists the messages the instance decoded, in order.
struct HandOverCase {
  const char* name;
  RunningInstance::Policy confirms;
  SecondLaunch launch;
  bool taken;
  std::vector<SecondLaunch> received;
};

class HandOver : public testing::TestWithParam<HandOverCase> {};

TEST_P(HandOver, CountsOnlyWhatTheRunningInstanceConfirmed) {
  util::TempDirForTests folder;
  const fs::path path = folder.path() / "instance.sock";
  RunningInstance running(path, GetParam().confirms);
  const auto sent = hand_over_launch(path, GetParam().launch, 3000ms);
  EXPECT_EQ(sent.ok(), GetParam().taken);
  // A refused hand-over must report the missing confirmation, not a connection error.
  if (!GetParam().taken && !sent.ok()) {
    EXPECT_EQ(sent.error(), "the running instance did not confirm it");
  }
  EXPECT_EQ(running.received(), GetParam().received);
}

// EarlierVersion refuses the token and confirms the retry, so two messages arrive and the
// hand-over counts; RefusesWithAToken refuses both tries; RefusesWithoutAToken has no token, so
// there is no second try.
INSTANTIATE_TEST_SUITE_P(
    RunningInstances, HandOver,
    testing::Values(
        HandOverCase{"Confirms", [](const SecondLaunch&) { return true; }, kLaunch, true, {kLaunch}},
        // An earlier version refuses a message with a token as malformed.
        HandOverCase{"EarlierVersion", [](const SecondLaunch& launch) { return launch.activation_token.empty(); },
                     kLaunch, true, {kLaunch, without_token(kLaunch)}},
        HandOverCase{"RefusesWithAToken", [](const SecondLaunch&) { return false; }, kLaunch, false,
                     {kLaunch, without_token(kLaunch)}},
        HandOverCase{"RefusesWithoutAToken", [](const SecondLaunch&) { return false; }, without_token(kLaunch), false,
                     {without_token(kLaunch)}}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(HandOverFailure, NamesTheSocketWhenNobodyListensAndSendsNothingTooLarge) {
  util::TempDirForTests folder;
  const fs::path path = folder.path() / "instance.sock";
  // Nothing is bound at the path yet, so every connect fails until the 200 ms deadline, and the
  // error must begin with the socket path.
  const auto unreached = hand_over_launch(path, kLaunch, 200ms);
  ASSERT_FALSE(unreached.ok());
  EXPECT_TRUE(unreached.error().starts_with(path.string() + ": ")) << unreached.error();

  RunningInstance running(path, [](const SecondLaunch&) { return true; });
  // One argument of kMaxSecondLaunchBody bytes already exceeds the limit once the count and length
  // fields are added, so encoding fails before any connection and the instance records nothing.
  const auto too_long = hand_over_launch(path, {{std::string(kMaxSecondLaunchBody, 'a')}, "/"}, 3000ms);
  ASSERT_FALSE(too_long.ok());
  EXPECT_EQ(too_long.error(), "the arguments are too long");
  EXPECT_TRUE(running.received().empty());
}

}  // namespace
}  // namespace tovi::shell::desktop
