/*
 * Picks a download status text from one of two fixed tables, Chinese or English. The caller may
 * give a language; otherwise the environment is read again on each call.
 */
#include "app/downloads/download_status.h"

#include <array>
#include <cstdlib>

#include "util/utf8.h"

namespace tovi::app {

namespace {

// Rows follow the DownloadStatus values, so this order must match the enum.
constexpr std::array<std::string_view, 4> kEnglish = {
    "Start downloading~",
    "Download successful, saved to download directory~",
    "Download failed~",
    "Cannot save to the download directory~",
};

constexpr std::array<std::string_view, 4> kChinese = {
    "开始下载中~",
    "下载成功，已保存到下载目录~",
    "下载失败~",
    "无法保存到下载目录~",
};

}  // namespace

// "CN", "TW" or "HK" anywhere in the text counts, so "en-HK" and "pt-TW" are Chinese.
bool is_chinese_language(std::string_view language) {
  return language.starts_with("zh") || language.find("CN") != std::string_view::npos ||
         language.find("TW") != std::string_view::npos || language.find("HK") != std::string_view::npos;
}

std::optional<std::string> language_from_environment() {
  // LANG comes before LC_ALL here, and a set but empty value still stops the search.
  for (const char* name : {"LANG", "LC_ALL", "LC_MESSAGES", "LANGUAGE"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && util::is_valid_utf8(value)) return std::string(value);
  }
  return std::nullopt;
}

std::string download_status_text(DownloadStatus status, std::optional<std::string_view> language) {
  bool chinese = false;
  if (language) {
    chinese = is_chinese_language(*language);
  } else if (const auto from_environment = language_from_environment()) {
    chinese = is_chinese_language(*from_environment);
  }
  const auto index = static_cast<std::size_t>(status);
  // at throws std::out_of_range for a status value outside 0 to 3.
  return std::string(chinese ? kChinese.at(index) : kEnglish.at(index));
}

}  // namespace tovi::app
