/*
 * Wraps the message, escaped as a string literal, in a toviToast call.
 */
#include "util/toast.h"

#include "util/js_string.h"

namespace tovi::util {

std::string toast_script(std::string_view message) {
  return "toviToast(" + js_string_literal(message) + ");";
}

}  // namespace tovi::util
