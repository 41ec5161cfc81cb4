/*
 * Runs WebProcessRecovery through timed sequences of ends and compares the steps it returns, one
 * named case per sequence.
 */
#include "shell/web_process_recovery.h"

#include <gtest/gtest.h>

#include <vector>

namespace tovi::shell {
namespace {

using namespace std::chrono_literals;
using Step = WebProcessEndStep;

struct Case {
  const char* name;
  // Offsets from the first end; each is fed to on_end in order.
  std::vector<WebProcessRecovery::Clock::duration> ends;  // since the first end
  std::vector<Step> steps;
};

class WebProcessRecoveryTest : public ::testing::TestWithParam<Case> {};

TEST_P(WebProcessRecoveryTest, StepsForASequenceOfEnds) {
  WebProcessRecovery recovery;
  // The start is an arbitrary point one hour after the clock's zero.
  const auto start = WebProcessRecovery::Clock::time_point{} + 1h;
  std::vector<Step> steps;
  for (const auto since : GetParam().ends) steps.push_back(recovery.on_end(start + since));
  EXPECT_EQ(steps, GetParam().steps);
}

// The window is measured from the last end, not the first: in
// "AnEndLongAfterTheErrorPageStartsOver" 20s is 19s after the error page at 1s, so it reloads
// again; in "JustUnderTheLimitIsAtOnce" 10s - 1ms is under kAtOnce, and the comparison is strict,
// so exactly 10s would reload.
INSTANTIATE_TEST_SUITE_P(
    Ends, WebProcessRecoveryTest,
    ::testing::Values(
        Case{"OnceReloads", {0s}, {Step::reload}},
        Case{"AgainAtOnceShowsTheErrorPage", {0s, 2s}, {Step::reload, Step::show_error_page}},
        Case{"TheErrorPageEndingAtOnceIsLeft", {0s, 1s, 2s, 3s}, {Step::reload, Step::show_error_page, Step::leave, Step::leave}},
        Case{"AnEndLongAfterTheReloadReloadsAgain", {0s, 11s}, {Step::reload, Step::reload}},
        Case{"AnEndLongAfterTheErrorPageStartsOver", {0s, 1s, 20s, 21s}, {Step::reload, Step::show_error_page, Step::reload, Step::show_error_page}},
        Case{"JustUnderTheLimitIsAtOnce", {0s, 10s - 1ms}, {Step::reload, Step::show_error_page}}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace tovi::shell
