/*
 * Checks a notification identifier in two passes: first its length in bytes, then each byte
 * against a fixed ASCII set. The first broken rule is the one reported.
 */
#include "app/notification/notification_id.h"

#include <string>

namespace tovi::app {

namespace {

constexpr std::size_t kMaxIdBytes = 64;

bool is_id_byte(unsigned char c) {
  // The checks compare explicit ASCII ranges, so every byte of a multi-byte UTF-8 letter, 0xC3 for
  // instance, is rejected.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

Status<> validate_notification_id(std::string_view id) {
  if (id.empty() || id.size() > kMaxIdBytes) return unexpected(std::string("Notification id must be 1-64 characters"));
  for (unsigned char c : id) {
    if (!is_id_byte(c)) return unexpected(std::string("Notification id must be alphanumeric, '-' or '_'"));
  }
  return Ok{};
}

}  // namespace tovi::app
