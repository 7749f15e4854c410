/*
 * Tests the transfer's resource table cache. It checks each resource kind's ID, file name and
 * digest, and which node's data a table is built from. It also checks when one table object is
 * shared between nodes, the order of the all-resources chain, the error raised for a table that
 * cannot be built, and the check that no two nodes of a batch share an address. Each TEST_F gets a
 * fresh simulator and a small project built on it in SetUp, so a change such as the Unicode option
 * or an added station stays inside its own test.
 */
#include <gtest/gtest.h>

#include "TransferFixture.h"
#include "common/ConvertError.h"
#include "transfer/ResTables.h"

namespace kvz::transfer {
namespace {

// The project: two units in building "North" (nodes 0 and 1), then a guard unit (node 2).
class ResTables : public ::testing::Test {
 protected:
  // Runs before each test: a new simulator with no devices, and a project of two units built on
  // it.
  void SetUp() override {
    FSim = std::make_unique<testing::TTransferSim>(std::vector<sim::TSimDeviceConfig>{}, 200);
    FProject = testing::SmallProject(*FSim, 2);
  }
  // Index 0 and 1 are the units of building North and 2 is the guard unit; the reference points
  // into FProject, which lives as long as the fixture.
  const TIPNode& Node(int index) const { return FProject->IPNodes[index]; }
  std::unique_ptr<testing::TTransferSim> FSim;
  std::unique_ptr<TProject> FProject;
};

TEST_F(ResTables, EachResourceHasTheIDFileAndScopeOfItsWindow) {
  // The name each kind is looked up by with ResKindByName, and the resource ID and file name its
  // table must carry.
  struct TCase {
    const char* Name;
    int ResID;
    const char* FileName;
  } cases[] = {{"gateway", 1002, "IPMapTable.csv"},         {"room", 1001, "DeviceMapTable.csv"},
               {"dsnl", 1011, "DSNameListTable.csv"},       {"imnl", 1012, "IMNameListTable.csv"},
               {"imglmap", 1013, "imglmap_table.csv"},      {"vres", 1014, "VideoResource.csv"},
               {"intercom", 1015, "intercom_room_tab.csv"}, {"sip", 1016, "sipcfg.cfg"}};
  TResTableCache tables(*FProject);
  // Every table is asked for node 1; the name must map to a kind whose info gives the same name
  // back, and the stored MD5 must be the digest of the stored content.
  for (const TCase& c : cases) {
    std::optional<TResKind> kind = ResKindByName(c.Name);
    ASSERT_TRUE(kind) << c.Name;
    EXPECT_STREQ(GetResKindInfo(*kind).Name, c.Name);
    std::shared_ptr<const TResTable> table = tables.Get(*kind, Node(1));
    EXPECT_EQ(table->ResID, c.ResID) << c.Name;
    EXPECT_EQ(table->FileName, c.FileName) << c.Name;
    EXPECT_EQ(table->MD5, device::DigestOfText(table->Content)) << c.Name;
  }
  // "all" is not a kind of its own.
  EXPECT_FALSE(ResKindByName("all"));

  // A guard unit receives the room table of the whole project, a unit the table of its building.
  const std::string wholeRoom = TableBytes(tkRoom, FProject->GenBuildingRoomTable(""));
  // An empty building name gives the project-wide room table; the two texts must differ, or the
  // checks below could not tell which one a node received.
  const std::string northRoom = TableBytes(tkRoom, FProject->GenBuildingRoomTable(Node(1).Building));
  ASSERT_NE(wholeRoom, northRoom);
  EXPECT_EQ(tables.Get(rkRoom, Node(2))->Content, wholeRoom);
  EXPECT_EQ(tables.Get(rkRoom, Node(1))->Content, northRoom);
  // The intercom resource carries the project-wide room bytes even for a unit.
  EXPECT_EQ(tables.Get(rkIntercom, Node(1))->Content, wholeRoom);
  // Name lists are made for their node.
  EXPECT_EQ(tables.Get(rkIMNameList, Node(1))->Content,
            TableBytes(tkIMNameList, FProject->GenIMNameList(Node(1).Building, Node(1).ID)));
  // Tables that do not depend on the node are made once and shared.
  EXPECT_EQ(tables.Get(rkGateway, Node(0)), tables.Get(rkGateway, Node(2)));
  // Nodes 0 and 1 are in the same building, so the cache hands both the same room table object;
  // these comparisons are of the shared pointers, not of contents.
  EXPECT_EQ(tables.Get(rkRoom, Node(0)), tables.Get(rkRoom, Node(1)));
}

TEST_F(ResTables, TheDoorStationListFollowsTheUnicodeOption) {
  // A new cache is made after the option changes, so the second table is built with the option
  // set.
  EXPECT_EQ(TResTableCache(*FProject).Get(rkDSNameList, Node(1))->ResID, 1011);
  FProject->EnableUnicode = true;
  std::shared_ptr<const TResTable> unicode = TResTableCache(*FProject).Get(rkDSNameList, Node(1));
  // With the option the ID moves from 1011 to 2011 while the file name stays the same, and the
  // content starts with the three bytes shown.
  EXPECT_EQ(unicode->ResID, 2011);
  EXPECT_EQ(unicode->FileName, "DSNameListTable.csv");
  EXPECT_EQ(unicode->Content.substr(0, 3), "\xEF\xBB\xBF");
}

TEST_F(ResTables, TheChainIsTheAllResourcesOrderWithoutSip) {
  std::vector<std::string> names;
  // Of the kinds in the first test, only sip is left out, and here vres comes before imglmap.
  for (TResKind kind : kAllResChain) names.push_back(GetResKindInfo(kind).Name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"gateway", "room", "dsnl", "imnl", "intercom", "vres", "imglmap"}));
}

TEST_F(ResTables, ATableThatCannotBeMadeRaises) {
  // A door station whose Addr is "1x" is added to unit 1; building that node's room table must
  // raise EConvertError, while its gateway table is still built.
  auto station = std::make_unique<TDSNode>();
  station->ID = NewObjectID();
  station->Addr = "1x";
  FProject->IPNodes[1].DSNodes()->SortAdd(std::move(station));
  // Node 2 is still a guard unit after the station is added.
  ASSERT_EQ(FProject->IPNodes[2].IPNodeType(), ipntGL);
  TResTableCache tables(*FProject);
  EXPECT_THROW(tables.Get(rkRoom, Node(1)), EConvertError);
  EXPECT_NO_THROW(tables.Get(rkGateway, Node(1)));
}

// Two nodes of one download batch that share an address would interleave one resource on one device.
TEST(ResBatch, NodesSharingAnAddressAreNamedTogether) {
  // Each list of addresses comes with the exact problem text expected; an empty text means no
  // clash.
  struct TCase {
    std::vector<std::string> ips;
    std::string problem;
  } cases[] = {
      {{"127.0.7.2", "127.0.7.3"}, ""},
      {{"127.0.7.2", "127.0.7.3", "127.0.7.2"},
       "IP nodes 1 (Unit 1) and 3 (Unit 3) have the same address 127.0.7.2"},
      {{"127.0.7.2", " 127.0.7.2 "}, "IP nodes 1 (Unit 1) and 2 (Unit 2) have the same address 127.0.7.2"},
  };
  for (const TCase& c : cases) {
    std::vector<TIPNode> nodes(c.ips.size());
    std::vector<const TIPNode*> batch;
    // Nodes are numbered and named from 1, so the second case names the first and third entries;
    // the third case shows that spaces around an address do not hide a clash.
    for (size_t k = 0; k < nodes.size(); ++k) {
      nodes[k].NodeID = static_cast<int>(k) + 1;
      nodes[k].Name = "Unit " + std::to_string(k + 1);
      nodes[k].IP = c.ips[k];
      batch.push_back(&nodes[k]);
    }
    EXPECT_EQ(SharedAddressProblem(batch), c.problem);
  }
}

}  // namespace
}  // namespace kvz::transfer
