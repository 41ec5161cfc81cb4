// The invoke bridge's rules, apart from any engine: refuse what the permission tables do not grant,
// send plugin-prefixed keys to the plugins and the rest to the application's command handler, and
// answer "not found" for what nobody takes. The backend supplies where the call came from, as the
// engine reports it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "shell/handlers.h"
#include "shell/invoke.h"
#include "shell/plugin.h"

namespace tovi::shell {

class App;

// Where a call came from, as the engine reports it (never as the page describes itself).
struct CallSource {
  std::string label;
  std::string page_url;
  bool main_frame = false;
};

// Lets a call through or refuses it with a text ("Command … not allowed by ACL").
using Authorize = std::function<Status<std::string>(std::string_view command, const CallSource& source)>;
using FindPlugin = std::function<std::shared_ptr<Plugin>(std::string_view name)>;

class InvokeRouter {
 public:
  InvokeRouter(Authorize authorize, FindPlugin find_plugin, CommandHandler handler)
      : authorize_(std::move(authorize)), find_plugin_(std::move(find_plugin)), handler_(std::move(handler)) {}

  // Answers every call exactly once, now or (for commands that run as tasks) later.
  void route(App& app, InvokeCall call, const CallSource& source) const;

 private:
  Authorize authorize_;
  FindPlugin find_plugin_;
  CommandHandler handler_;
};

}  // namespace tovi::shell
