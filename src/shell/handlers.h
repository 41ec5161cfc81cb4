// The application-wide handlers registered on the builder.
#pragma once

#include <functional>

#include "base/result.h"
#include "shell/events.h"
#include "shell/invoke.h"
#include "shell/window.h"

namespace tovi::shell {

class App;

// Called once on the main thread when the loop is ready, before the Ready run event; an error
// ends the start-up.
using SetupHook = std::function<Status<>(App& app)>;
// Every page load of every web view, on the main thread.
using PageLoadHook = std::function<void(App& app, const WindowHandle& window, const PageLoadEvent& event)>;
// The application's own commands (keys without the "plugin:" prefix), on the main thread. Return
// false for an unknown command without answering; the bridge then answers "not found".
using CommandHandler = std::function<bool(App& app, InvokeCall& call)>;
// Every event of every window, on the main thread.
using WindowEventHandler = std::function<void(App& app, const WindowHandle& window, WindowEvent& event)>;
// Every application event, on the main thread; Exit comes before the shell's clean-up.
using RunEventHandler = std::function<void(App& app, const RunEvent& event)>;

}  // namespace tovi::shell
