// A later launch's end of the single-instance socket: it hands the launch to the running instance
// and counts it as handed over only once the instance has confirmed taking it.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "base/result.h"
#include "shell/desktop/second_launch_message.h"

namespace tovi::shell::desktop {

// Sends `launch` to the instance listening at `socket_path` and waits for its confirmation, all
// within `timeout` (the running instance may hold the lock and not listen yet). The error says why
// the launch was not taken: too large to send, nobody listening, or refused without a confirmation.
// A launch with an activation token that is refused is sent once more without it, as an earlier
// version of the running instance understands it.
Status<> hand_over_launch(const std::filesystem::path& socket_path, const SecondLaunch& launch,
                          std::chrono::milliseconds timeout);

// The activation token the desktop started this process with: DESKTOP_STARTUP_ID (X11), else
// XDG_ACTIVATION_TOKEN (Wayland); empty when neither is set. GTK takes both out of the environment
// when it starts, so read it before.
std::string activation_token_from_environment();

}  // namespace tovi::shell::desktop
