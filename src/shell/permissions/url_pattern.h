// Remote addresses of permission grants, in the syntax of the WHATWG URL Pattern standard, limited to
// what the permission tables use: literal text, backslash escapes and "*" (any run of characters,
// also empty). Named groups (":name"), regular-expression groups, "{...}" and the modifiers "?" and "+"
// are refused with an error that names the construct.
//
// A pattern is absolute: "<scheme>://<host>[:<port>][<path>][?<search>][#<hash>]", optionally with
// "<user>[:<password>]@" before the host. As in the standard, an unwritten username or password matches
// anything; an unwritten port, path, search or hash matches anything when nothing after it is written,
// and otherwise matches only the empty value (for the port: the scheme's default port). So
// "https://example.com/*" matches every page of https://example.com on port 443, and nothing on 8443.
// In the host, ":" must be escaped ("[\:\:1]") since an unescaped ":" starts the port.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace tovi::url {
class Url;
}

namespace tovi::shell::permissions {

class UrlPattern {
 public:
  static Result<UrlPattern> parse(std::string_view text);

  bool matches(const url::Url& url) const;
  const std::string& text() const { return text_; }

  friend bool operator==(const UrlPattern& a, const UrlPattern& b) { return a.text_ == b.text_; }

 private:
  // One component: literal pieces separated by wildcards. {"a", "", "b"} means "a*" + "*b" style
  // runs: text must start with the first piece, end with the last, and hold the middle ones in order.
  struct Component {
    std::vector<std::string> pieces;  // size 1 means no wildcard

    bool matches(std::string_view value) const;
  };

  std::string text_;
  Component protocol_, username_, password_, hostname_, port_, pathname_, search_, hash_;
};

}  // namespace tovi::shell::permissions
