// The two documents built into the executable, read into their records at start.
#pragma once

#include <string>
#include <string_view>

#include "app/config/tovi_config.h"
#include "base/result.h"
#include "shell/settings/shell_config.h"

namespace tovi::startup {

struct EmbeddedDocuments {
  app::ToviConfig tovi_config;
  shell::ShellConfig shell_config;
};

// Reads the application configuration, then the shell settings. The error is the fatal start-up
// message: "Failed to parse tovi config: ...", "Failed to parse shell config: ..." or
// "tovi.json must define at least one window configuration".
Result<EmbeddedDocuments> read_documents(std::string_view tovi_json, std::string_view shell_settings_json);
// The same for the documents built into this executable.
Result<EmbeddedDocuments> read_embedded_documents();

}  // namespace tovi::startup
