/*
 * Checks every status text in both languages. With the four language variables cleared for each
 * test, it then checks that a given language overrides the environment and that the first set
 * UTF-8 variable decides.
 */
#include "app/downloads/download_status.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

namespace tovi::app {
namespace {

constexpr const char* kLanguageVariables[] = {"LANG", "LC_ALL", "LC_MESSAGES", "LANGUAGE"};

// Clears the language variables for one test and puts the originals back afterwards.
class LanguageEnvironment : public testing::Test {
 protected:
  // Records each value, or its absence, in the same order as kLanguageVariables; TearDown relies
  // on that order to pair them back up.
  void SetUp() override {
    for (const char* name : kLanguageVariables) {
      const char* value = getenv(name);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
  }
  void TearDown() override {
    for (std::size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i]) {
        setenv(kLanguageVariables[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(kLanguageVariables[i]);
      }
    }
  }

 private:
  std::vector<std::optional<std::string>> saved_;
};

TEST(DownloadStatusText, EveryStatusInBothLanguages) {
  struct Case {
    DownloadStatus status;
    const char* english;
    const char* chinese;
  };
  const Case cases[] = {
      {DownloadStatus::Started, "Start downloading~", "开始下载中~"},
      {DownloadStatus::Succeeded, "Download successful, saved to download directory~", "下载成功，已保存到下载目录~"},
      {DownloadStatus::Failed, "Download failed~", "下载失败~"},
      {DownloadStatus::CannotSave, "Cannot save to the download directory~", "无法保存到下载目录~"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(download_status_text(c.status, "en-US"), c.english);
    EXPECT_EQ(download_status_text(c.status, "zh-CN"), c.chinese);
  }
}

TEST_F(LanguageEnvironment, OverrideDecidesWhateverTheEnvironmentHolds) {
  // LANG says Chinese, yet only the given language decides: uppercase "ZH", empty and "cn" still
  // give English.
  setenv("LANG", "zh_CN.UTF-8", 1);
  struct Case {
    const char* language;
    bool chinese;
  };
  const Case cases[] = {
      {"zh-CN", true}, {"zh", true},  {"zh-Hans", true}, {"en-HK", true}, {"pt-TW", true},
      {"en-US", false}, {"ZH", false}, {"", false},       {"cn", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    EXPECT_EQ(download_status_text(DownloadStatus::Failed, c.language), c.chinese ? "下载失败~" : "Download failed~");
  }
}

TEST_F(LanguageEnvironment, NoVariableGivesEnglish) {
  // SetUp cleared all four variables, so nothing qualifies and the text is English.
  EXPECT_EQ(download_status_text(DownloadStatus::Failed), "Download failed~");
}

TEST_F(LanguageEnvironment, FirstSetVariableInOrderDecides) {
  setenv("LC_ALL", "zh_CN.UTF-8", 1);
  EXPECT_EQ(download_status_text(DownloadStatus::Failed), "下载失败~");

  // LANG comes first, and counts even when empty.
  setenv("LANG", "", 1);
  // An empty LANG is set and valid UTF-8, so it wins over LC_ALL and, not being Chinese, gives
  // English.
  EXPECT_EQ(download_status_text(DownloadStatus::Failed), "Download failed~");

  unsetenv("LANG");
  unsetenv("LC_ALL");
  setenv("LANGUAGE", "zh_TW", 1);
  EXPECT_EQ(download_status_text(DownloadStatus::Failed), "下载失败~");
}

TEST_F(LanguageEnvironment, ValueThatIsNotUtf8IsPassedOver) {
  // LANG fails the UTF-8 check and LC_ALL was cleared, so LC_MESSAGES decides.
  setenv("LANG", "en_US.\xff", 1);
  setenv("LC_MESSAGES", "zh_HK", 1);
  EXPECT_EQ(download_status_text(DownloadStatus::Started), "开始下载中~");
}

}  // namespace
}  // namespace tovi::app
