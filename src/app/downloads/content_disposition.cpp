/*
 * Extracts the download file name from a Content-Disposition header value. read_parameters skips
 * the disposition type and splits the rest into lower-cased names with unescaped values, ending
 * the list at the first malformed parameter. content_disposition_file_name takes the first
 * "filename*" and the first "filename" from that list. The extended value goes through
 * decode_extended_value, which percent-decodes it and turns ISO-8859-1 into UTF-8. When that fails
 * or gives an empty name, the plain value is used if it is non-empty valid UTF-8.
 */
#include "app/downloads/content_disposition.h"

#include <cctype>
#include <vector>

#include "util/utf8.h"

namespace tovi::app {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t'; }

// RFC 9110 token characters.
bool is_token_char(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u <= 0x20 || u >= 0x7F) return false;
  return std::string_view("()<>@,;:\\\"/[]?={}").find(c) == std::string_view::npos;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

struct Parameter {
  std::string name;  // lower case
  std::string value;
  bool quoted = false;
};

// Reads the parameters after the disposition type. A malformed parameter ends the list: what came
// before it still counts.
std::vector<Parameter> read_parameters(std::string_view text) {
  std::vector<Parameter> parameters;
  std::size_t i = 0;
  const auto skip_space = [&] {
    while (i < text.size() && is_space(text[i])) ++i;
  };
  // The disposition type (or, when a sender left it out, nothing) runs up to the first ';'.
  while (i < text.size() && text[i] != ';') {
    // A '=' or '"' before any ';' means the text opens with a parameter, so the scan restarts at 0
    // and "filename=\"a.pdf\"" is read as a parameter. With no ';', '=' or '"' at all, i reaches
    // the end and the list stays empty, as for "attachment".
    if (text[i] == '=' || text[i] == '"') {
      i = 0;  // no type: the text starts with a parameter
      break;
    }
    ++i;
  }
  while (i < text.size()) {
    if (text[i] == ';') ++i;
    skip_space();
    const std::size_t name_start = i;
    while (i < text.size() && is_token_char(text[i]) && text[i] != '=') ++i;
    Parameter parameter{lower(text.substr(name_start, i - name_start)), "", false};
    skip_space();
    // An empty name or a missing '=' ends the list: "attachment; =x" and "attachment; size" both
    // stop here.
    if (parameter.name.empty() || i == text.size() || text[i] != '=') return parameters;
    ++i;
    skip_space();
    if (i < text.size() && text[i] == '"') {
      parameter.quoted = true;
      ++i;
      bool closed = false;
      while (i < text.size()) {
        const char c = text[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        // A backslash adds the following character as it is, so an escaped quote does not close
        // the string.
        if (c == '\\' && i < text.size()) {
          parameter.value += text[i++];
        } else {
          parameter.value += c;
        }
      }
      if (!closed) return parameters;
    } else {
      const std::size_t value_start = i;
      while (i < text.size() && text[i] != ';' && !is_space(text[i])) ++i;
      parameter.value = std::string(text.substr(value_start, i - value_start));
    }
    skip_space();
    // Anything but ';' after the value drops this parameter and ends the list. In "filename=two
    // words.pdf" the value stops at "two" and the next character is 'w', so nothing is returned.
    if (i < text.size() && text[i] != ';') return parameters;
    parameters.push_back(std::move(parameter));
  }
  return parameters;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// RFC 8187 ext-value: charset "'" [ language ] "'" value-chars, value-chars being attr-chars and
// percent-encoded bytes.
std::optional<std::string> decode_extended_value(const Parameter& parameter) {
  // A quoted "filename*" is refused, so the caller falls back to "filename".
  if (parameter.quoted) return std::nullopt;
  const std::string_view value = parameter.value;
  const auto first = value.find('\'');
  if (first == std::string_view::npos) return std::nullopt;
  const auto second = value.find('\'', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const std::string charset = lower(value.substr(0, first));
  const bool latin1 = charset == "iso-8859-1";
  if (charset != "utf-8" && !latin1) return std::nullopt;
  std::string bytes;
  for (std::size_t i = second + 1; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '%') {
      // A '%' needs two more characters: in "end%4" only one follows, so decoding fails.
      if (i + 2 >= value.size()) return std::nullopt;
      const int high = hex_value(value[i + 1]);
      const int low = hex_value(value[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      // Two hex digits make one byte, e.g. "%E2" gives 14 * 16 + 2 = 226.
      bytes += static_cast<char>(high * 16 + low);
      i += 2;
    } else if (is_token_char(c) && c != '*' && c != '\'' && c != '%') {
      bytes += c;
    } else {
      return std::nullopt;
    }
  }
  // UTF-8 bytes are returned as they are only when they form valid UTF-8, so a sequence cut short
  // like "%E2%82" is refused.
  if (!latin1) {
    if (!util::is_valid_utf8(bytes)) return std::nullopt;
    return bytes;
  }
  std::string utf8;
  for (const char byte : bytes) {
    const auto u = static_cast<unsigned char>(byte);
    if (u < 0x80) {
      utf8 += byte;
    } else {
      // Each Latin-1 byte from 0x80 up becomes two UTF-8 bytes: 0xA3 gives 0xC0 | 2 = 0xC2, then
      // 0x80 | 0x23 = 0xA3.
      utf8 += static_cast<char>(0xC0 | (u >> 6));
      utf8 += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return utf8;
}

}  // namespace

std::optional<std::string> content_disposition_file_name(std::string_view header_value) {
  const auto parameters = read_parameters(header_value);
  const Parameter* plain = nullptr;
  const Parameter* extended = nullptr;
  for (const auto& parameter : parameters) {
    // A repeated parameter: the first one counts.
    if (parameter.name == "filename" && !plain) plain = &parameter;
    if (parameter.name == "filename*" && !extended) extended = &parameter;
  }
  if (extended) {
    if (auto decoded = decode_extended_value(*extended); decoded && !decoded->empty()) return decoded;
  }
  if (plain && !plain->value.empty() && util::is_valid_utf8(plain->value)) return plain->value;
  return std::nullopt;
}

}  // namespace tovi::app
