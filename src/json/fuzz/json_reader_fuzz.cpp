// libFuzzer target: any bytes given to the reader and the record readers must end in a value or an
// error, never a crash; what reads successfully must survive a write and a second read unchanged.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

void fuzz_generic(std::string_view text) {
  tovi::json::Reader reader(text);
  auto raw = reader.raw_value();
  if (raw.ok()) {
    (void)reader.finish();
    // The captured text is one value on its own.
    tovi::json::Reader again(*raw);
    check(again.skip_value().ok() && again.finish().ok());
  }
  tovi::json::Reader scalars(text);
  switch (scalars.peek_kind()) {
    case tovi::json::ValueKind::String: {
      auto value = scalars.read_string();
      if (value.ok()) {
        std::string written;
        tovi::json::append_string(written, *value);
        tovi::json::Reader back(written);
        auto reread = back.read_string();
        check(reread.ok() && *reread == *value);
      }
      break;
    }
    case tovi::json::ValueKind::Number: {
      tovi::json::Reader a(text), b(text), c(text);
      (void)a.read_u32();
      (void)b.read_i64();
      (void)c.read_u64();
      auto value = scalars.read_f64();
      if (value.ok()) {
        const std::string written = tovi::json::format_double(*value);
        tovi::json::Reader back(written);
        auto reread = back.read_f64();
        check(reread.ok() && *reread == *value);
      }
      break;
    }
    default: (void)scalars.read_bool(); break;
  }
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
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  fuzz_generic(text);
  fuzz_records(text);
  if (size >= sizeof(double)) {
    double value;
    std::memcpy(&value, data, sizeof value);
    if (std::isfinite(value)) {
      const std::string written = tovi::json::format_double(value);
      tovi::json::Reader back(written);
      auto reread = back.read_f64();
      check(reread.ok() && *reread == value);
    }
  }
  return 0;
}
