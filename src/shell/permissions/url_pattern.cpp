/*
 * Parses a pattern string into eight URL components and matches parsed URLs against them. The text
 * is first split into tokens that record whether each character was escaped or is a star. parse
 * then cuts the token list at unescaped separators in the order scheme, authority (userinfo, host,
 * port), path, search and hash. It refuses unsupported syntax in each slice with check_component
 * and turns each slice into literal pieces split at stars. Components left unwritten get either a
 * lone star or an empty value, depending on whether a later component was written, and matches
 * needs every component to accept its part of the URL.
 */
#include "shell/permissions/url_pattern.h"

#include <algorithm>
#include <charconv>

#include "shell/permissions/glob_match.h"
#include "url/url.h"

namespace tovi::shell::permissions {
namespace {

// One character of the pattern: unescaped (Char), taken literally after a backslash (Escaped), or
// an unescaped "*" (Star). Only Char tokens can act as separators or as refused syntax.
struct Token {
  enum class Kind { Char, Escaped, Star };
  Kind kind = Kind::Char;
  char c = 0;

  // False for Escaped tokens, so "\:" or "\/" never counts as a separator.
  bool is(char ch) const { return kind == Kind::Char && c == ch; }
};

using Tokens = std::vector<Token>;

// Quotes the whole pattern text, not just the failing component, so every error names the pattern
// it came from.
std::string error_text(std::string_view text, std::string_view what) {
  return "Invalid URL pattern \"" + std::string(text) + "\": " + std::string(what) +
         "; only literal text, \"\\\" escapes and \"*\" are supported";
}

// Only ASCII letters, "_" and "$" count. Digits are excluded, so ":8080" after a host is not taken
// for a named group.
bool is_name_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
}

// A backslash consumes the next character as an Escaped token, so "a\*" gives Char 'a' then
// Escaped '*'. A backslash as the last character is an error, and empty text gives no tokens.
Result<Tokens> tokenize(std::string_view text) {
  Tokens tokens;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\\') {
      if (i + 1 == text.size()) return unexpected(error_text(text, "it ends with a \"\\\" that escapes nothing"));
      tokens.push_back({Token::Kind::Escaped, text[++i]});
    } else if (c == '*') {
      tokens.push_back({Token::Kind::Star, c});
    } else {
      tokens.push_back({Token::Kind::Char, c});
    }
  }
  return tokens;
}

// Refuses the pattern constructs this subset does not support. Structural separators have been taken
// out of the component already, so any unescaped ":" or "?" left here is pattern syntax.
Status<std::string> check_component(std::string_view text, const Tokens& tokens) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    // Escaped characters and stars are never refused, which is how "\+" and "\?" become literal
    // text.
    if (t.kind != Token::Kind::Char) continue;
    switch (t.c) {
      case '(':
      case ')':
        return unexpected(error_text(text, "regular-expression groups \"(...)\" are not supported"));
      case '{':
      case '}':
        return unexpected(error_text(text, "groups \"{...}\" are not supported"));
      case '+':
        return unexpected(error_text(text, "the modifier \"+\" is not supported (escape it as \"\\+\")"));
      case '?':
        return unexpected(error_text(text, "the modifier \"?\" is not supported (escape it as \"\\?\")"));
      case ':':
        // For example, ":id" gets the named-group message, while ":8" or "::" gets the escape
        // message.
        if (i + 1 < tokens.size() && tokens[i + 1].kind == Token::Kind::Char && is_name_start(tokens[i + 1].c)) {
          return unexpected(error_text(text, "named groups \":name\" are not supported"));
        }
        return unexpected(error_text(text, "an unescaped \":\" must be written \"\\:\""));
      default:
        break;
    }
  }
  return Ok{};
}

std::vector<std::string> pieces_of(const Tokens& tokens, bool lower_case) {
  std::vector<std::string> pieces(1);
  for (const Token& t : tokens) {
    if (t.kind == Token::Kind::Star) {
      pieces.emplace_back();
      continue;
    }
    char c = t.c;
    if (lower_case && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    pieces.back().push_back(c);
  }
  return pieces;
}

// Two empty pieces are the pieces of a lone "*", which accept any value, including the empty one.
const std::vector<std::string> kAnything{"", ""};

// Copies the half-open range [begin, end) and requires begin <= end <= tokens.size().
Tokens slice(const Tokens& tokens, std::size_t begin, std::size_t end) {
  return Tokens(tokens.begin() + static_cast<std::ptrdiff_t>(begin), tokens.begin() + static_cast<std::ptrdiff_t>(end));
}

// The index of the first token at or after `from` that is one of the unescaped separators, or size().
std::size_t find_separator(const Tokens& tokens, std::size_t from, std::string_view separators) {
  for (std::size_t i = from; i < tokens.size(); ++i) {
    if (tokens[i].kind == Token::Kind::Char && separators.find(tokens[i].c) != std::string_view::npos) {
      // A "?" right after "*" modifies it rather than starting the search.
      if (tokens[i].c == '?' && i > 0 && tokens[i - 1].kind == Token::Kind::Star) continue;
      return i;
    }
  }
  return tokens.size();
}

// Used only to give an unwritten path the value "/" instead of "" when a search or hash is
// written.
bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

}  // namespace

bool UrlPattern::Component::matches(std::string_view value) const { return glob_match(pieces, value); }

Result<UrlPattern> UrlPattern::parse(std::string_view text) {
  auto tokenized = tokenize(text);
  if (!tokenized.ok()) return unexpected(std::move(tokenized).error());
  // Refers into tokenized, which lives until parse returns.
  const Tokens& tokens = tokenized.value();

  // An unescaped ":" before a name is a named group wherever it stands, even where a separator could be.
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (tokens[i].is(':') && tokens[i + 1].kind == Token::Kind::Char && is_name_start(tokens[i + 1].c)) {
      return unexpected(error_text(text, "named groups \":name\" are not supported"));
    }
  }

  UrlPattern pattern;
  pattern.text_ = std::string(text);

  // Protocol: up to the first unescaped ":", which "//" must follow.
  std::size_t colon = find_separator(tokens, 0, ":");
  // With no unescaped ":", colon equals tokens.size() and the size test fails. "https:/app" fails
  // the second "/" check, and both "" and ":..." fail with colon == 0.
  if (colon == 0 || colon + 2 >= tokens.size() || !tokens[colon + 1].is('/') || !tokens[colon + 2].is('/')) {
    return unexpected(error_text(text, "it must start with a scheme followed by \"://\""));
  }
  Tokens protocol = slice(tokens, 0, colon);
  if (auto ok = check_component(text, protocol); !ok.ok()) return unexpected(std::move(ok).error());
  pattern.protocol_.pieces = pieces_of(protocol, true);

  // Authority: up to the path, search or hash.
  std::size_t authority_begin = colon + 3;
  // The authority runs from just after "://" to the first unescaped "/", "?" or "#", or to the end
  // of the text.
  std::size_t authority_end = find_separator(tokens, authority_begin, "/?#");
  Tokens authority = slice(tokens, authority_begin, authority_end);

  bool username_written = false;
  bool password_written = false;
  std::size_t host_begin = 0;
  // The last unescaped "@" ends the userinfo, so an earlier "@" stays inside it. Within the
  // userinfo, the first unescaped ":" splits the username from the password.
  auto at = std::find_if(authority.rbegin(), authority.rend(), [](const Token& t) { return t.is('@'); });
  if (at != authority.rend()) {
    // Turns the reverse iterator into a forward index. In "u@h" the "@" is at index 1: rend() - at
    // gives 2, and minus 1 gives 1.
    std::size_t at_index = static_cast<std::size_t>(authority.rend() - at) - 1;
    Tokens userinfo = slice(authority, 0, at_index);
    std::size_t split = find_separator(userinfo, 0, ":");
    Tokens username = slice(userinfo, 0, split);
    if (auto ok = check_component(text, username); !ok.ok()) return unexpected(std::move(ok).error());
    pattern.username_.pieces = pieces_of(username, false);
    username_written = true;
    if (split < userinfo.size()) {
      Tokens password = slice(userinfo, split + 1, userinfo.size());
      if (auto ok = check_component(text, password); !ok.ok()) return unexpected(std::move(ok).error());
      pattern.password_.pieces = pieces_of(password, false);
      password_written = true;
    }
    host_begin = at_index + 1;
  }
  // Credentials that are not written match any value.
  if (!username_written) pattern.username_.pieces = kAnything;
  if (!password_written) pattern.password_.pieces = kAnything;

  // Host and port: the port follows an unescaped ":" outside IPv6 brackets.
  std::size_t port_colon = authority.size();
  int brackets = 0;
  for (std::size_t i = host_begin; i < authority.size(); ++i) {
    const Token& t = authority[i];
    if (t.is('[')) ++brackets;
    if (t.is(']')) --brackets;
    if (t.is(':') && brackets == 0) {
      port_colon = i;
      break;
    }
  }
  Tokens host = slice(authority, host_begin, port_colon);
  if (auto ok = check_component(text, host); !ok.ok()) return unexpected(std::move(ok).error());
  pattern.hostname_.pieces = pieces_of(host, true);

  bool port_written = port_colon < authority.size();
  if (port_written) {
    Tokens port = slice(authority, port_colon + 1, authority.size());
    if (auto ok = check_component(text, port); !ok.ok()) return unexpected(std::move(ok).error());
    pattern.port_.pieces = pieces_of(port, false);
    // Checked only when the port has no star. The port must be decimal digits up to 65535, so
    // ":99999" and ":80a" fail, as does an empty port such as "h:/".
    if (pattern.port_.pieces.size() == 1) {
      std::string& digits = pattern.port_.pieces.front();
      unsigned value = 0;
      auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
      if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || value > 65535) {
        return unexpected(error_text(text, "\"" + digits + "\" is not a port"));
      }
      // Normalises the digits, so ":0443" is stored as "443".
      digits = std::to_string(value);
      const auto& scheme = pattern.protocol_.pieces;
      // A written default port, such as 443 with a single-piece "https" scheme, becomes empty, the
      // same as an unwritten port that is followed by a path.
      if (scheme.size() == 1 && url::Url::default_port(scheme.front()) == value) digits.clear();
    }
  }

  // Path, search and hash.
  std::size_t index = authority_end;
  bool path_written = false;
  bool search_written = false;
  bool hash_written = false;
  // The path keeps its leading "/" and runs to the next unescaped "?" or "#".
  if (index < tokens.size() && tokens[index].is('/')) {
    std::size_t end = find_separator(tokens, index, "?#");
    Tokens path = slice(tokens, index, end);
    if (auto ok = check_component(text, path); !ok.ok()) return unexpected(std::move(ok).error());
    pattern.pathname_.pieces = pieces_of(path, false);
    path_written = true;
    index = end;
  }
  if (index < tokens.size() && tokens[index].is('?')) {
    std::size_t end = find_separator(tokens, index + 1, "#");
    // The search excludes its "?". A second unescaped "?" stays in it and is refused, as in
    // "/a?b?c".
    Tokens search = slice(tokens, index + 1, end);
    if (auto ok = check_component(text, search); !ok.ok()) return unexpected(std::move(ok).error());
    pattern.search_.pieces = pieces_of(search, false);
    search_written = true;
    index = end;
  }
  if (index < tokens.size() && tokens[index].is('#')) {
    // The hash runs to the end of the text.
    Tokens hash = slice(tokens, index + 1, tokens.size());
    // In the hash a "#" is ordinary text.
    for (Token& t : hash) {
      if (t.is('#')) t.kind = Token::Kind::Escaped;
    }
    if (auto ok = check_component(text, hash); !ok.ok()) return unexpected(std::move(ok).error());
    pattern.hash_.pieces = pieces_of(hash, false);
    hash_written = true;
  }
  // Unwritten components match anything, unless a later component is written: then they match only
  // the empty value (the default port; the root path of a special scheme).
  if (!hash_written) pattern.hash_.pieces = kAnything;
  if (!search_written) pattern.search_.pieces = hash_written ? std::vector<std::string>{""} : kAnything;
  if (!path_written) {
    bool special = pattern.protocol_.pieces.size() == 1 && is_special_scheme(pattern.protocol_.pieces.front());
    pattern.pathname_.pieces =
        (search_written || hash_written) ? std::vector<std::string>{special ? "/" : ""} : kAnything;
  }
  if (!port_written) {
    pattern.port_.pieces =
        (path_written || search_written || hash_written) ? std::vector<std::string>{""} : kAnything;
  }
  return pattern;
}

bool UrlPattern::matches(const url::Url& url) const {
  // An absent port, query or fragment is compared as the empty string, so a component holding only
  // the empty value accepts it.
  std::optional<uint16_t> port = url.port();
  return protocol_.matches(url.scheme()) && username_.matches(url.username()) &&
         password_.matches(url.password()) && hostname_.matches(url.hostname()) &&
         port_.matches(port ? std::to_string(*port) : std::string()) && pathname_.matches(url.pathname()) &&
         search_.matches(url.query().value_or("")) && hash_.matches(url.fragment().value_or(""));
}

}  // namespace tovi::shell::permissions
