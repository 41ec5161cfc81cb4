// A pull reader over JSON text: callers ask for the value they expect next, so records are read
// straight from the text with no intermediate tree. Errors carry the reader's position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "json/error.h"

namespace tovi::json {

// The kind of the next value, told from its first character.
enum class ValueKind { String, Number, Bool, Null, Array, Object, Invalid, End };

class Reader {
 public:
  // Entering an object or array counts one level; reaching this many levels is refused.
  static constexpr std::size_t kMaxDepth = 128;

  explicit Reader(std::string_view text) : text_(text) {}

  // Next character after whitespace, not consumed; nullopt at the end of the text. After a key, the
  // first character of its value (the colon is taken); nullopt, or Invalid, when the colon is missing:
  // the read that follows says so.
  std::optional<char> peek();
  ValueKind peek_kind();
  std::string_view text() const { return text_; }
  std::size_t offset() const { return index_; }
  std::size_t depth() const { return depth_; }

  // Scalars. Each skips leading whitespace. A value of another JSON type is an "invalid type: <found>,
  // expected <what>" error; an integer outside the target range is an "invalid value" error.
  ReadResult<std::string> read_string();                          // expects "a string"
  ReadResult<std::optional<std::string>> read_optional_string();  // null gives nullopt
  ReadResult<bool> read_bool();                                   // expects "a boolean"
  ReadResult<double> read_f64();                                  // any number
  ReadResult<std::uint32_t> read_u32();                           // integers only
  ReadResult<std::int64_t> read_i64();
  ReadResult<std::uint64_t> read_u64();
  // Consumes a null literal when one comes next and says whether it did (for optional values).
  ReadResult<bool> read_null_if_present();

  // Objects: begin_object consumes "{" (any other value is a type error naming `expected`);
  // next_key gives each member's decoded key, then nullopt once it has consumed the closing "}". The
  // colon after a key is read with its value (by any read, skip_value or raw_value), so a caller can
  // refuse the key itself first, e.g. with duplicate_field.
  ReadStatus begin_object(std::string_view expected);
  ReadResult<std::optional<std::string>> next_key();

  // Arrays: begin_array consumes "["; next_element says whether an element follows (the reader is
  // then before it) or consumes the closing "]" and says false. After reading the elements it wants,
  // a caller that has not seen the end calls end_array: anything but "]" is "trailing characters"
  // (a comma before "]" is "trailing comma").
  ReadStatus begin_array(std::string_view expected);
  ReadResult<bool> next_element();
  ReadStatus end_array();

  // Skips the next value, whatever it is, checking only what finding its end needs: brackets,
  // commas, colons, string quotes and escapes, raw control characters and the form of numbers. Not
  // checked: nesting depth (open containers are counted on the heap, not by recursion), surrogate
  // pairing, UTF-8, number ranges. A comma before a closing bracket is "expected value" in an array
  // and "key must be a string" in an object.
  ReadStatus skip_value();
  // Reads the next value as strictly as reading it by type (nesting limit included) and returns its
  // text, without surrounding whitespace.
  ReadResult<std::string_view> raw_value();
  // Only whitespace may follow: anything else is "trailing characters".
  ReadStatus finish();

  // Errors for record readers. error() is placed at the last consumed character, peek_error() at the next.
  Error error(std::string message) const;
  Error peek_error(std::string message) const;
  // "invalid type: <the next value, described>, expected <expected>"; consumes a scalar to describe it.
  Error invalid_type(std::string_view expected);
  Error invalid_length(std::size_t length, std::string_view expected) const;  // "invalid length N, expected ..."
  Error missing_field(std::string_view key) const;                            // "missing field `key`"
  // "duplicate field `key`", placed after the key just read and the whitespace that follows it (and
  // after the object's closing "}" when that comes next).
  Error duplicate_field(std::string_view key) const;

 private:
  struct Number;
  int peek_byte();
  void skip_whitespace();
  ReadResult<Number> parse_number();
  // The next value as a number; anything else is an "invalid type" error naming `expected`.
  ReadResult<Number> read_number(std::string_view expected);
  ReadStatus parse_literal(std::string_view rest);
  // Consumes the colon after a key, when one is due.
  ReadStatus take_colon();
  // After the opening quote; consumes through the closing one. A typed string (`kValidate`) refuses
  // unpaired surrogate escapes and invalid UTF-8; `out` may be null when only checking.
  template <bool kValidate>
  ReadStatus parse_string(std::string* out);
  ReadStatus parse_hex_escape(std::string* out);
  ReadStatus read_hex_digits(std::uint32_t& value);
  ReadStatus skip_number();
  ReadStatus check_value();
  ReadStatus enter();
  void leave() { --depth_; }
  Error describe_number_error(const Number& number, std::string_view expected, bool value_error) const;
  std::string describe_next_value(Error* failure);

  std::string_view text_;
  std::size_t index_ = 0;
  std::size_t depth_ = 0;
  std::size_t last_key_end_ = 0;  // where duplicate-field errors point
  bool colon_due_ = false;        // a key has been read and its colon not yet
  // Per open container: whether its first member or element is still to come.
  bool first_[kMaxDepth + 1] = {};
};

// Reads a whole document: `read_value(reader)` reads the one value, then only whitespace may follow.
template <class F>
auto read_document(std::string_view text, F&& read_value) -> std::invoke_result_t<F, Reader&> {
  Reader reader(text);
  auto result = std::forward<F>(read_value)(reader);
  if (!result.ok()) return result;
  if (auto end = reader.finish(); !end.ok()) return unexpected(std::move(end).error());
  return result;
}

// Reads each member of an object: `on_member(reader, key)` must consume the member's value
// (or skip it with reader.skip_value()) and returns a ReadStatus.
template <class F>
ReadStatus read_object(Reader& reader, std::string_view expected, F&& on_member) {
  if (auto begun = reader.begin_object(expected); !begun.ok()) return begun;
  for (;;) {
    auto key = reader.next_key();
    if (!key.ok()) return unexpected(std::move(key).error());
    if (!key.value()) return Ok{};
    if (auto done = on_member(reader, std::string_view(*key.value())); !done.ok()) return done;
  }
}

// Reads each element of an array: `on_element(reader)` must consume the element.
template <class F>
ReadStatus read_array(Reader& reader, std::string_view expected, F&& on_element) {
  if (auto begun = reader.begin_array(expected); !begun.ok()) return begun;
  for (;;) {
    auto more = reader.next_element();
    if (!more.ok()) return unexpected(std::move(more).error());
    if (!more.value()) return Ok{};
    if (auto done = on_element(reader); !done.ok()) return done;
  }
}

}  // namespace tovi::json
