// The single-instance plugin: a later launch of the program hands its command-line arguments and
// working directory to the running instance and ends with status 0 without opening a window.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/plugin.h"

namespace tovi::shell {

class App;

// Called on the running instance's main thread for each later launch.
using SecondInstanceHandler =
    std::function<void(App& app, const std::vector<std::string>& args, const std::string& cwd)>;

class SingleInstancePlugin : public Plugin {
 public:
  static constexpr std::string_view kName = "single-instance";
  std::string_view name() const override { return kName; }
};

}  // namespace tovi::shell
