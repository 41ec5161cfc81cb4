// Writing text into a script as a JavaScript string literal.
#pragma once

#include <string>
#include <string_view>

namespace tovi::util {

// `text` as a double-quoted JavaScript string literal that evaluates back to `text`, whatever it
// holds: quotes, backslashes, line breaks and U+2028/U+2029 cannot end the literal early. Bytes that are not UTF-8 become U+FFFD.
std::string js_string_literal(std::string_view text);

}  // namespace tovi::util
