/*
 * Runs the built kvz program through the shell and checks its value and lib commands by exit code,
 * standard output and standard error. Kvz redirects both streams into files in a scratch folder
 * and reads them back before that folder is removed. Value cases pair a data type number with a
 * text or hex argument. Lib cases work in a temporary library folder passed with --lib, except the
 * last, which uses the library beside the program.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "LibraryFixture.h"

namespace kvz {
namespace {

struct TRun {
  int ExitCode = -1;
  std::string Out, Err;
};

// Reads in binary mode, so line ends arrive exactly as the program wrote them.
std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs build/bin/kvz with the arguments (already quoted for the shell).
TRun Kvz(const std::string& arguments) {
  TTempFolder scratch;
  std::string command = std::string(KVZ_BINARY_DIR) + "/bin/kvz " + arguments + " >" +
                        (scratch.Path / "out").string() + " 2>" + (scratch.Path / "err").string();
  // std::system returns a wait status, from which WEXITSTATUS takes the program's exit code.
  int status = std::system(command.c_str());
  return {WEXITSTATUS(status), ReadAll(scratch.Path / "out"), ReadAll(scratch.Path / "err")};
}

TEST(ValueCommands, AgreeWithTheWorkedExamples) {
  // Each tuple is a data type, the argument and the hex the command must print. An empty hex means
  // the value cannot be encoded, yet the command still exits 0 and prints an empty line.
  const std::tuple<int, std::string, std::string> encodes[] = {
      {0, "0", "00"},
      {0, "1", "01"},
      {6, "65536", ""},
      {6, "256", "0100"},
      {7, "-2", "FFFE"},
      {8, "21.5", "0C33"},
      {8, "0.5", "0032"},
      {8, "0", "0000"},
      {9, "31.31.31", "FFDF"},
      {9, "1.2", ""},
      {10, "13:45:30", "0D2D1E"},
      {11, "12/31/2024", "1F0C18"},
      {12, "4294967295", "FFFFFFFF"},
      {14, "1.5", "3FC00000"},
      {16, "'12/31/2024 13:45:30'", "1F0C180D2D1E"},
      {17, "abc", "6162632020202020"},
      {19, "0A1", "0A"},
      {19, "0AZZ", "0A20"},
      {25, "192.168.1.10", "3139322E3136382E3030312E303130"},
      {25, "''", "3235352E3235352E3235352E323535"},
      {21, "x", ""},
  };
  for (const auto& [type, text, hex] : encodes) {
    // The text reaches the shell unquoted, so cases with a space or an empty value carry their own
    // quotes.
    TRun run = Kvz("value encode " + std::to_string(type) + " " + text);
    EXPECT_EQ(run.ExitCode, 0) << text << run.Err;
    EXPECT_EQ(run.Out, hex + "\n") << type << " " << text;
  }
  // Each tuple is a data type, the reply hex and the expected display text. The last case passes
  // --old, whose text is printed unchanged for a type without conversion.
  const std::tuple<int, std::string, std::string> decodes[] = {
      {0, "02", "0"},
      {7, "FFFE", "-2"},
      {8, "0032", ".50"},
      {8, "0C28", "21.28"},
      {9, "FFDF", "31.31.31"},
      {10, "0D2D1E", "13:45:30"},
      {11, "1F0C18", "12/31/2024"},
      {12, "FFFFFFFF", "4294967295"},
      {13, "FFFFFFFF", "-1"},
      {25, "3139322E3136382E3030312E303130", "192.168.1.10"},
      {21, "00 --old kept", "kept"},
  };
  for (const auto& [type, hex, text] : decodes) {
    TRun run = Kvz("value decode " + std::to_string(type) + " " + hex);
    EXPECT_EQ(run.ExitCode, 0) << hex << run.Err;
    EXPECT_EQ(run.Out, text + "\n") << type << " " << hex;
  }
}

TEST(ValueCommands, RefuseUnreadableInputWithExitTwoAndNothingOnStdout) {
  // Each refusal gives exit code 2, an empty standard output and a message on standard error. Here
  // ZZ is not hex, and '' is an empty reply.
  for (const std::string arguments : {"value encode 2 abc", "value encode 11 2024-12-31", "value decode 8 ZZ",
                                      "value decode 6 ''", "value decode 11 000000"}) {
    TRun run = Kvz(arguments);
    EXPECT_EQ(run.ExitCode, 2) << arguments;
    EXPECT_EQ(run.Out, "") << arguments;
    EXPECT_NE(run.Err, "") << arguments;
  }
  // The message quotes the text that could not be read.
  EXPECT_NE(Kvz("value encode 2 abc").Err.find("\"abc\" is not a valid integer"), std::string::npos);
}

TEST(LibCommands, ImportListAndRemoveInALibraryFolder) {
  TTempFolder folder;
  // Every run below names the same temporary library, so the commands see one another's changes.
  std::string lib = "--lib '" + (folder.Path / "lib").string() + "' ";
  std::string view = "'" + (ShippedLibrary() / "KVZ-DS120.dvf").string() + "'";

  TRun imported = Kvz(lib + "lib import " + view);
  ASSERT_EQ(imported.ExitCode, 0) << imported.Err;
  // Import prints the new view ID followed by a newline, which is cut off here.
  std::string viewID = imported.Out.substr(0, imported.Out.size() - 1);
  EXPECT_EQ(viewID.size(), 32u);
  // A list line holds the view ID, class, device type, version and view name, separated by spaces.
  // With --json, the same fields form one object per line.
  EXPECT_EQ(Kvz(lib + "lib list").Out, viewID + " DS KVZ-DS120 01.00.00 Standard door station\n");
  EXPECT_EQ(
      Kvz(lib + "--json lib list").Out,
      R"({"viewid":")" + viewID +
          R"(","class":"DS","devicetype":"KVZ-DS120","version":"01.00.00","viewname":"Standard door station"})"
          "\n");

  // The index is read before the refused import, so the check below shows it stayed byte for byte
  // the same.
  std::string index = ReadAll(folder.Path / "lib" / "DevList.xml");
  TRun refused = Kvz(lib + "lib import '" + (ShippedLibrary() / "DataType.xml").string() + "'");
  EXPECT_EQ(refused.ExitCode, 2);
  EXPECT_EQ(refused.Out, "");
  EXPECT_NE(refused.Err.find("Invalid device view file!"), std::string::npos);
  EXPECT_EQ(ReadAll(folder.Path / "lib" / "DevList.xml"), index);

  // Removing an ID the library does not hold fails with exit code 2.
  EXPECT_EQ(Kvz(lib + "lib remove NOSUCHID").ExitCode, 2);
  TRun removed = Kvz(lib + "lib remove " + viewID);
  EXPECT_EQ(removed.ExitCode, 0) << removed.Err;
  EXPECT_EQ(Kvz(lib + "lib list").Out, "");
  // Removal also deletes the view file the import stored in the library as ID.dvf.
  EXPECT_FALSE(std::filesystem::exists(folder.Path / "lib" / (viewID + ".dvf")));
}

TEST(LibCommands, NameTheEntriesTheyLeaveOutAndNeverRemoveThem) {
  TTempFolder folder;
  std::string lib = "--lib '" + (folder.Path / "lib").string() + "' ";
  // An index entry that points at one of the library's own catalogue files: list must skip it with
  // a warning, and remove must refuse it, so the catalogue survives.
  folder.Write("lib/DataType.xml", "<Root/>");
  folder.Write("lib/DevList.xml", R"(<Root><View ID="A" DeviceClass="DS" DeviceType="X" Version="1"
      ViewName="Own" FileName="a.dvf"/><View ID="T" ViewName="Bad" FileName="DataType.xml"/></Root>)");
  TRun list = Kvz(lib + "lib list");
  EXPECT_EQ(list.ExitCode, 0);
  EXPECT_EQ(list.Out, "A DS X 1 Own\n");
  EXPECT_EQ(list.Err,
            "warning: Library entry T (Bad) is left out: its file \"DataType.xml\" is a file of the library "
            "itself\n");
  TRun remove = Kvz(lib + "lib remove T");
  EXPECT_EQ(remove.ExitCode, 2);
  EXPECT_NE(remove.Err.find("Library entry T was left out"), std::string::npos) << remove.Err;
  EXPECT_EQ(ReadAll(folder.Path / "lib" / "DataType.xml"), "<Root/>");
}

TEST(LibCommands, ListsTheLibraryBesideTheProgramByDefault) {
  TRun run = Kvz("lib list");
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_NE(run.Out.find(" IPG KVZ-IPG200 01.00.00 Standard gateway\n"), std::string::npos) << run.Out;
  // Without --lib, the library beside the program is used, and its listing has exactly five lines.
  EXPECT_EQ(std::count(run.Out.begin(), run.Out.end(), '\n'), 5);
}

}  // namespace
}  // namespace kvz
