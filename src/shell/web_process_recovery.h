// What a window does when the engine ends its page's web process: like a browser, load the page
// once more; when that ends again at once, show a short error page; when even the error page's
// process ends at once, leave the window as it is, so that an engine that cannot start a web
// process at all is not restarted in an endless loop. The next end long after the last step
// starts over with a reload.
#pragma once

#include <chrono>
#include <optional>

namespace tovi::shell {

enum class WebProcessEndStep { reload, show_error_page, leave };

class WebProcessRecovery {
 public:
  using Clock = std::chrono::steady_clock;
  // Within this time of the last step an end counts as "again at once".
  static constexpr Clock::duration kAtOnce = std::chrono::seconds(10);

  // The step for an end of the web process at `now`.
  WebProcessEndStep on_end(Clock::time_point now);

 private:
  std::optional<Clock::time_point> last_at_;
  WebProcessEndStep last_step_ = WebProcessEndStep::reload;
};

}  // namespace tovi::shell
