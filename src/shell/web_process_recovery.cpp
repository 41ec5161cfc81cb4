/*
 * Picks each web-process end's step from the time and step of the previous end.
 */
#include "shell/web_process_recovery.h"

namespace tovi::shell {

WebProcessEndStep WebProcessRecovery::on_end(Clock::time_point now) {
  // The first end ever has no last_at_, so it counts as long after and reloads.
  const bool at_once = last_at_ && now - *last_at_ < kAtOnce;
  WebProcessEndStep step = WebProcessEndStep::reload;
  if (at_once) {
    step = last_step_ == WebProcessEndStep::reload ? WebProcessEndStep::show_error_page : WebProcessEndStep::leave;
  }
  last_at_ = now;
  last_step_ = step;
  return step;
}

}  // namespace tovi::shell
