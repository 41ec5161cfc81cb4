// Compact JSON output appended to a std::string: no whitespace, commas placed by the writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovi::json {

// Appends `text` as a JSON string: quotation mark, reverse solidus and control characters escaped
// (\b \t \n \f \r, else \u00xx with lower-case digits); well-formed UTF-8 is copied unchanged and
// each broken sequence becomes U+FFFD, so that bytes from the file system still give valid JSON.
void append_string(std::string& out, std::string_view text);
// Appends the shortest text that reads back as `value`: fixed notation for magnitudes from 1e-5 up to
// (not including) 1e16, a whole number keeping ".0" (1000.0, 0.0); exponent notation otherwise
// (1e+16, 1.5e-7); null when the value is not finite.
void append_double(std::string& out, double value);
std::string format_double(double value);

class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  Writer& begin_object();
  Writer& end_object();
  Writer& begin_array();
  Writer& end_array();
  // Inside an object: the member's key; the next call writes its value.
  Writer& key(std::string_view name);

  Writer& string(std::string_view text);
  Writer& boolean(bool value);
  Writer& null();
  Writer& integer(std::int64_t value);
  Writer& unsigned_integer(std::uint64_t value);
  Writer& number(double value);
  // A value that is already JSON text, copied as it is.
  Writer& raw(std::string_view json);

  std::string& output() { return out_; }

 private:
  void before_value();

  std::string& out_;
  // Per open container: whether a value has been written (so the next needs a comma).
  std::vector<bool> has_value_;
  bool after_key_ = false;
};

}  // namespace tovi::json
