/*
 * Tests the file and program-folder helpers. WriteFileAtomic gives a value that is false on
 * success and, on failure, holds a message. The tests check that a write leaves no extra entry
 * beside its target, that a failure leaves a folder target as it was, and that writing through a
 * symbolic link replaces the linked file and keeps its permissions. ReadFileBytes gives nothing
 * for an absent path or a folder. The path tests cover stripping a final bin component, making
 * file-name parts safe, and telling a build tree from an installed layout.
 */
#include "common/FileUtil.h"

#include "common/AppPath.h"

#include <gtest/gtest.h>

#include "support/TempFolder.h"

#include <filesystem>

namespace kvz {
namespace {

namespace fs = std::filesystem;

// The base fixture supplies FFolder, the folder every test here writes into; the entry counts
// below rely on it holding only what the test itself made.
class FileUtilTest : public TempFolderTest {};

TEST_F(FileUtilTest, AtomicWriteReplacesAndLeavesNoTemporary) {
  fs::path file = FFolder / "project.pf";
  ASSERT_FALSE(WriteFileAtomic(file, "first"));
  // The content is built with an explicit length of 7 so it keeps its embedded zero byte; a write
  // or read that stopped at the first zero would fail the comparison below.
  ASSERT_FALSE(WriteFileAtomic(file, std::string("sec\0ond", 7)));
  EXPECT_EQ(ReadFileBytes(file), std::string("sec\0ond", 7));
  // Exactly one entry in the folder means the replacement left no temporary file next to the
  // target.
  EXPECT_EQ(std::distance(fs::directory_iterator(FFolder), fs::directory_iterator()), 1);
}

TEST_F(FileUtilTest, FailedWriteKeepsTheOldFileAndNamesIt) {
  fs::path file = FFolder / "missing-folder" / "project.pf";
  // The parent folder does not exist, so the write must fail, and its message must name that
  // folder.
  auto error = WriteFileAtomic(file, "x");
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("missing-folder"), std::string::npos);

  // A target that is a folder cannot be replaced by a file: the folder stays as it was.
  fs::path folder = FFolder / "taken";
  fs::create_directories(folder / "inner");
  EXPECT_TRUE(WriteFileAtomic(folder, "x"));
  EXPECT_TRUE(fs::is_directory(folder / "inner"));
  // Only "taken" is left in the folder, so the refused write left no temporary file behind either.
  EXPECT_EQ(std::distance(fs::directory_iterator(FFolder), fs::directory_iterator()), 1);
}

TEST_F(FileUtilTest, ReplacingKeepsPermissionsAndLinks) {
  fs::path file = FFolder / "project.pf";
  ASSERT_FALSE(WriteFileAtomic(file, "first"));
  // The mode is narrowed to owner read and write so that the check at the end can tell a
  // carried-over mode from a freshly created one.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  fs::path link = FFolder / "link.pf";
  fs::create_symlink(file, link);

  // Writing through the link must change the file it points to, while the link itself stays a
  // link.
  ASSERT_FALSE(WriteFileAtomic(link, "second"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFileBytes(file), "second");
  // Masking with perms::all drops any bits that are not permissions before the comparison.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(FileUtilTest, ReadingWhatIsNoFileGivesNothing) {
  EXPECT_FALSE(ReadFileBytes(FFolder / "absent"));
  // A folder is no file, so reading it gives nothing rather than an empty string.
  EXPECT_FALSE(ReadFileBytes(FFolder));
}

TEST(AppPath, BinFolderGivesItsParentAsApplicationFolder) {
  EXPECT_EQ(ApplicationFolderOf("/opt/kvz/bin"), fs::path("/opt/kvz"));
  // A trailing separator and any letter case still count as bin.
  EXPECT_EQ(ApplicationFolderOf("/opt/kvz/Bin/"), fs::path("/opt/kvz"));
  EXPECT_EQ(ApplicationFolderOf("/opt/kvz/BIN"), fs::path("/opt/kvz"));
  EXPECT_EQ(ApplicationFolderOf("/opt/kvz/tools"), fs::path("/opt/kvz/tools"));
  // Only a whole component named bin is stripped; "binary" and "tools" are kept as they are.
  EXPECT_EQ(ApplicationFolderOf("/opt/kvz/binary"), fs::path("/opt/kvz/binary"));
  EXPECT_EQ(LibraryFolder(), ApplicationFolder() / "Lib");
}

TEST(SafeFileNamePart, KeepsTheNameInsideItsFolder) {
  // In these cases each separator, colon, control character and reserved sign becomes one
  // underscore. "../" becomes three underscores and "..." keeps only its last dot, while a single
  // dot inside a name and non-ASCII letters stay.
  const std::pair<std::string, std::string> cases[] = {
      {"North", "North"},
      {"../A/B:C", "___A_B_C"},
      {"..\\..\\x", "______x"},
      {"a\tb\nc\x7f", "a_b_c_"},
      {"...", "__."},
      {"<>|*?\"", "______"},
      {"Bloc Süd 1.2", "Bloc Süd 1.2"},  // blanks, single dots and letters beyond ASCII stay
      {"", ""},
  };
  // The input name is streamed into the failure message to show which case failed.
  for (const auto& [name, expected] : cases) EXPECT_EQ(SafeFileNamePart(name), expected) << name;
}

// A build keeps everything together; an installation under a prefix reads its shipped files from
// share/kv-zerevur and keeps the user's settings in the user's configuration folder.
TEST_F(FileUtilTest, InstalledLayoutSeparatesShippedAndUserFiles) {
  // These folders decide the outcome: the build tree holds Lib directly, while the prefix holds it
  // under its share folder.
  fs::create_directories(FFolder / "build" / "Lib");
  fs::create_directories(FFolder / "usr" / "share" / "kv-zerevur" / "Lib");
  const TProgramFolders build = ProgramFoldersOf(FFolder / "build" / "bin", "/home/u", "");
  // In the build tree the data folder is bin's parent, and settings and languages stay in bin
  // itself.
  EXPECT_FALSE(build.Installed);
  EXPECT_EQ(build.Data, FFolder / "build");
  EXPECT_EQ(build.Settings, FFolder / "build" / "bin");
  EXPECT_EQ(build.Languages, FFolder / "build" / "bin");

  const TProgramFolders installed = ProgramFoldersOf(FFolder / "usr" / "bin", "/home/u", "");
  EXPECT_TRUE(installed.Installed);
  EXPECT_EQ(installed.Data, FFolder / "usr" / "share" / "kv-zerevur");
  EXPECT_EQ(installed.Languages, installed.Data);
  // With an empty third argument, settings go under .config in the home folder that was passed in.
  EXPECT_EQ(installed.Settings, fs::path("/home/u/.config/kv-zerevur"));
  // A non-empty third argument replaces the home folder's .config as the base for settings.
  EXPECT_EQ(ProgramFoldersOf(FFolder / "usr" / "bin", "/home/u", "/cfg").Settings,
            fs::path("/cfg/kv-zerevur"));
}

}  // namespace
}  // namespace kvz
