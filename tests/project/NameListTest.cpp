/*
 * Tests the name list, a CSV export of every node and device that an import writes back into a
 * project. GenExportRoomTable builds the text, and NameListBytes encodes it. The encoding is 8-bit
 * when the code page holds every character, otherwise UTF-8 after a byte-order mark.
 * ImportNameList returns false for a file it rejects and throws EConvertError on a field that is
 * not a number. SaveToText snapshots a project so a test can compare it before and after an
 * import.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "ProjectFixture.h"
#include "common/CodePage.h"
#include "common/ConvertError.h"

namespace kvz {
namespace {

using test::AddDevice;
using test::AddMonitor;
using test::AddNode;
using test::Lines;

const std::string kHeader = "ID,TYPE,IP,GATEWAY_SN,ADDR,INPUT,NAME";

// A node of every type, with names that need quoting.
class NameListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AddDevice(*AddNode(FProject, 1, ipntCS, "Lobby", "8").CSNodes(), kNodeTypeCS, "01", "5", "Hall, east",
              "C1");
    TIPNode& unit = AddNode(FProject, 3, ipntDSandIM, "Unit \"3\"", "3");
    AddDevice(*unit.DSNodes(), kNodeTypeDS, "01", "0", "Entry", "D1");
    AddMonitor(unit, "02", "02", " Smith, John ");
    AddDevice(*AddNode(FProject, 4, ipntDS, "Gate", "1").DSNodes(), kNodeTypeDS, "03", "02", "Door", "D2");
    AddMonitor(AddNode(FProject, 5, IpntIM, "Mon", "5"), "01", "07", "Caf\xC3\xA9");
    AddNode(FProject, 6, ipntNone, "Nothing");
    AddNode(FProject, 201, ipntGL, "Guard", "9");
  }
  std::string NameOf(int nodeID) { return FProject.IPNodes.GetNodeByNodeID(nodeID)->Name; }
  // Picks a node's CS, DS or IM list through a member function pointer and returns the device at
  // that address.
  TBaseDeviceNode& Device(int nodeID, TDeviceNodes* (TIPNode::*list)() const, const std::string& addr) {
    return *(FProject.IPNodes.GetNodeByNodeID(nodeID)->*list)()->GetNodeByAddr(addr);
  }

  TProject FProject;
};

TEST_F(NameListTest, ExportListsEveryNodeAndDeviceAndQuotesWhatNeedsIt) {
  // Node rows use N plus the node number as ID and 0 as ADDR, and monitors get IDs like N3-IM02.
  // Fields with commas, quotes or edge spaces are quoted, with inner quotes doubled. Node 6, of
  // type ipntNone, is left out.
  EXPECT_EQ(FProject.GenExportRoomTable(),
            Lines({kHeader, "N1,IP_CS,10.0.0.1,1,0,8,Lobby", "C1,CS,10.0.0.1,1,01,5,\"Hall, east\"",
                   "N3,IP_DSIM,10.0.0.3,3,0,3,\"Unit \"\"3\"\"\"", "D1,DS,10.0.0.3,3,01,0,Entry",
                   "N3-IM02,IM,10.0.0.3,3,02,02,\" Smith, John \"", "N4,IP_DS,10.0.0.4,4,0,1,Gate",
                   "D2,DS,10.0.0.4,4,03,02,Door", "N5,IP_IM,10.0.0.5,5,0,5,Mon",
                   "N5-IM01,IM,10.0.0.5,5,01,07,Caf\xC3\xA9", "N201,GU,10.0.0.201,201,0,9,Guard"}));
  TProject guardOnly;
  AddNode(guardOnly, 201, ipntGL, "Guard", "9");
  EXPECT_EQ(guardOnly.GenExportRoomTable(), Lines({kHeader, "N201,GU,10.0.0.201,201,0,9,Guard"}));
}

TEST_F(NameListTest, ExportThenImportGivesBackEveryNameAndInput) {
  // Every name and input is overwritten below, so identical text after the import proves each one
  // came back from the file.
  const std::string file = NameListBytes(FProject.GenExportRoomTable());
  const std::string before = FProject.SaveToText();
  for (TIPNode& node : FProject.IPNodes) {
    if (node.IPNodeType() == ipntNone) continue;  // not in the file
    node.Name = node.Input = "x";
    for (TDeviceNodes* list : {node.CSNodes(), node.DSNodes(), node.IMNodes()})
      if (list != nullptr)
        for (TBaseDeviceNode& device : *list) device.Name = device.Input = "x";
  }
  ASSERT_TRUE(FProject.ImportNameList(file));
  EXPECT_EQ(FProject.SaveToText(), before);
}

TEST_F(NameListTest, NamesTheCodePageLacksSurviveExportAndImport) {
  const struct {
    std::string name;
    bool marked;  // written as UTF-8 after a byte-order mark
  } cases[] = {{"Caf\xC3\xA9", false}, {"\xE4\xB8\xAD\xE6\x96\x87", true}, {"Gate \xF0\x9F\x9A\xAA", true}};
  for (const auto& c : cases) {
    FProject.IPNodes.GetNodeByNodeID(201)->Name = c.name;
    const std::string file = NameListBytes(FProject.GenExportRoomTable());
    EXPECT_EQ(file.starts_with("\xEF\xBB\xBF"), c.marked) << c.name;
    FProject.IPNodes.GetNodeByNodeID(201)->Name = "x";
    ASSERT_TRUE(FProject.ImportNameList(file));
    EXPECT_EQ(NameOf(201), c.name);
  }
  EXPECT_EQ(NameListBytes("ID,TYPE\r\nCaf\xC3\xA9"), "ID,TYPE\r\nCaf\xE9")
      << "8-bit when the code page holds it";
}

TEST_F(NameListTest, NamesWithLineBreaksSurviveExportAndImport) {
  for (const std::string name :
       {"Block A\r\nFlat 1", "Block A\nFlat 1", "Block A\rFlat 1", "\r\n", "end\n"}) {
    FProject.IPNodes.GetNodeByNodeID(201)->Name = name;
    Device(4, &TIPNode::DSNodes, "03").Name = name;
    const std::string file = NameListBytes(FProject.GenExportRoomTable());
    // A name holding any line break, even a break alone, is quoted so the break stays inside its
    // field.
    EXPECT_NE(file.find(",9,\"" + name + "\""), std::string::npos) << "the field is quoted";
    FProject.IPNodes.GetNodeByNodeID(201)->Name = "x";
    Device(4, &TIPNode::DSNodes, "03").Name = "x";
    ASSERT_TRUE(FProject.ImportNameList(file));
    EXPECT_EQ(NameOf(201), name);
    EXPECT_EQ(Device(4, &TIPNode::DSNodes, "03").Name, name);
  }
  // Other control characters never reach a name or an input.
  ASSERT_TRUE(FProject.ImportNameList(Lines({kHeader,
                                             "x,GU,,201,0,\x01"
                                             "9,\"Gate\x1B 1\tA\r\nB\""})));
  EXPECT_EQ(NameOf(201), "Gate 1\tA\r\nB");
  EXPECT_EQ(FProject.IPNodes.GetNodeByNodeID(201)->Input, "9");
  // A line number in an error counts the line breaks inside quotes too.
  try {
    FProject.ImportNameList(Lines({kHeader, "x,GU,,201,0,9,\"Two", "lines\"", "x,GU,,2x,0,9,New"}));
    ADD_FAILURE() << "a GATEWAY_SN that is not a number was accepted";
  } catch (const EConvertError& error) {
    EXPECT_EQ(std::string(error.what()), "Line 4: GATEWAY_SN \"2x\" is not a number");
  }
}

TEST_F(NameListTest, ImportMatchesByNodeNumberTypeAndID) {
  // Rows that match nothing or cannot be used are skipped while the import still succeeds, so the
  // expected name is then the one SetUp gave.
  const struct {
    std::string line;
    int nodeID;
    std::string name;  // the node's name after the import, or the device's when addr is set
    // When null, the case checks the node's name rather than a device's.
    TDeviceNodes* (TIPNode::*list)() const = nullptr;
    std::string addr;
  } cases[] = {
      {"C1,CS,,1,,6,\"Hall, west\"", 1, "Hall, west", &TIPNode::CSNodes, "01"},
      {"C1,CS,,1,,6,Hall, west", 1, "Hall", &TIPNode::CSNodes, "01"},  // cut at the comma
      {"\"D1\",DS,,3,,0,\"Say \"\"hi\"\"\"", 3, "Say \"hi\"", &TIPNode::DSNodes, "01"},
      {"x,GU,,4,0,1, New gate ", 4, " New gate ", nullptr, ""},  // GU renames whatever node has it
      {"x,IP_IM,,3,0,1,Renamed", 3, "Renamed", nullptr, ""},
      {"unknown,DS,,4,,1,Nobody", 4, "Door", &TIPNode::DSNodes, "03"},   // no such device
      {"D2,DS,,99,,1,Nobody", 4, "Door", &TIPNode::DSNodes, "03"},       // no such node
      {"C1,DS,,1,,1,Nobody", 1, "Hall, east", &TIPNode::CSNodes, "01"},  // a common station has no DS list
      {"N4,gu,,4,0,1,Nobody", 4, "Gate", nullptr, ""},                   // TYPE is case-sensitive
      {"N4,GU,,4,0,1", 4, "Gate", nullptr, ""},                          // too few fields
      {"N5-IM01,IM,,5,01,7,Neu", 5, "Neu", &TIPNode::IMNodes, "01"},
  };
  for (const auto& c : cases) {
    // Rebuilding the fixture keeps each case from seeing an earlier case's rename.
    FProject = TProject();
    SetUp();
    ASSERT_TRUE(FProject.ImportNameList(Lines({kHeader, c.line}))) << c.line;
    EXPECT_EQ(c.list ? Device(c.nodeID, c.list, c.addr).Name : NameOf(c.nodeID), c.name) << c.line;
  }
}

TEST_F(NameListTest, ImportReadsTheByteOrderMark) {
  // With a UTF-8 mark the bytes are read as UTF-8, and the mark does not end up in the name.
  ASSERT_TRUE(FProject.ImportNameList("\xEF\xBB\xBF" + Lines({kHeader, "x,GU,,201,0,9,\xE4\xB8\xAD"})));
  EXPECT_EQ(NameOf(201), "\xE4\xB8\xAD");
  // Builds little-endian UTF-16 after the FF FE mark by following each byte with a zero byte.
  const std::string utf16 = std::string("\xFF\xFE", 2) + [] {
    std::string units;
    for (char c : Lines({kHeader, "x,GU,,201,0,9,G\xE9"}))
      units += std::string{c, '\0'};  // Latin-1 = UTF-16 here
    return units;
  }();
  ASSERT_TRUE(FProject.ImportNameList(utf16));
  EXPECT_EQ(NameOf(201), "G\xC3\xA9");
  // Without a mark the single byte is read in the code page and stored as UTF-8.
  ASSERT_TRUE(FProject.ImportNameList(Lines({kHeader, "x,GU,,201,0,9,G\xE9"})));  // no mark: the code page
  EXPECT_EQ(NameOf(201), "G\xC3\xA9");
}

TEST_F(NameListTest, ABadFileChangesNothing) {
  const std::string before = FProject.SaveToText();
  EXPECT_FALSE(FProject.ImportNameList(kHeader));
  EXPECT_FALSE(FProject.ImportNameList(""));
  EXPECT_FALSE(
      FProject.ImportNameList(Lines({"id,type,ip,gateway_sn,addr,input,name", "x,GU,,201,0,9,New"})));
  EXPECT_FALSE(FProject.ImportNameList(Lines({"ID,TYPE,IP,GATEWAY_SN,ADDR,INPUT", "x,GU,,201,0,9,New"})));
  try {
    FProject.ImportNameList(Lines({kHeader, "x,GU,,201,0,9,New", "x,GU,,2x,0,9,New"}));
    ADD_FAILURE() << "a GATEWAY_SN that is not a number was accepted";
  } catch (const EConvertError& error) {
    EXPECT_EQ(std::string(error.what()), "Line 3: GATEWAY_SN \"2x\" is not a number");
  }
  EXPECT_EQ(FProject.SaveToText(), before) << "the good line before the bad one was not applied";
  // A path that does not exist makes ImportNames throw EFileError.
  EXPECT_THROW(FProject.ImportNames((std::filesystem::temp_directory_path() / "kvz-no-such.csv").string()),
               EFileError);
}

}  // namespace
}  // namespace kvz
