/*
 * Drives the tray and shortcut handlers against a fake app that holds two hidden windows, "tovi"
 * and "tovi-1", with a window-state recorder registered as a plugin. The menu and icon tests check
 * which events set the visibility flag and change the windows. The shortcut tests use a hand-moved
 * clock to trace the 300 ms debounce. Setup counts as the first accepted trigger, and a rejected
 * trigger leaves the last accepted time where it was.
 */
#include "app/tray/tray_handlers.h"

#include <gtest/gtest.h>

#include "fake_shell.h"

namespace tovi::app {
namespace {

using shell::fake::FakeApp;
using shell::fake::RecordingWindowState;
using namespace std::chrono_literals;

class TrayHandlersTest : public ::testing::Test {
 protected:
  TrayHandlersTest() : app(make_builder()) {
    for (const char* label : {"tovi", "tovi-1"}) {
      shell::WindowOptions options;
      options.label = label;
      options.visible = false;
      (void)app.build_window(std::move(options));
    }
  }
  shell::AppBuilder make_builder() {
    shell::AppBuilder builder;
    builder.plugin(window_state);
    return builder;
  }
  bool shown(const char* label) { return app.fake_window(label)->visible; }

  // This member must stay declared above `app`, because members are built in declaration order and
  // the constructor's `make_builder()` reads it.
  std::shared_ptr<RecordingWindowState> window_state = std::make_shared<RecordingWindowState>();
  FakeApp app;
  VisibilityHandledFlag handled = std::make_shared<std::atomic<bool>>(false);
};

TEST_F(TrayHandlersTest, HideAndShowActOnAllWindowsAndDecideVisibility) {
  handle_tray_menu_event(app, {"show_app"}, handled);
  EXPECT_TRUE(handled->load());
  EXPECT_TRUE(shown("tovi"));
  EXPECT_TRUE(shown("tovi-1"));
  // Showing also focuses the main window.
  EXPECT_TRUE(app.fake_window("tovi")->focused);

  // The flag is cleared so that hiding's own store is what the next check sees.
  handled->store(false);
  handle_tray_menu_event(app, {"hide_app"}, handled);
  EXPECT_TRUE(handled->load());
  EXPECT_FALSE(shown("tovi"));
  EXPECT_FALSE(shown("tovi-1"));
}

TEST_F(TrayHandlersTest, QuitExitsWithZero) {
  handle_tray_menu_event(app, {"quit"}, handled);
  EXPECT_EQ(app.exit_code, 0);
}

TEST_F(TrayHandlersTest, UnknownMenuItemsChangeNothing) {
  // Matching is exact and case-sensitive, so a changed case, a shortened name or a trailing space
  // is ignored.
  for (const char* id : {"", "Quit", "show", "tray_new_window "}) handle_tray_menu_event(app, {id}, handled);
  EXPECT_FALSE(handled->load());
  EXPECT_FALSE(app.exit_code.has_value());
  // An empty log means no operation reached the main window, and the window count shows that no
  // new window was opened.
  EXPECT_TRUE(app.fake_window("tovi")->log.empty());
  EXPECT_EQ(app.windows().size(), 2u);
}

TEST_F(TrayHandlersTest, OnlyAReleasedLeftClickTogglesAndEachOneDoes) {
  using Kind = shell::TrayIconEvent::Kind;
  using shell::MouseButton;
  using shell::MouseButtonState;
  const shell::TrayIconEvent ignored[] = {
      {Kind::Click, MouseButton::Left, MouseButtonState::Pressed},
      {Kind::Click, MouseButton::Right, MouseButtonState::Released},
      {Kind::Click, MouseButton::Middle, MouseButtonState::Released},
      {Kind::DoubleClick, MouseButton::Left, MouseButtonState::Released},
      {Kind::Enter, MouseButton::Left, MouseButtonState::Released},
      {Kind::Move, MouseButton::Left, MouseButtonState::Released},
      {Kind::Leave, MouseButton::Left, MouseButtonState::Released},
  };
  for (const auto& event : ignored) handle_tray_icon_event(app, event, handled);
  EXPECT_FALSE(handled->load());
  EXPECT_FALSE(shown("tovi"));

  const shell::TrayIconEvent click{Kind::Click, MouseButton::Left, MouseButtonState::Released};
  handle_tray_icon_event(app, click, handled);
  EXPECT_TRUE(handled->load());
  EXPECT_TRUE(shown("tovi"));
  // A second identical click hides the windows again, because each accepted click toggles.
  handle_tray_icon_event(app, click, handled);
  EXPECT_FALSE(shown("tovi"));
}

// A clock the test moves by hand.
struct ManualClock {
  // The clock starts at 1000 s after the epoch, which leaves room for the 10 s step back in a
  // later test.
  std::chrono::steady_clock::time_point now{std::chrono::seconds(1000)};
  ActivationShortcutState::Clock function() {
    // The returned function refers to this clock, so the clock must outlive the state that holds
    // the function.
    return [this] { return now; };
  }
};

class ActivationShortcutTest : public TrayHandlersTest {
 protected:
  void trigger(const shell::Shortcut& shortcut) { handle_activation_shortcut(app, shortcut, state, handled, configured); }

  ManualClock clock;
  // The clock is declared before `state`, so it exists when the state's constructor reads it as
  // the first accepted time of 1000 s.
  ActivationShortcutState state{clock.function()};
  shell::Shortcut configured = shell::Shortcut::make(shell::shortcut_modifier::kControl, "KeyK");
};

TEST_F(ActivationShortcutTest, DebouncesTriggersCloserThan300Milliseconds) {
  // This is 1000.3 s, exactly 300 ms after setup, so the trigger passes the strict comparison and
  // shows the windows.
  clock.now += 300ms;  // exactly 300 ms after the hook ran: accepted
  trigger(configured);
  EXPECT_TRUE(shown("tovi"));
  EXPECT_TRUE(handled->load());

  // At 1000.5 s the gap is 200 ms, so the trigger is rejected and the last accepted time stays at
  // 1000.3 s.
  clock.now += 200ms;  // ignored, and does not move the last accepted time
  trigger(configured);
  EXPECT_TRUE(shown("tovi"));

  // At 1000.65 s the gap is 350 ms, so the trigger is accepted and hides the windows again.
  clock.now += 150ms;  // 350 ms after the accepted one
  trigger(configured);
  EXPECT_FALSE(shown("tovi"));
}

TEST_F(ActivationShortcutTest, TriggerRightAfterSetupIsIgnored) {
  clock.now += 299ms;
  trigger(configured);
  EXPECT_FALSE(shown("tovi"));
  EXPECT_FALSE(handled->load());
}

TEST_F(ActivationShortcutTest, AClockReadingEarlierThanTheLastTriggerCountsAsNoTimeElapsed) {
  // At 990 s the elapsed time counts as zero, so the trigger is rejected.
  clock.now -= 10s;
  trigger(configured);
  EXPECT_FALSE(shown("tovi"));
}

TEST_F(ActivationShortcutTest, AnotherShortcutMovesTheDebounceButTogglesNothing) {
  clock.now += 1s;
  // At 1001 s this trigger is accepted, which moves the debounce to 1001 s, but it toggles nothing
  // because it is not the configured shortcut.
  trigger(shell::Shortcut::make(shell::shortcut_modifier::kControl, "KeyL"));
  EXPECT_FALSE(shown("tovi"));
  EXPECT_FALSE(handled->load());
  clock.now += 100ms;
  // At 1001.1 s only 100 ms have passed since the other shortcut, so the configured shortcut is
  // ignored.
  trigger(configured);  // within 300 ms of the other shortcut's accepted trigger
  EXPECT_FALSE(shown("tovi"));
}

}  // namespace
}  // namespace tovi::app
