// Turning a name that a page or the engine proposes into a plain file name.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tovi::util {

// The longest file name, in bytes, that Linux file systems take (NAME_MAX).
inline constexpr std::size_t kMaxFileNameBytes = 255;

// The last non-blank segment of `proposed` split at both '/' and '\', trimmed of Unicode white space,
// with control characters (NUL included, and the bidirectional controls that can make a name read
// as another) replaced by '_', and shortened by fit_file_name. "download" when there is no such
// segment, or the segment is "." or "..", or it contains ':'. The result is never empty and never
// names anything outside the folder it is joined onto.
std::string sanitize_file_name(std::string_view proposed);

struct NameParts {
  std::string_view stem;
  std::optional<std::string_view> extension;  // without its dot
};

// The extension is the text after the last '.', unless that '.' is the first character (".env")
// or the name is "..".
NameParts split_extension(std::string_view name);

// `stem` followed by `tail` (a counter, the extension with its dot), within kMaxFileNameBytes: the
// stem is shortened on a UTF-8 boundary as far as needed. nullopt when the tail leaves no room
// for a single character of the stem.
std::optional<std::string> fit_file_name(std::string_view stem, std::string_view tail);

// `name` itself when it fits; else its stem shortened to keep the extension, or, when the
// extension alone is too long for that, the whole name cut at the limit.
std::string fit_file_name(std::string_view name);

}  // namespace tovi::util
