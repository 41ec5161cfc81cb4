// The basic URL parser: a state machine over the input, filling the components of the new URL, which
// are then written out as href with the offsets of each component.

#include <optional>

#include "url/host.h"
#include "url/input.h"
#include "url/parse_error.h"
#include "url/percent_encode.h"
#include "url/scheme.h"
#include "url/url.h"

namespace tovi::url {

using detail::ParseError;
using detail::SchemeType;

namespace {

// What at returns past the end; the main loop runs p up to n, so the end of input reaches the
// current state as a character of its own.
constexpr int kEof = -1;

// One per state of the basic URL parser; several here read a whole component at once and move p to
// its end.
enum class State {
  scheme_start,
  scheme,
  no_scheme,
  special_relative_or_authority,
  path_or_authority,
  relative,
  relative_slash,
  special_authority_slashes,
  special_authority_ignore_slashes,
  authority,
  host,
  port,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment,
};

// The components of the URL being built. Paths are kept serialised: "/a/b" is the list « a, b »,
// "" the empty list, "/" the list « "" »; an opaque path is its text.
struct Components {
  std::string scheme;
  SchemeType type = SchemeType::not_special;
  std::string username;
  std::string password;
  bool has_host = false;
  std::string host;
  // -1 when absent or equal to the scheme's default.
  int32_t port = -1;
  std::string path;
  // path then holds the text after the scheme's ":", not "/"-separated segments; set for a
  // non-special scheme not followed by "/", or taken from such a base.
  bool opaque_path = false;
  bool has_query = false;
  std::string query;
  bool has_fragment = false;
  std::string fragment;

  bool special() const { return type != SchemeType::not_special; }

  // parse reuses one thread_local instance, so every field is reset here while the strings keep
  // their capacity.
  void clear() {
    scheme.clear();
    type = SchemeType::not_special;
    username.clear();
    password.clear();
    has_host = false;
    host.clear();
    port = -1;
    path.clear();
    opaque_path = false;
    has_query = false;
    query.clear();
    has_fragment = false;
    fragment.clear();
  }
};

// They take int so that kEof can be passed; it matches none of them.
constexpr bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_digit(int c) { return c >= '0' && c <= '9'; }
constexpr char to_lower(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); }
constexpr bool is_scheme_char(int c) { return is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.'; }

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && s[1] == ':';
}

// The drive letter must be a whole segment: "C:", "C:/x" and "C|?q" match, "C:x" does not.
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  const char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

// Only a is lower-cased, so b must be written in lower case.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (to_lower(a[i]) != b[i]) return false;
  }
  return true;
}

// "%2E" also matches; is_double_dot accepts the same encoded forms for each dot.
bool is_single_dot(std::string_view s) { return s == "." || equals_ignoring_case(s, "%2e"); }

bool is_double_dot(std::string_view s) {
  return s == ".." || equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.") ||
         equals_ignoring_case(s, "%2e%2e");
}

// The first segment of a serialised path ("/C:/x" gives "C:").
std::string_view first_segment(std::string_view path) {
  if (path.empty()) return {};
  const size_t end = path.find('/', 1);
  return path.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
}

// Drops the last segment: "/a/b" becomes "/a", "/a" becomes "", and an empty path stays empty.
void shorten_path(Components& url) {
  // A file path that is just a normalised drive letter, "/C:", is never shortened.
  if (url.type == SchemeType::file && url.path.size() == 3 &&
      is_normalized_windows_drive_letter(std::string_view(url.path).substr(1))) {
    return;
  }
  const size_t last = url.path.rfind('/');
  if (last != std::string::npos) url.path.resize(last);
}

}  // namespace

// What the parser needs of a base URL, read from its href.
struct BaseView {
  // The views point into the base URL's href, which must outlive the parse and stay unchanged
  // during it.
  std::string_view scheme;
  SchemeType type;
  std::string_view username;
  std::string_view password;
  bool has_host;
  std::string_view host;
  int32_t port;
  std::string_view path;
  bool opaque_path;
  bool has_query;
  std::string_view query;
};

// view reads what parsing needs from a base Url, and write sets the result's href and offsets.
class Parser {
 public:
  static ParseError parse(std::string_view raw_input, const Url* base_url, Url& url);

 private:
  static BaseView view(const Url& url);
  static ParseError write(const Components& parts, Url& url);
};

BaseView Parser::view(const Url& url) {
  BaseView base;
  base.scheme = url.scheme();
  base.type = static_cast<SchemeType>(url.scheme_type_);
  base.username = url.username();
  base.password = url.password();
  base.has_host = url.has_host_;
  base.host = std::string_view(url.href_).substr(url.host_begin_, url.host_end_ - url.host_begin_);
  base.port = url.port_;
  // The path runs to the query, else to the fragment, else to the end of href.
  const uint32_t path_end = url.query_begin_ != Url::npos      ? url.query_begin_
                            : url.fragment_begin_ != Url::npos ? url.fragment_begin_
                                                               : static_cast<uint32_t>(url.href_.size());
  base.path = std::string_view(url.href_).substr(url.path_begin_, path_end - url.path_begin_);
  base.opaque_path = url.opaque_path_;
  const auto query = url.query();
  base.has_query = query.has_value();
  // has_query separates an absent query from an empty one.
  base.query = query.value_or(std::string_view());
  return base;
}

ParseError Parser::parse(std::string_view raw_input, const Url* base_url, Url& url) {
  // thread_local buffers keep their capacity between calls; input may view cleaned, and write
  // copies every part into href, so nothing from them outlives the call.
  thread_local std::string cleaned;
  thread_local Components parts;
  const std::string_view input = detail::clean_input(raw_input, cleaned);
  parts.clear();
  // "file://C|/x": file_host hands the drive letter, which is no host, to the path as its first segment.
  std::string_view drive_letter;
  Components& u = parts;
  std::optional<BaseView> base;
  if (base_url) base = view(*base_url);

  const auto n = static_cast<ptrdiff_t>(input.size());
  auto at = [&](ptrdiff_t i) -> int { return i < n ? static_cast<unsigned char>(input[i]) : kEof; };
  State state = State::scheme_start;

  // Each state sees c, the byte at p or kEof. Setting p to k - 1 resumes at k after ++p, p = -1
  // restarts at 0, and --p gives the same byte to the next state.
  for (ptrdiff_t p = 0; p <= n; ++p) {
    int c = at(p);
    switch (state) {
      case State::scheme_start:
        // Example: for "HTTP:x" the scheme "http" is stored and p moves so that the scheme state
        // sees the ":".
        if (is_alpha(c)) {
          // Read the whole scheme at once; the scheme state then sees the ":" that ends it.
          ptrdiff_t end = p + 1;
          while (end < n && is_scheme_char(input[end])) ++end;
          if (at(end) == ':') {
            for (ptrdiff_t i = p; i < end; ++i) u.scheme.push_back(to_lower(input[i]));
            state = State::scheme;
            p = end - 1;
            break;
          }
        }
        // Any other start, such as "1a:" or text without ":", is read again from the beginning as
        // a relative reference.
        state = State::no_scheme;
        p = -1;
        break;

      case State::scheme:
        // c is the ":" that ends the scheme.
        u.type = detail::scheme_type(u.scheme);
        if (u.type == SchemeType::file) {
          state = State::file;
        } else if (u.special() && base && base->scheme == u.scheme) {
          state = State::special_relative_or_authority;
        } else if (u.special()) {
          state = State::special_authority_slashes;
        } else if (at(p + 1) == '/') {
          state = State::path_or_authority;
          ++p;
        } else {
          // The rest up to "?" or "#" becomes the opaque path, as for "mailto:a".
          u.opaque_path = true;
          state = State::opaque_path;
        }
        break;

      case State::no_scheme:
        if (!base) return ParseError::relative_without_base;
        // Against an opaque-path base only a fragment such as "#x" resolves.
        if (base->opaque_path && c != '#') return ParseError::relative_with_opaque_base;
        if (base->opaque_path) {
          u.scheme = base->scheme;
          u.type = base->type;
          u.path = base->path;
          u.opaque_path = true;
          u.has_query = base->has_query;
          u.query = base->query;
          // The loop's ++p passes the "#" before the fragment state reads.
          u.has_fragment = true;
          state = State::fragment;
        } else if (base->type != SchemeType::file) {
          state = State::relative;
          --p;
        } else {
          state = State::file;
          --p;
        }
        break;

      case State::special_relative_or_authority:
        if (c == '/' && at(p + 1) == '/') {
          state = State::special_authority_ignore_slashes;
          ++p;
        } else {
          state = State::relative;
          --p;
        }
        break;

      case State::path_or_authority:
        if (c == '/') {
          state = State::authority;
        } else {
          state = State::path;
          --p;
        }
        break;

      case State::relative:
        // Only a base-relative reference gets here, so the scheme always comes from the base.
        u.scheme = base->scheme;
        u.type = base->type;
        if (c == '/' || (u.special() && c == '\\')) {
          state = State::relative_slash;
        } else {
          u.username = base->username;
          u.password = base->password;
          u.has_host = base->has_host;
          u.host = base->host;
          u.port = base->port;
          u.path = base->path;
          u.has_query = base->has_query;
          u.query = base->query;
          // Example with base path "/a/b" and query "x": "?q" keeps the path with query "q", "#f"
          // keeps both, and an empty reference keeps both without a fragment.
          if (c == '?') {
            u.has_query = true;
            u.query.clear();
            state = State::query;
          } else if (c == '#') {
            u.has_fragment = true;
            state = State::fragment;
          } else if (c != kEof) {
            u.has_query = false;
            u.query.clear();
            shorten_path(u);
            state = State::path;
            --p;
          }
        }
        break;

      case State::relative_slash:
        if (u.special() && (c == '/' || c == '\\')) {
          state = State::special_authority_ignore_slashes;
        } else if (c == '/') {
          state = State::authority;
        } else {
          // A single "/" keeps the base authority and reads the path fresh: "/c" gives the base
          // host with path "/c".
          u.username = base->username;
          u.password = base->password;
          u.has_host = base->has_host;
          u.host = base->host;
          u.port = base->port;
          state = State::path;
          --p;
        }
        break;

      case State::special_authority_slashes:
        // The "//" is optional: without it --p hands c to the next state, which skips slashes of
        // any number.
        if (c == '/' && at(p + 1) == '/') {
          ++p;
        } else {
          --p;
        }
        state = State::special_authority_ignore_slashes;
        break;

      case State::special_authority_ignore_slashes:
        if (c != '/' && c != '\\') {
          state = State::authority;
          --p;
        }
        break;

      case State::authority: {
        // The authority runs to the first "/", "?" or "#" ("\" too for special URLs); credentials end
        // at its last "@", and the first ":" before that splits username from password.
        ptrdiff_t end = p;
        while (end < n) {
          const char ch = input[end];
          if (ch == '/' || ch == '?' || ch == '#' || (u.special() && ch == '\\')) break;
          ++end;
        }
        const std::string_view authority = input.substr(p, end - p);
        // rfind lets an "@" be part of the userinfo: in "a@b@c" the host is "c".
        const size_t at_sign = authority.rfind('@');
        ptrdiff_t host_start = p;
        // Example: "u:p@h:1/x" gives username "u", password "p", and the host state starts at "h".
        if (at_sign != std::string_view::npos) {
          const std::string_view userinfo = authority.substr(0, at_sign);
          const size_t colon = userinfo.find(':');
          detail::append_encoded(u.username, userinfo.substr(0, colon), detail::kUserinfoSet);
          if (colon != std::string_view::npos) {
            detail::append_encoded(u.password, userinfo.substr(colon + 1), detail::kUserinfoSet);
          }
          // An "@" with nothing after it fails here instead of making an empty host.
          if (at_sign + 1 == authority.size()) return ParseError::empty_host;
          host_start = p + static_cast<ptrdiff_t>(at_sign) + 1;
        }
        state = State::host;
        // Set to host_start - 1 so the loop's ++p lands on the host's first byte.
        p = host_start - 1;
        break;
      }

      case State::host: {
        ptrdiff_t end = p;
        // A ":" between "[" and "]" belongs to an IPv6 address, not to the port.
        bool inside_brackets = false;
        for (; end < n; ++end) {
          const char ch = input[end];
          if (ch == ':' && !inside_brackets) break;
          if (ch == '/' || ch == '?' || ch == '#' || (u.special() && ch == '\\')) break;
          if (ch == '[') inside_brackets = true;
          if (ch == ']') inside_brackets = false;
        }
        const std::string_view host = input.substr(p, end - p);
        const bool port_follows = at(end) == ':';
        if (host.empty() && (port_follows || u.special())) return ParseError::empty_host;
        const ParseError error = detail::parse_host(host, !u.special(), u.host);
        if (error != ParseError::none) return error;
        u.has_host = true;
        if (port_follows) {
          state = State::port;
          // p stays on the ":", so after ++p the port state starts at its first digit.
          p = end;
        } else {
          state = State::path_start;
          p = end - 1;
        }
        break;
      }

      case State::port: {
        ptrdiff_t end = p;
        uint32_t value = 0;
        while (end < n && is_digit(input[end])) {
          // Saturating at 100000 keeps long digit runs from overflowing; anything above 65535 is
          // refused below.
          value = std::min<uint32_t>(value * 10 + (input[end] - '0'), 100000);
          ++end;
        }
        const int next = at(end);
        // The digits must reach the end of the authority: "h:8a" fails.
        if (!(next == kEof || next == '/' || next == '?' || next == '#' || (u.special() && next == '\\'))) {
          return ParseError::invalid_port;
        }
        // An empty port, as in "h:/", leaves the port absent.
        if (end > p) {
          if (value > 65535) return ParseError::invalid_port;
          u.port = static_cast<int32_t>(value) == detail::default_port(u.type) ? -1 : static_cast<int32_t>(value);
        }
        state = State::path_start;
        p = end - 1;
        break;
      }

      case State::file:
        // Starts as a file URL with an empty host; the branches below may take host, path and
        // query from a file base.
        u.scheme = "file";
        u.type = SchemeType::file;
        u.has_host = true;
        u.host.clear();
        if (c == '/' || c == '\\') {
          state = State::file_slash;
        } else if (base && base->type == SchemeType::file) {
          u.has_host = base->has_host;
          u.host = base->host;
          u.path = base->path;
          u.has_query = base->has_query;
          u.query = base->query;
          if (c == '?') {
            u.has_query = true;
            u.query.clear();
            state = State::query;
          } else if (c == '#') {
            u.has_fragment = true;
            state = State::fragment;
          } else if (c != kEof) {
            u.has_query = false;
            u.query.clear();
            // A reference that starts with a drive letter, such as "D:/x", replaces the whole base
            // path.
            if (!starts_with_windows_drive_letter(input.substr(p))) {
              shorten_path(u);
            } else {
              u.path.clear();
            }
            state = State::path;
            --p;
          }
        } else {
          // Without a file base, as for "file:x", the input simply starts the path.
          state = State::path;
          --p;
        }
        break;

      case State::file_slash:
        if (c == '/' || c == '\\') {
          state = State::file_host;
        } else {
          if (base && base->type == SchemeType::file) {
            u.has_host = base->has_host;
            u.host = base->host;
            const std::string_view drive = first_segment(base->path);
            if (!starts_with_windows_drive_letter(input.substr(p)) && is_normalized_windows_drive_letter(drive)) {
              u.path = "/";
              u.path += drive;
            }
          }
          state = State::path;
          --p;
        }
        break;

      case State::file_host: {
        // A file host ends only at "/", "\", "?" or "#"; no port is split off.
        ptrdiff_t end = p;
        while (end < n && input[end] != '/' && input[end] != '\\' && input[end] != '?' && input[end] != '#') ++end;
        const std::string_view host = input.substr(p, end - p);
        p = end - 1;
        if (is_windows_drive_letter(host)) {
          drive_letter = host;
          state = State::path;
        } else if (host.empty()) {
          u.host.clear();
          state = State::path_start;
        } else {
          u.host.clear();
          const ParseError error = detail::parse_host(host, false, u.host);
          if (error != ParseError::none) return error;
          if (u.host == "localhost") u.host.clear();
          state = State::path_start;
        }
        break;
      }

      case State::path_start:
        if (u.special()) {
          state = State::path;
          // A leading "/" or "\" is consumed, since the path state writes its own "/" for each
          // segment.
          if (c != '/' && c != '\\') --p;
        } else if (c == '?') {
          u.has_query = true;
          state = State::query;
        } else if (c == '#') {
          u.has_fragment = true;
          state = State::fragment;
        } else if (c != kEof) {
          state = State::path;
          if (c != '/') --p;
        }
        break;

      case State::path: {
        // Take the whole segment at once, writing it straight into the path.
        ptrdiff_t end = p;
        while (end < n) {
          const char ch = input[end];
          if (ch == '/' || ch == '?' || ch == '#' || (u.special() && ch == '\\')) break;
          ++end;
        }
        const size_t segment_start = u.path.size();
        u.path.push_back('/');
        // Non-empty only for the first segment after a drive letter found where file_host expected
        // a host, as "C|".
        u.path += drive_letter;
        drive_letter = {};
        detail::append_encoded(u.path, input.substr(p, end - p), detail::kPathSet);
        p = end;
        c = at(p);
        const bool slash = c == '/' || (u.special() && c == '\\');
        const std::string_view segment = std::string_view(u.path).substr(segment_start + 1);
        // "..", plain or encoded, removes itself and the segment before; at the end of the path a
        // "/" stays: "/a/b" then ".." gives "/a/".
        if (is_double_dot(segment)) {
          u.path.resize(segment_start);
          shorten_path(u);
          if (!slash) u.path.push_back('/');
        } else if (is_single_dot(segment)) {
          u.path.resize(segment_start);
          if (!slash) u.path.push_back('/');
        } else if (u.type == SchemeType::file && segment_start == 0 && is_windows_drive_letter(segment)) {
          u.path[2] = ':';
        }
        // At "/" the state stays path, and ++p begins the next segment after it.
        if (c == '?') {
          u.has_query = true;
          state = State::query;
        } else if (c == '#') {
          u.has_fragment = true;
          state = State::fragment;
        }
        break;
      }

      case State::opaque_path: {
        ptrdiff_t end = p;
        while (end < n && input[end] != '?' && input[end] != '#') ++end;
        std::string_view text = input.substr(p, end - p);
        // A space right before "?" or "#" is escaped so the path does not end in a space that a later
        // removal of the query or fragment would strip.
        const bool escape_last_space = end < n && !text.empty() && text.back() == ' ';
        if (escape_last_space) text.remove_suffix(1);
        detail::append_encoded(u.path, text, detail::kC0ControlSet);
        // "x:a ?q" gets the path "a%20".
        if (escape_last_space) u.path += "%20";
        p = end;
        if (at(p) == '?') {
          u.has_query = true;
          state = State::query;
        } else if (at(p) == '#') {
          u.has_fragment = true;
          state = State::fragment;
        }
        break;
      }

      case State::query: {
        // The query runs to the first "#"; special schemes use their own percent-encode set.
        const size_t hash = input.find('#', p);
        const ptrdiff_t end = hash == std::string_view::npos ? n : static_cast<ptrdiff_t>(hash);
        detail::append_encoded(u.query, input.substr(p, end - p),
                               u.special() ? detail::kSpecialQuerySet : detail::kQuerySet);
        p = end;
        if (p < n) {
          u.has_fragment = true;
          state = State::fragment;
        }
        break;
      }

      case State::fragment:
        // Everything left is fragment, including more "#"; p = n ends the loop.
        detail::append_encoded(u.fragment, input.substr(p), detail::kFragmentSet);
        p = n;
        break;
    }
  }
  return write(u, url);
}

ParseError Parser::write(const Components& parts, Url& url) {
  std::string& href = url.href_;
  href.clear();
  // An upper bound: ":" and "/." around the path, "//", ":" and "@" around the credentials, and
  // six bytes for ":65535".
  size_t size = parts.scheme.size() + 1 + parts.path.size() + 2;
  if (parts.has_host) size += 2 + parts.username.size() + parts.password.size() + 2 + parts.host.size() + 6;
  if (parts.has_query) size += 1 + parts.query.size();
  if (parts.has_fragment) size += 1 + parts.fragment.size();
  // Offsets are uint32_t with npos marking an absent part, so an href that could reach npos is
  // refused.
  if (size >= Url::npos) return ParseError::too_long;
  href.reserve(size);

  href += parts.scheme;
  url.scheme_end_ = static_cast<uint32_t>(href.size());
  href.push_back(':');
  if (parts.has_host) {
    href += "//";
    url.username_begin_ = static_cast<uint32_t>(href.size());
    // Without credentials no "@" is written and both end offsets equal the username start.
    if (!parts.username.empty() || !parts.password.empty()) {
      href += parts.username;
      url.username_end_ = static_cast<uint32_t>(href.size());
      // An empty password writes no ":", so "u:@h" is written as "u@h".
      if (!parts.password.empty()) {
        href.push_back(':');
        href += parts.password;
      }
      url.password_end_ = static_cast<uint32_t>(href.size());
      href.push_back('@');
    } else {
      url.username_end_ = url.password_end_ = url.username_begin_;
    }
    url.host_begin_ = static_cast<uint32_t>(href.size());
    href += parts.host;
    url.host_end_ = static_cast<uint32_t>(href.size());
    if (parts.port >= 0) {
      href.push_back(':');
      href += std::to_string(parts.port);
    }
  } else {
    // Without a host every authority offset sits just after the ":"; a path "//y" with no host is
    // written as "x:/.//y".
    url.username_begin_ = url.username_end_ = url.password_end_ = url.host_begin_ = url.host_end_ =
        static_cast<uint32_t>(href.size());
    // Without "/." a path starting with an empty segment would read back as a host.
    if (!parts.opaque_path && parts.path.size() > 1 && parts.path[0] == '/' && parts.path[1] == '/') href += "/.";
  }
  url.path_begin_ = static_cast<uint32_t>(href.size());
  href += parts.path;
  url.query_begin_ = Url::npos;
  if (parts.has_query) {
    url.query_begin_ = static_cast<uint32_t>(href.size());
    href.push_back('?');
    href += parts.query;
  }
  url.fragment_begin_ = Url::npos;
  if (parts.has_fragment) {
    url.fragment_begin_ = static_cast<uint32_t>(href.size());
    href.push_back('#');
    href += parts.fragment;
  }
  url.port_ = parts.port;
  url.has_host_ = parts.has_host;
  url.opaque_path_ = parts.opaque_path;
  url.scheme_type_ = static_cast<uint8_t>(parts.type);
  return ParseError::none;
}

// Drops the error kind; parse_or_error keeps it as text.
std::optional<Url> Url::parse(std::string_view input, const Url* base) {
  Url url;
  if (Parser::parse(input, base, url) != ParseError::none) return std::nullopt;
  return url;
}

Result<Url> Url::parse_or_error(std::string_view input, const Url* base) {
  Url url;
  const ParseError error = Parser::parse(input, base, url);
  if (error != ParseError::none) return unexpected(std::string(detail::error_text(error)));
  return url;
}

}  // namespace tovi::url
