// The application's command handler behind the invoke bridge: the ten native commands that the
// page scripts call.
#pragma once

#include "shell/app.h"
#include "shell/invoke.h"

namespace tovi::app {

// Takes the call over when its name is one of the ten (compared byte for byte) and answers it
// exactly once: at once, or when its task ends for `download_file` and `update_theme_mode`.
// Returns false, leaving the call unanswered, for any other name.
bool dispatch_command(shell::App& app, shell::InvokeCall& call);

}  // namespace tovi::app
