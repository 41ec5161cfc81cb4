#pragma once

#include <string>

namespace tovi::shell {

// One cookie of the web view's store, as a request to an address would carry it.
struct Cookie {
  std::string name;
  std::string value;
  std::string domain;
  std::string path;
  bool secure = false;
  bool http_only = false;
};

}  // namespace tovi::shell
