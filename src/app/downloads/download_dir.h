// The folder that downloads go to.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace tovi::shell {
class App;
}

namespace tovi::app {

// Where the user's folders are; an empty answer means the lookup failed.
struct UserFolderLookup {
  std::function<std::optional<std::filesystem::path>()> downloads;
  std::function<std::optional<std::filesystem::path>()> home;
};

// The download folder for the configured `download_dir` text, created with its missing parents:
// empty means the user's Downloads folder, "~" and "~/rel" are under the home folder, anything else
// must be an absolute path. Nothing is created before the setting has passed its checks.
Result<std::filesystem::path> resolve_download_dir(std::string_view configured, const UserFolderLookup& folders);

// The same for the `download_dir` of the configuration held in the application's managed
// MultiWindowState, with the user's folders as the shell finds them.
Result<std::filesystem::path> resolve_download_dir(const shell::App& app);

}  // namespace tovi::app
