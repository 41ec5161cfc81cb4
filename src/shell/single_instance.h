// The single-instance plugin: a later launch of the program hands its command-line arguments,
// working directory and activation token to the running instance and ends with status 0 without
// opening a window, once the running instance has confirmed taking them (else with 1).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/plugin.h"

namespace tovi::shell {

class App;

// Called on the running instance's main thread for each later launch. `activation_token` is the
// launch's startup-notification id or activation token, empty when it had none: answer it with
// App::answer_launch.
using SecondInstanceHandler = std::function<void(App& app, const std::vector<std::string>& args,
                                                 const std::string& cwd, const std::string& activation_token)>;

class SingleInstancePlugin : public Plugin {
 public:
  static constexpr std::string_view kName = "single-instance";
  std::string_view name() const override { return kName; }
};

}  // namespace tovi::shell
