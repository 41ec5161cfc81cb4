// The records that pages pass as the `params` argument, read from the argument's JSON value:
// an object (any key order, unknown keys skipped, a key given twice keeps its last value) or an
// array of all fields in order. Errors are the reasons of the bridge's "invalid args" text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/notification/notification_commands.h"
#include "base/result.h"

namespace tovi::app {

// The `params` argument of `download_file`.
struct DownloadFileParams {
  std::string url;
  std::string filename;
  std::optional<std::string> language;
  std::optional<std::string> user_agent;
  std::optional<std::string> page_url;
};

Result<NotificationParams> read_notification_params(std::string_view json);
Result<DownloadFileParams> read_download_file_params(std::string_view json);

}  // namespace tovi::app
