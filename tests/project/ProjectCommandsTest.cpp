/*
 * Runs the built kvz command-line program as a child process and checks its exit codes and exact
 * output bytes against what the project library produces when called in-process. Each test keeps
 * its files in the per-test folder given by TempFolderTest. Projects come either from `kvz new` or
 * from WriteFixture, which saves a project built with the ProjectFixture helpers. Kvz routes the
 * program's stdout and stderr into fixed files in that folder, so each run overwrites the previous
 * run's captures. Success cases compare against TProject, GenTable, TableBytes and NameListBytes;
 * failure cases expect exit code 2, empty stdout and a single line on stderr.
 */
#include <gtest/gtest.h>

#include "support/TempFolder.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "ProjectFixture.h"
#include "common/CodePage.h"
#include "common/FileUtil.h"
#include "project/DeviceTables.h"

namespace kvz {
namespace {

namespace fs = std::filesystem;
using test::AddBuilding;
using test::AddDevice;
using test::AddMonitor;
using test::AddNode;
using test::AddResource;

// Result of one run: the exit status, or -1 when the child did not exit normally, plus the
// captured stdout and stderr bytes.
struct TRun {
  int ExitCode;
  std::string Out;
  std::string Err;
};

class ProjectCommandsTest : public TempFolderTest {
 protected:
  // Runs build/bin/kvz with `arguments` (already quoted for the shell).
  TRun Kvz(const std::string& arguments) const {
    // Consecutive runs reuse these two file names; a capture that cannot be read comes back as "?"
    // rather than stopping the test.
    const std::string out = PathOf("stdout"), err = PathOf("stderr");
    // std::system goes through the shell, so the caller must quote any argument that holds spaces
    // or shell characters.
    int status = std::system(
        (std::string(KVZ_BINARY_DIR) + "/bin/kvz " + arguments + " >" + out + " 2>" + err).c_str());
    // WIFEXITED is false when the child ended on a signal; -1 then differs from every real exit
    // code, including the 0 and 2 the tests expect.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFileBytes(out).value_or("?"),
            ReadFileBytes(err).value_or("?")};
  }

  // A project with a name outside ASCII, a building, a virtual monitor and a video resource.
  std::string WriteFixture() const {
    TProject project;
    project.Name = "Caf\xC3\xA9";
    AddBuilding(project, "B1", "1", "North");
    // Node 3 holds both a door-station list and a monitor list, and it belongs to building B1; the
    // dsnl, imglmap and vres cases below filter on it.
    TIPNode& unit = AddNode(project, 3, ipntDSandIM, "Unit", "3", "B1");
    AddDevice(*unit.DSNodes(), kNodeTypeDS, "01", "0",
              "Entr\xC3\xA9"
              "e");
    // This monitor name holds a character the 8-bit code page cannot hold: the dsnl table writes
    // it as "?", and the names export switches to UTF-8 with a byte-order mark.
    AddMonitor(unit, "01", "01", "Flat \xE4\xB8\xAD");
    AddMonitor(unit, "02", "02", "Guest", "201");
    AddResource(unit, 1, "Door");
    // A disabled second resource; info on this fixture still reports one video resource.
    AddResource(unit, 2, "Off", false);
    // The gate node has no building, and its row is the last one of the room table.
    AddNode(project, 201, ipntGL, "Gate", "9");
    const std::string file = PathOf("fixture.pf");
    project.SaveToFile(file);
    return file;
  }
};

TEST_F(ProjectCommandsTest, NewWritesTheAddressPlanAndInfoSumsItUp) {
  const std::string file = PathOf("new.pf");
  // The counts 2, 1 and 3 yield six nodes; the checks fix the third node's generated name and put
  // the sixth node in the 10.0.5 segment.
  TRun created = Kvz("new " + file + " --name Site --cs 2 --gu 1 --dsim 3 --ipseg 10.0.5 --right-align");
  ASSERT_EQ(created.ExitCode, 0) << created.Err;
  TProject project;
  ASSERT_TRUE(project.LoadFromFile(file));
  EXPECT_EQ(project.IPNodes.Count(), 6);
  EXPECT_EQ(project.IPNodes[2].Name, "Unit_003");
  EXPECT_EQ(project.IPNodes[5].IP, "10.0.5.201");
  EXPECT_TRUE(project.RightAlignCode);

  TRun info = Kvz("info " + file);
  EXPECT_EQ(info.ExitCode, 0);
  EXPECT_EQ(info.Out, "name: Site\nipnodes: 6\ndevices: 0\nbuildings: 0\nvideoresources: 0\n");
  // --json comes before the command name and prints the same counts as one JSON line; the name's
  // non-ASCII bytes pass through unchanged, and devices counts the door device plus both monitors.
  const std::string fixture = WriteFixture();
  EXPECT_EQ(Kvz("--json info " + fixture).Out,
            "{\"name\":\"Caf\xC3\xA9\",\"ipnodes\":2,\"devices\":3,\"buildings\":1,\"videoresources\":1}\n");
}

// Each case needs byte equality with GenTable followed by TableBytes on the same loaded project,
// so the CLI adds nothing of its own; building and node are the command-line filters, with ""
// meaning none.
TEST_F(ProjectCommandsTest, TableWritesTheExactBytesOfEveryKind) {
  const std::string file = WriteFixture();
  TProject project;
  ASSERT_TRUE(project.LoadFromFile(file));
  const struct {
    const char* arguments;
    TTableKind kind;
    const char* building;
    const char* node;
  } cases[] = {{"room", tkRoom, "", ""},
               {"room --building B1", tkRoom, "B1", ""},
               {"gateway", tkGateway, "", ""},
               {"dsnl --building B1 --node N3", tkDSNameList, "B1", "N3"},
               {"dsnl-unicode --node N3", tkDSNameListUnicode, "", "N3"},
               {"imnl --node N201", tkIMNameList, "", "N201"},
               {"imglmap --node N3", tkIMMapGL, "", "N3"},
               {"vres --node N3", tkVRes, "", "N3"},
               {"intercom", tkIntercom, "", ""},
               {"sip", tkSip, "", ""}};
  for (const auto& c : cases) {
    TRun run = Kvz("table " + file + " " + c.arguments);
    EXPECT_EQ(run.ExitCode, 0) << c.arguments << ": " << run.Err;
    EXPECT_EQ(run.Out, TableBytes(c.kind, GenTable(project, c.kind, c.building, c.node))) << c.arguments;
  }
  // The bytes themselves: the code page for the 8-bit list, UTF-8 after the mark for the Unicode one.
  EXPECT_NE(Kvz("table " + file + " dsnl").Out.find("value=,301,[301]Flat ?,65535"), std::string::npos);
  EXPECT_EQ(Kvz("table " + file + " dsnl-unicode").Out.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_TRUE(Kvz("table " + file + " room").Out.ends_with("value=,201,9,Gate,1,0,0"));

  // With -o the table goes to a file and not to stdout; the file holds the unfiltered room table,
  // and the device name appears in the code page's single-byte form, not as the UTF-8 bytes held
  // in memory.
  ASSERT_EQ(Kvz("table " + file + " room -o " + PathOf("room.csv")).ExitCode, 0);
  EXPECT_EQ(ReadFileBytes(PathOf("room.csv")), TableBytes(tkRoom, project.GenBuildingRoomTable("")));
  EXPECT_NE(ReadFileBytes(PathOf("room.csv"))
                ->find("Entr\xE9"
                       "e"),
            std::string::npos);
}

// Every bad input must exit with 2, print nothing on stdout, and write exactly one line to stderr
// that contains the expected phrase.
TEST_F(ProjectCommandsTest, BadInputExitsWithTwoAndWritesNothing) {
  const std::string file = WriteFixture();
  TProject project;
  ASSERT_TRUE(project.LoadFromFile(file));
  // A non-numeric device address still saves, but the room table then refuses the project with an
  // address-of-device message.
  project.IPNodes[0].DSNodes()->GetNodeByAddr("01")->Addr = "A1";
  const std::string broken = PathOf("broken.pf");
  project.SaveToFile(broken);
  fs::path notXml = FFolder / "text.pf";
  // The write is asserted to return false here, as at every call in these tests, before info reads
  // the text file.
  ASSERT_FALSE(WriteFileAtomic(notXml, "plain text"));

  const struct {
    std::string arguments;
    const char* message;
  } cases[] = {
      {"table " + file + " vres", "needs --node"},
      {"table " + file + " vres --node nobody", "no IP node with ID nobody"},
      {"table " + file + " room --building nowhere", "no building with ID nowhere"},
      {"table " + file + " gateway --node N3", "takes no --node"},
      {"table " + file + " shelf", "KIND"},
      {"table " + broken + " room -o " + PathOf("out.csv"), "address of device"},
      {"info " + notXml.string(), "not an XML file"},
      {"info " + PathOf("missing.pf"), "cannot be read"},
      {"new " + PathOf("x.pf") + " --cs 32 --dsim 169", "guard units"},
      {"new " + PathOf("x.pf") + " --ipseg 10.0.255", "--ipseg"},
  };
  for (const auto& c : cases) {
    TRun run = Kvz(c.arguments);
    EXPECT_EQ(run.ExitCode, 2) << c.arguments;
    EXPECT_EQ(run.Out, "") << c.arguments;
    EXPECT_NE(run.Err.find(c.message), std::string::npos) << c.arguments << ": " << run.Err;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
  }
  // The failing `table -o` and `new` runs must not leave their output files behind.
  EXPECT_FALSE(fs::exists(PathOf("out.csv")));
  EXPECT_FALSE(fs::exists(PathOf("x.pf")));
}

TEST_F(ProjectCommandsTest, NamesExportAndImportChangeOnlyWhatTheFileSays) {
  const std::string file = WriteFixture();
  const std::string list = PathOf("names.csv");
  ASSERT_EQ(Kvz("names export " + file + " " + list).ExitCode, 0);
  // A name outside the code page makes the file UTF-8 with a byte-order mark, so it comes back whole.
  const std::string bytes = *ReadFileBytes(list);
  EXPECT_TRUE(bytes.starts_with(
      "\xEF\xBB\xBFID,TYPE,IP,GATEWAY_SN,ADDR,INPUT,NAME\r\nN3,IP_DSIM,10.0.0.3,3,0,3,Unit\r\n"))
      << bytes;
  // DecodeTextFile turns the exported bytes into editable text, and NameListBytes encodes the
  // edited text back to file bytes.
  std::string text = DecodeTextFile(bytes);
  EXPECT_NE(text.find(",Flat \xE4\xB8\xAD\r\n"), std::string::npos) << text;

  // The 7 replaced characters are ",Unit\r\n"; the new name holds a comma, so it is written
  // quoted, and import must parse the quoting.
  text.replace(text.find(",Unit\r\n"), 7, ",\"Unit, east\"\r\n");
  ASSERT_FALSE(WriteFileAtomic(list, NameListBytes(text)));
  TRun imported = Kvz("names import " + file + " " + list);
  ASSERT_EQ(imported.ExitCode, 0) << imported.Err;
  TProject project;
  ASSERT_TRUE(project.LoadFromFile(file));
  EXPECT_EQ(project.IPNodes[0].Name, "Unit, east");
  // The monitor name outside the code page comes back unchanged through export and import.
  EXPECT_EQ(project.IPNodes[0].IMNodes()->GetNodeByAddr("01")->Name, "Flat \xE4\xB8\xAD");

  const std::string before = *ReadFileBytes(file);
  // Two refused lists: one with a lower-case header, and one that names N3 twice with a
  // non-numeric GATEWAY_SN in its second row; each must exit 2 and leave the project file
  // unchanged byte for byte.
  for (const std::string& bad :
       {std::string("id,type,ip,gateway_sn,addr,input,name\r\nN3,GU,,3,0,3,X"),
        std::string("ID,TYPE,IP,GATEWAY_SN,ADDR,INPUT,NAME\r\nN3,GU,,3,0,3,X\r\nN3,GU,,three,0,3,Y")}) {
    ASSERT_FALSE(WriteFileAtomic(list, bad));
    TRun refused = Kvz("names import " + file + " " + list);
    EXPECT_EQ(refused.ExitCode, 2) << refused.Err;
    EXPECT_EQ(*ReadFileBytes(file), before) << "the project file is untouched";
  }
}

}  // namespace
}  // namespace kvz
