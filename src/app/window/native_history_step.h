// Stepping a web view back or forward in its history.
#pragma once

#include "shell/web_view.h"

namespace tovi::app {

// back: one step back; otherwise one step forward. Nothing is reported, also at either end.
void native_history_step(shell::WebView& webview, bool back);

}  // namespace tovi::app
