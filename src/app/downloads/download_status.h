// Localized texts of the download toasts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovi::app {

// Indexes into the text tables.
enum class DownloadStatus { Started = 0, Succeeded = 1, Failed = 2, CannotSave = 3 };

// Chinese when the language begins with "zh" or contains "CN", "TW" or "HK" (case-sensitive).
bool is_chinese_language(std::string_view language);

// The language of the environment: the first of LANG, LC_ALL, LC_MESSAGES and LANGUAGE (in that
// order) that is set and valid UTF-8, even when empty; nullopt when none qualifies.
std::optional<std::string> language_from_environment();

// The status text in the language given (even an empty one), else in the environment's language.
// The environment is read on every call.
std::string download_status_text(DownloadStatus status,
                                 std::optional<std::string_view> language = std::nullopt);

}  // namespace tovi::app
