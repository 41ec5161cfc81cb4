// libFuzzer target: any bytes given to the configuration and shell-settings readers must end in a record
// or an error, never a crash; a record that reads must survive a write and a second read unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/config/tovi_config.h"
#include "json/reader.h"
#include "json/writer.h"
#include "shell/settings/shell_config.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void fuzz_records(std::string_view text) {
  auto config = tovi::app::parse_tovi_config(text);
  if (config.ok()) {
    check(tovi::app::clone_tovi_config(*config) == *config);
    for (const auto& window : config->windows) {
      const std::string written = tovi::app::write_window_config(window);
      auto reread = tovi::json::read_document(written, tovi::app::read_window_config);
      check(reread.ok() && *reread == window);
    }
  }
  (void)tovi::json::read_document(text, tovi::app::read_window_config);
  (void)tovi::shell::parse_shell_config(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_records(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
