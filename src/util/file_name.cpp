#include "util/file_name.h"

#include "util/utf8.h"

namespace tovi::util {

namespace {

constexpr std::string_view kFallbackName = "download";

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Marks and embeddings that turn the direction of text: "invoice\u202Efdp.exe" shows as
// "invoiceexe.pdf". The engine's own downloads replace them too.
bool is_bidirectional_control(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// C0 controls, DEL, C1 controls and bidirectional controls: NUL would cut the name short at the
// system call and the others can disguise what the name shows.
std::string replace_control_characters(std::string_view segment) {
  std::string result;
  result.reserve(segment.size());
  while (!segment.empty()) {
    const auto point = decode_utf8(segment);
    if (!point) {
      // Not UTF-8: keep the byte unless it is an ASCII control.
      const auto byte = static_cast<unsigned char>(segment[0]);
      result += byte < 0x20 || byte == 0x7F ? '_' : segment[0];
      segment.remove_prefix(1);
      continue;
    }
    const char32_t c = point->value;
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || is_bidirectional_control(c)) {
      result += '_';
    } else {
      result.append(segment.substr(0, point->length));
    }
    segment.remove_prefix(point->length);
  }
  return result;
}

}  // namespace

std::string sanitize_file_name(std::string_view proposed) {
  std::string_view chosen;
  std::size_t end = proposed.size();
  while (true) {
    std::size_t start = end;
    while (start > 0 && !is_separator(proposed[start - 1])) --start;
    const std::string_view segment = trim_unicode_white_space(proposed.substr(start, end - start));
    if (!segment.empty()) {
      chosen = segment;
      break;
    }
    if (start == 0) break;
    end = start - 1;
  }
  if (chosen.empty() || chosen == "." || chosen == ".." || chosen.find(':') != std::string_view::npos) {
    return std::string(kFallbackName);
  }
  return fit_file_name(replace_control_characters(chosen));
}

NameParts split_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name == "..") return {name, std::nullopt};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

std::optional<std::string> fit_file_name(std::string_view stem, std::string_view tail) {
  if (tail.size() >= kMaxFileNameBytes) return std::nullopt;
  const std::string_view kept = utf8_prefix(stem, kMaxFileNameBytes - tail.size());
  if (kept.empty() && !stem.empty()) return std::nullopt;
  return std::string(kept).append(tail);
}

std::string fit_file_name(std::string_view name) {
  if (name.size() <= kMaxFileNameBytes) return std::string(name);
  const NameParts parts = split_extension(name);
  if (parts.extension) {
    if (auto fitted = fit_file_name(parts.stem, "." + std::string(*parts.extension))) return *std::move(fitted);
  }
  return std::string(utf8_prefix(name, kMaxFileNameBytes));
}

}  // namespace tovi::util
