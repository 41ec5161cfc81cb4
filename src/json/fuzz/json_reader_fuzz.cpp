// libFuzzer target: any bytes given to the reader must end in a value or an error, never a crash; what
// reads successfully must survive a write and a second read unchanged.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "json/reader.h"
#include "json/writer.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void fuzz_generic(std::string_view text) {
  tovi::json::Reader reader(text);
  auto raw = reader.raw_value();
  // Skipping checks only the grammar: it takes whatever the strict read takes, and ends where it does.
  tovi::json::Reader skipping(text);
  const bool skipped = skipping.skip_value().ok();
  if (raw.ok()) {
    check(skipped && skipping.offset() == reader.offset());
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  fuzz_generic(text);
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
