/*
 * Tests the process-wide transfer log: OpenLog starts or empties a file, WriteLog appends
 * time-stamped lines, and after CloseLog writes are dropped. Lines end in CR LF and stay whole
 * when many threads write at once.
 */
#include "net/LogUnit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <thread>
#include <vector>

#include "common/CodePage.h"
#include "common/FileUtil.h"

namespace kvz::net {
namespace {

namespace fs = std::filesystem;

TEST(TransferLog, LineFormatCodePageAndTruncation) {
  fs::path file = fs::temp_directory_path() / "kvz-translog-test.txt";
  ASSERT_TRUE(OpenLog(file.string()));
  WriteLog("UDP S:192.168.1.20 A1F1");
  WriteLog("caf\xC3\xA9");  // UTF-8 inside, code page in the file
  CloseLog();
  WriteLog("not written: logging is off");
  std::string content = *ReadFileBytes(file);
  // Each line is a four-part time stamp, two spaces, the text and CR LF; a full match also proves
  // the write after CloseLog left nothing.
  std::regex form(
      "\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d  UDP S:192\\.168\\.1\\.20 A1F1\r\n"
      "\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d  caf\xE9\r\n");
  EXPECT_TRUE(std::regex_match(content, form)) << content;

  // Opening again starts the file anew.
  ASSERT_TRUE(OpenLog(file.string()));
  CloseLog();
  EXPECT_EQ(fs::file_size(file), 0u);
  fs::remove(file);
}

TEST(TransferLog, UncreatableFileLeavesLoggingOff) {
  // When the folder does not exist, OpenLog fails, logging stays off, and WriteLog does nothing.
  EXPECT_FALSE(OpenLog("/nonexistent-folder/translog.txt"));
  EXPECT_FALSE(IsLogOpen());
  WriteLog("nothing happens");
}

TEST(TransferLog, ManyThreadsWriteWholeLines) {
  fs::path file = fs::temp_directory_path() / "kvz-translog-threads.txt";
  ASSERT_TRUE(OpenLog(file.string()));
  std::vector<std::thread> writers;
  for (int t = 0; t < 8; ++t)
    writers.emplace_back([t] {
      for (int i = 0; i < 200; ++i) WriteLog("thread " + std::to_string(t) + " line " + std::to_string(i));
    });
  for (auto& writer : writers) writer.join();
  CloseLog();
  auto lines = SplitLines(*ReadFileBytes(file));
  // 8 threads × 200 lines = 1600; a lost or interleaved line changes the count or breaks the
  // pattern.
  ASSERT_EQ(lines.size(), 1600u);
  std::regex form("\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d  thread \\d line \\d+");
  for (const auto& line : lines) ASSERT_TRUE(std::regex_match(line, form)) << line;
  fs::remove(file);
}

}  // namespace
}  // namespace kvz::net
