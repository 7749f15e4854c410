#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "common/FileUtil.h"

namespace kvz {

// A fresh folder per test (named after the test and the process, so parallel runs never share one),
// removed after the test.
class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    FFolder = std::filesystem::temp_directory_path() / ("kvz-" + std::string(info->test_suite_name()) + "-" +
                                                        info->name() + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(FFolder);
    std::filesystem::create_directories(FFolder);
  }
  void TearDown() override { std::filesystem::remove_all(FFolder); }

  void WriteFile(std::string_view name, std::string_view bytes) {
    ASSERT_FALSE(WriteFileAtomic(FFolder / name, bytes)) << name;
  }
  std::string ReadFile(std::string_view name) { return ReadFileBytes(FFolder / name).value_or("<missing>"); }
  std::string PathOf(std::string_view name) const { return (FFolder / name).string(); }

  std::filesystem::path FFolder;
};

}  // namespace kvz
