/*
 * Drives InvokeRouter through a fake application that has one window labelled "tovi", an echo
 * plugin and a command handler that records every key it sees. The tests check routing by key,
 * refusal before any handler runs (foreign pages and subframes), answering once when a plugin
 * keeps a call, and refusal of calls from no window.
 */
#include "shell/invoke_router.h"

#include <gtest/gtest.h>

#include "fake_shell.h"

namespace tovi::shell {
namespace {

using fake::FakeApp;

// A plugin that answers "echo" with its arguments and keeps "later" to answer afterwards.
class EchoPlugin : public Plugin {
 public:
  std::string_view name() const override { return "echo"; }
  // Returning false for an unknown command leaves the call unanswered, so the router answers "not
  // found".
  bool on_invoke(App&, std::string_view command, InvokeCall& call) override {
    if (command == "echo") {
      call.responder.resolve(call.args);
      return true;
    }
    if (command == "later") {
      // The moved call keeps its Responder, whose copies share one answer state, so the test can
      // answer the call later.
      kept = std::move(call);
      return true;
    }
    return false;
  }
  InvokeCall kept;
};

// The handler records each command it is given and takes only "ping". Every other key it returns
// false for.
struct RouterFixture : ::testing::Test {
  void SetUp() override {
    AppBuilder builder;
    builder.plugin(echo).invoke_handler([this](App&, InvokeCall& call) {
      handled.push_back(call.command);
      if (call.command == "ping") {
        call.responder.resolve("\"pong\"");
        return true;
      }
      return false;
    });
    app = std::make_shared<FakeApp>(std::move(builder));
    WindowOptions options;
    options.label = "tovi";
    options.url = ExternalUrl{"https://app.example/"};
    ASSERT_TRUE(app->build_window(std::move(options)).ok());
  }
  std::shared_ptr<FakeApp> app;
  std::shared_ptr<EchoPlugin> echo = std::make_shared<EchoPlugin>();
  std::vector<std::string> handled;
};

TEST_F(RouterFixture, RoutesByKey) {
  struct Case {
    std::string command;
    bool ok;
    std::string payload;
  };
  // Keys are matched exactly: "Ping" reaches the handler but is not taken. A plugin name that no
  // plugin has gives "not found" without reaching the handler.
  const Case cases[] = {
      {"ping", true, "\"pong\""},
      {"plugin:echo|echo", true, R"({"a":1})"},
      {"Ping", false, "Command Ping not found"},
      {"plugin:echo|missing", false, "Command plugin:echo|missing not found"},
      {"plugin:nobody|echo", false, "Command plugin:nobody|echo not found"},
  };
  for (const auto& c : cases) {
    auto answer = app->invoke("tovi", c.command, R"({"a":1})");
    EXPECT_TRUE(answer.answered) << c.command;
    EXPECT_EQ(answer.ok, c.ok) << c.command;
    EXPECT_EQ(answer.payload, c.payload) << c.command;
  }
  // Plugin keys never reach the application's handler.
  EXPECT_EQ(handled, (std::vector<std::string>{"ping", "Ping"}));
}

TEST_F(RouterFixture, RefusesBeforeAnythingRuns) {
  std::vector<std::string> asked;
  app->authorize = [&](std::string_view command, const CallSource& source) -> Status<std::string> {
    asked.push_back(std::string(command) + " " + source.page_url);
    if (source.page_url.starts_with("https://app.example/")) return Ok{};
    return unexpected(not_allowed_error(command));
  };

  auto foreign = app->invoke("tovi", "ping", "{}", "https://evil.example/");
  EXPECT_FALSE(foreign.ok);
  EXPECT_EQ(foreign.payload, "Command ping not allowed by ACL");

  // A subframe is refused even where its top page is granted, without asking the tables.
  auto subframe = app->invoke("tovi", "plugin:echo|echo", "{}", std::nullopt, /*main_frame=*/false);
  EXPECT_FALSE(subframe.ok);
  EXPECT_EQ(subframe.payload, "Command plugin:echo|echo not allowed by ACL");

  EXPECT_TRUE(handled.empty());
  // Only the foreign call reached the tables. The subframe was refused before authorize was asked.
  EXPECT_EQ(asked, (std::vector<std::string>{"ping https://evil.example/"}));

  // The same command with no page address given passes the tables, so ping's refusal above came
  // from the address alone.
  EXPECT_TRUE(app->invoke("tovi", "ping").ok);
}

// The plugin keeps the call, so nothing has answered it yet. The first late answer is delivered,
// and the second is dropped by the shared state.
TEST_F(RouterFixture, AnswersOnceEvenWhenKeptForLater) {
  auto first = app->invoke("tovi", "plugin:echo|later");
  EXPECT_FALSE(first.answered);
  echo->kept.responder.reject("late failure");
  echo->kept.responder.resolve("null");  // dropped: the page got its answer
  ASSERT_EQ(app->answers.size(), 1u);
  EXPECT_TRUE(app->answers[0]->answered);
  EXPECT_FALSE(app->answers[0]->ok);
  EXPECT_EQ(app->answers[0]->payload, "late failure");
}

TEST_F(RouterFixture, RefusesCallsWithoutAWindow) {
  // No window labelled "gone" was built, so the call is refused and the handler never runs.
  auto answer = app->invoke("gone", "ping");
  EXPECT_FALSE(answer.ok);
  EXPECT_TRUE(handled.empty());
}

}  // namespace
}  // namespace tovi::shell
