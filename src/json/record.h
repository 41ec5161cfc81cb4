// Reading a record (a fixed list of named fields) from either JSON form:
//   object form: members in any order, unknown keys skipped, a key given twice refused, then each
//     field without a value takes its default or, if required, fails with "missing field `key`";
//   array form: one element per field in declaration order; when the array ends early, defaulted
//     fields take their defaults and the first required one fails with "invalid length N, expected
//     <record> with <count> elements"; an element past the last field is "trailing characters".
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

#include "json/reader.h"

namespace tovi::json {

enum class Presence {
  Required,         // must be given in both forms
  Defaulted,        // takes the record's default when absent
  RequiredInArray,  // optional in the object form, but its array position must be present
};

template <class Record>
struct Field {
  std::string_view key;
  Presence presence;
  // Reads the value into the record (the reader is before the value).
  ReadStatus (*read)(Reader& reader, Record& record);
};

struct RecordNames {
  std::string_view expecting;         // "struct WindowConfig"
  std::string_view expecting_length;  // "struct WindowConfig with 28 elements"
};

// Stores a read value into a field, or passes the error on.
template <class T, class U>
ReadStatus assign(ReadResult<T>&& result, U& field) {
  if (!result.ok()) return unexpected(std::move(result).error());
  field = std::move(result).value();
  return Ok{};
}

template <class Record, std::size_t N>
std::optional<std::size_t> match_field(const std::array<Field<Record>, N>& fields, std::string_view key) {
  for (std::size_t i = 0; i < N; ++i) {
    if (fields[i].key == key) return i;
  }
  return std::nullopt;
}

// Reads the record whose value starts with `first` (peeked, not consumed); fields not given keep the
// values of a default-constructed Record.
template <class Record, std::size_t N>
ReadResult<Record> visit_record(Reader& reader, char first, const std::array<Field<Record>, N>& fields,
                                const RecordNames& names) {
  static_assert(N <= 64);
  Record record{};
  if (first == '{') {
    if (auto begun = reader.begin_object(names.expecting); !begun.ok()) return unexpected(std::move(begun).error());
    std::bitset<64> seen;
    for (;;) {
      auto key = reader.next_key();
      if (!key.ok()) return unexpected(std::move(key).error());
      if (!key.value()) break;
      const auto index = match_field(fields, *key.value());
      if (!index) {
        if (auto skipped = reader.skip_value(); !skipped.ok()) return unexpected(std::move(skipped).error());
        continue;
      }
      if (seen[*index]) return unexpected(reader.duplicate_field(fields[*index].key));
      seen[*index] = true;
      if (auto read = fields[*index].read(reader, record); !read.ok()) return unexpected(std::move(read).error());
    }
    for (std::size_t i = 0; i < N; ++i) {
      if (!seen[i] && fields[i].presence == Presence::Required) return unexpected(reader.missing_field(fields[i].key));
    }
    return record;
  }
  if (first == '[') {
    if (auto begun = reader.begin_array(names.expecting); !begun.ok()) return unexpected(std::move(begun).error());
    for (std::size_t i = 0; i < N; ++i) {
      auto more = reader.next_element();
      if (!more.ok()) return unexpected(std::move(more).error());
      if (!more.value()) {
        // The array has ended: the rest take their defaults up to the first required field.
        for (std::size_t j = i; j < N; ++j) {
          if (fields[j].presence != Presence::Defaulted) {
            return unexpected(reader.invalid_length(j, names.expecting_length));
          }
        }
        return record;
      }
      if (auto read = fields[i].read(reader, record); !read.ok()) return unexpected(std::move(read).error());
    }
    if (auto closed = reader.end_array(); !closed.ok()) return unexpected(std::move(closed).error());
    return record;
  }
  return unexpected(reader.invalid_type(names.expecting));
}

// The same, for a reader positioned before the value.
template <class Record, std::size_t N>
ReadResult<Record> read_record(Reader& reader, const std::array<Field<Record>, N>& fields, const RecordNames& names) {
  const auto first = reader.peek();
  if (!first) return unexpected(reader.invalid_type(names.expecting));  // the end of the text, or no colon
  return visit_record(reader, *first, fields, names);
}

}  // namespace tovi::json
