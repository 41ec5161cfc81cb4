/*
 * Turns the two JSON documents into their records. The application configuration is parsed first,
 * then the shell settings, and the window list is checked only once both have parsed, so each
 * failure gives exactly one start-up message. read_embedded_documents feeds it the texts built
 * into the executable.
 */
#include "startup/embedded_documents.h"

#include <cctype>

#include "resources/embedded.h"

namespace tovi::startup {

Result<EmbeddedDocuments> read_documents(std::string_view tovi_json, std::string_view shell_settings_json) {
  auto tovi_config = app::parse_tovi_config(tovi_json);
  if (!tovi_config.ok()) return unexpected("Failed to parse tovi config: " + tovi_config.error().text());

  auto shell_config = shell::parse_shell_config(shell_settings_json);
  if (!shell_config.ok()) {
    std::string shell_name(shell::kShellName);
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    for (char& c : shell_name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return unexpected("Failed to parse " + shell_name + " config: " + shell_config.error().text());
  }

  if (tovi_config->windows.empty()) {
    return unexpected(std::string("tovi.json must define at least one window configuration"));
  }
  return EmbeddedDocuments{std::move(tovi_config).value(), std::move(shell_config).value()};
}

Result<EmbeddedDocuments> read_embedded_documents() {
  return read_documents(resources::tovi_json(), resources::shell_settings_json());
}

}  // namespace tovi::startup
