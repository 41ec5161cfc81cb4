// A JSON reading error: the message and where in the text it was found.
#pragma once

#include <cstddef>
#include <string>

#include "base/result.h"

namespace tovi::json {

struct Error {
  std::string message;     // e.g. "missing field `url`"
  std::size_t line = 0;    // 1-based; 0 when the error has no position
  std::size_t column = 0;  // byte column within the line; 0 before the first byte of a line

  // The message followed by " at line L column C" (the bare message when there is no position).
  std::string text() const;
};

template <class T>
using ReadResult = Result<T, Error>;
using ReadStatus = Status<Error>;

}  // namespace tovi::json
