/*
 * Checks the tables a project generates for its devices, using one fixture project of two
 * buildings. Each table is a header block of [TABLE_KEY_NAME], key=, max= and [TABLE_KEY_VALUE]
 * rows, followed by one value= row per entry. The rows are joined by line breaks, with none after
 * the last. The room and name-list generators take a building filter, where an empty string means
 * the whole project, and the name lists also take a node ID such as N4. TableBytes turns a table
 * into the bytes written out.
 */
#include <gtest/gtest.h>

#include "ProjectFixture.h"
#include "common/ConvertError.h"
#include "project/DeviceTables.h"

namespace kvz {
namespace {

using test::AddBuilding;
using test::AddDevice;
using test::AddMonitor;
using test::AddNode;
using test::AddResource;
using test::Lines;

// Building B1: a common station (1), a door station (2), a unit (3) and two monitor nodes (4, 5) whose
// virtual monitors belong to node 5; building B2: another monitor node (6) and the guard unit (201).
class DeviceTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AddBuilding(FProject, "B1", "1", "North");
    AddBuilding(FProject, "B2", "2", "South");
    AddDevice(*AddNode(FProject, 1, ipntCS, "Lobby CS", "8", "B1").CSNodes(), kNodeTypeCS, "01", "5", "Hall");
    AddDevice(*AddNode(FProject, 2, ipntDS, "Gate DS", "1", "B1").DSNodes(), kNodeTypeDS, "03", "02", "Door");
    TIPNode& unit = AddNode(FProject, 3, ipntDSandIM, "Unit 3", "3", "B1");
    unit.ExtendMode = ipemExt_32;
    AddDevice(*unit.DSNodes(), kNodeTypeDS, "01", "0", "Entry");
    // AddMonitor takes the address, input and name, then an optional virtual address and button
    // count, as the VIRTUAL_DEVICE and BTN_NUM columns show.
    AddMonitor(unit, "01", "01", "Flat 1", "", 2);
    AddMonitor(unit, "02", "02", "Flat 2", "5");
    TIPNode& four = AddNode(FProject, 4, IpntIM, "Mon 4", "4", "B1");
    four.ExtendMode = ipemExt_128;
    AddMonitor(four, "01", "07", "Guest", "5");
    AddMonitor(four, "02", "11", "Own");
    AddMonitor(AddNode(FProject, 5, IpntIM, "Mon 5", "5", "B1"), "01", "07", "GUEST", "5");
    AddMonitor(AddNode(FProject, 6, IpntIM, "Mon 6", "6", "B2"), "01", "07", "guest", "5");
    // A node of type ipntNone with no building appears only in the SIP table.
    AddNode(FProject, 7, ipntNone, "Empty", "7");
    TIPNode& guard = AddNode(FProject, 201, ipntGL, "Gate 1", "9", "B2");
    guard.Sip_Server = "sip.local";
    guard.Sip_Port = 5070;
    guard.Sip_Username = "gu";
    // The comma in this password is written unquoted in the SIP table.
    guard.Sip_password = "p,w";
  }
  TIPNode& Node(int nodeID) { return *FProject.IPNodes.GetNodeByNodeID(nodeID); }

  TProject FProject;
};

const std::string kRoomHeader =
    Lines({"[TABLE_KEY_NAME],,,,,", "key=,GATEWAY_SN,INPUT,NAME,ADDR,VIRTUAL_DEVICE,BTN_NUM",
           "max=,40,40,40,40,40,40", "[TABLE_KEY_VALUE],,,,,,"});
const std::string kDSHeader =
    Lines({"[TABLE_KEY_NAME],,,", "key=,INPUT,NAME,ADDR", "max=,40,40,40", "[TABLE_KEY_VALUE],,,"});
const std::string kIMHeader =
    Lines({"[TABLE_KEY_NAME],,", "key=,NAME,ADDR", "max=,40,40", "[TABLE_KEY_VALUE],,"});

TEST_F(DeviceTablesTest, RoomTableOfTheProjectAndOfABuilding) {
  // Across the whole project a device's input is prefixed with its node's input. Node 2's 1 and 02
  // give 102, and node 3's 3 and 0 give 30. The common station and the guard keep their own input.
  // Device addresses 01 and 03 become 320 and 322, while monitors keep theirs.
  EXPECT_EQ(FProject.GenBuildingRoomTable(""),
            Lines({kRoomHeader, "value=,1,5,Hall,320,0,0", "value=,2,102,Door,322,0,0",
                   "value=,3,30,Entry,320,0,0", "value=,3,301,Flat 1,01,0,2", "value=,3,302,Flat 2,02,5,0",
                   "value=,4,407,Guest,01,5,0", "value=,4,411,Own,02,0,0", "value=,5,507,GUEST,01,5,0",
                   "value=,6,607,guest,01,5,0", "value=,201,9,Gate 1,1,0,0"}));
  // Limited to B1, the inputs lose the node prefix and B2's nodes 6 and 201 drop out.
  EXPECT_EQ(FProject.GenBuildingRoomTable("B1"),
            Lines({kRoomHeader, "value=,1,5,Hall,320,0,0", "value=,2,02,Door,322,0,0",
                   "value=,3,0,Entry,320,0,0", "value=,3,01,Flat 1,01,0,2", "value=,3,02,Flat 2,02,5,0",
                   "value=,4,07,Guest,01,5,0", "value=,4,11,Own,02,0,0", "value=,5,07,GUEST,01,5,0"}));
  // The intercom table ignores both the building and the node, and equals the project-wide room
  // table.
  EXPECT_EQ(GenTable(FProject, tkIntercom, "B1", "N4"), FProject.GenBuildingRoomTable(""));
  EXPECT_EQ(TProject().GenBuildingRoomTable(""), kRoomHeader) << "no break after the last line";
}

TEST_F(DeviceTablesTest, GatewayAndSipTables) {
  // Every node but the ipntNone one gets a row. EXTEND_MODE follows ExtendMode: ipemExt_32 as
  // RQ_32, ipemExt_128 as RQ_128, otherwise NOEXTEND.
  EXPECT_EQ(FProject.GenGatewayTable(),
            Lines({"[TABLE_KEY_NAME],,,,,,,",
                   "key=,GATEWAY_SN,DEVICE_TYPE,PROPERTY,IP_ADDR,EXTEND_MODE,INPUT_PREFIX,NAME",
                   "max=,40,40,40,40,40,40,40", "[TABLE_KEY_VALUE],,,,,,,",
                   "value=,1,Gateway_IPG,0,10.0.0.1,NOEXTEND,8,Lobby CS",
                   "value=,2,Gateway_IPG,0,10.0.0.2,NOEXTEND,1,Gate DS",
                   "value=,3,Gateway_IPG,0,10.0.0.3,RQ_32,3,Unit 3",
                   "value=,4,Gateway_IPG,0,10.0.0.4,RQ_128,4,Mon 4",
                   "value=,5,Gateway_IPG,0,10.0.0.5,NOEXTEND,5,Mon 5",
                   "value=,6,Gateway_IPG,0,10.0.0.6,NOEXTEND,6,Mon 6",
                   "value=,201,GuardUnit,0,10.0.0.201,NOEXTEND,9,Gate 1"}));
  // Node 7 is listed here too; nodes without SIP settings get an empty server, account and
  // password and port 5060.
  EXPECT_EQ(FProject.GenSipTable(),
            Lines({"[TABLE_KEY_NAME],,,,,", "key=,GATEWAY_SN,SERVER,PORT,ACCOUNT,PASSWORD",
                   "max=,40,40,40,40,40", "[TABLE_KEY_VALUE],,,,,", "value=,1,,5060,,", "value=,2,,5060,,",
                   "value=,3,,5060,,", "value=,4,,5060,,", "value=,5,,5060,,", "value=,6,,5060,,",
                   "value=,7,,5060,,", "value=,201,sip.local,5070,gu,p,w"}));
}

TEST_F(DeviceTablesTest, DoorStationNameListWritesVirtualMonitorsOncePerBuilding) {
  // Nodes 4 and 5 of B1 share the row of their virtual monitor (letter case aside); B2 gets its own.
  EXPECT_EQ(FProject.GenDSNameList("", ""),
            Lines({kDSHeader, "value=,9,[9]Gate 1,65535", "value=,301,[301]Flat 1,65535",
                   "value=,5,[5]Guest,65535", "value=,411,[411]Own,65535", "value=,5,[5]guest,65535"}));
  // For node 4 its own monitors carry their addresses, so node 5's row differs and is written too.
  EXPECT_EQ(FProject.GenDSNameList("B1", "N4"),
            Lines({kDSHeader, "value=,9,[9]Gate 1,65535", "value=,01,[01]Flat 1,65535",
                   "value=,5,[5]Guest,01", "value=,11,[11]Own,02", "value=,5,[5]GUEST,65535"}));
  // The guard row heads this list just as it heads B1's.
  EXPECT_EQ(FProject.GenDSNameList("B2", ""),
            Lines({kDSHeader, "value=,9,[9]Gate 1,65535", "value=,5,[5]guest,65535"}));
}

TEST_F(DeviceTablesTest, IndoorMonitorNameListUsesTheDevicesOwnInput) {
  // Names are bracketed with the device's own input, and virtual addresses are not read. So Flat 2
  // is listed, while node 5's GUEST, which differs from node 4's Guest only in case, is not. The
  // guard row comes first and again last.
  EXPECT_EQ(FProject.GenIMNameList("", ""),
            Lines({kIMHeader, "value=,[9]Gate 1,65535", "value=,[01]Flat 1,65535", "value=,[02]Flat 2,65535",
                   "value=,[07]Guest,65535", "value=,[11]Own,65535", "value=,[07]guest,65535",
                   "value=,[9]Gate 1,65535"}));
  // Naming node 3 gives its two monitors their addresses 01 and 02 in place of 65535.
  EXPECT_EQ(FProject.GenIMNameList("B1", "N3"),
            Lines({kIMHeader, "value=,[9]Gate 1,65535", "value=,[01]Flat 1,01", "value=,[02]Flat 2,02",
                   "value=,[07]Guest,65535", "value=,[11]Own,65535"}));
}

TEST_F(DeviceTablesTest, MonitorMapAndVideoResourcesOfOneNode) {
  const std::string mapHeader =
      Lines({"[TABLE_KEY_NAME],,", "key=,ADDR,GATEWAY_SN", "max=,40,40", "[TABLE_KEY_VALUE],,"});
  // Node 3's monitors with a virtual address are mapped, as Flat 2 at 02 goes to 5. A node with
  // none gets the header alone, and an unknown node gets an empty string.
  EXPECT_EQ(FProject.GenIMMapGL("N3"), Lines({mapHeader, "value=,02,5"}));
  EXPECT_EQ(FProject.GenIMMapGL("N201"), mapHeader);
  EXPECT_EQ(FProject.GenIMMapGL("nobody"), "");

  TIPNode& four = Node(4);
  AddResource(Node(3), 5, "Yard").ResType = rtCAM;
  AddResource(four, 1, "Lobby").ResType = rtCS;
  AddResource(four, 2, "Off", false).ResType = rtCAM;
  TVideoResource& mapped = AddResource(four, 3, "Map");
  mapped.ResType = rtCAM;
  mapped.MapNodeID = "N3";
  mapped.MapResID = "N3-R5";
  TVideoResource& lost = AddResource(four, 4, "Lost");
  lost.ResType = rtQSW;
  lost.MapNodeID = "gone";
  lost.MapResID = "x";
  AddResource(four, 6, "Porch").ResType = rtDS;
  AddResource(four, 7, "Plain");
  const std::string header = Lines(
      {"[TABLE_KEY_NAME],,,,,,", "key=,LOCAL_GATEWAY_SN,LOCAL_VRES_ID,MAP_GATEWAY_SN,MAP_VRES_ID,TYPE,NAME",
       "max=,40,40,40,40,40,40", "[TABLE_KEY_VALUE],,,,,,"});
  // The disabled Off is skipped. Map points at node 3's resource 5 and shows 3 and 5, while Lost
  // points at an unknown node and shows an empty gateway and 0. Plain, whose type is left unset,
  // gets an empty TYPE.
  EXPECT_EQ(FProject.GenVResTable("N4"),
            Lines({header, "value=,4,1,,,Common Station,Lobby", "value=,4,3,3,5,Camera,Map",
                   "value=,4,4,,0,QSW,Lost", "value=,4,6,,,Door Station,Porch", "value=,4,7,,,,Plain"}));
  four.VideoResources.Clear();
  AddResource(four, 1, "Off", false);
  // A node whose only resource is disabled still gets the header, and an unknown node gets
  // nothing.
  EXPECT_EQ(FProject.GenVResTable("N4"), header);
  EXPECT_EQ(FProject.GenVResTable("nobody"), "");
}

TEST_F(DeviceTablesTest, RightAlignedNamesAreReversedAndNothingElse) {
  // With RightAlignCode set, only the NAME text is reversed character by character, as Gate 1
  // becomes 1 etaG. Inputs, addresses and IPs stay as they are.
  FProject.RightAlignCode = true;
  const std::string room = FProject.GenBuildingRoomTable("B2");
  EXPECT_NE(room.find("value=,201,9,1 etaG,1,0,0"), std::string::npos) << room;
  EXPECT_NE(room.find("value=,6,07,tseug,01,5,0"), std::string::npos) << room;
  EXPECT_NE(FProject.GenGatewayTable().find("GuardUnit,0,10.0.0.201,NOEXTEND,9,1 etaG"), std::string::npos);
  EXPECT_NE(FProject.GenDSNameList("", "").find("value=,9,[9]1 etaG,65535"), std::string::npos);
  EXPECT_NE(FProject.GenDSNameList("", "").find("value=,301,[301]1 talF,65535"), std::string::npos);
  EXPECT_NE(FProject.GenIMNameList("", "").find("value=,[9]1 etaG,65535"), std::string::npos);
  EXPECT_NE(FProject.GenIMNameList("", "").find("value=,[01]1 talF,65535"), std::string::npos);
}

TEST_F(DeviceTablesTest, EightBitTablesReplaceWhatTheCodePageLacksTheUnicodeListKeepsIt) {
  const std::string cafe = "Caf\xC3\xA9 \xE4\xB8\xAD";  // Café 中
  TIPNode& six = Node(6);
  // Node 6's monitors are replaced, so the B2 list holds just these three and the guard row.
  six.IMNodes()->Clear();
  AddMonitor(six, "01", "1", cafe);
  AddMonitor(six, "02", "2", "X\xE4\xB8\xAD", "5");  // X中 and X文: the same row once converted
  AddMonitor(six, "03", "2", "X\xE6\x96\x87", "5");
  Node(201).Uni_Name = "\xD7\xA9\xD7\xA2\xD7\xA8";  // Hebrew "gate"

  // In the 8-bit table each character the code page holds becomes one byte and each it lacks
  // becomes ?. X中 and X文 therefore turn into the same row, which is written once.
  const std::string eightBit = TableBytes(tkDSNameList, FProject.GenDSNameList("B2", ""));
  EXPECT_EQ(eightBit, Lines({kDSHeader, "value=,9,[9]Gate 1,65535", "value=,1,[1]Caf\xE9 ?,65535",
                             "value=,5,[5]X?,65535"}));
  // The Unicode list starts with a byte-order mark, keeps both X rows and names the guard by
  // Uni_Name rather than Name.
  const std::string unicode = TableBytes(tkDSNameListUnicode, FProject.GenDSNameList_Unicode("B2", ""));
  EXPECT_EQ(unicode,
            "\xEF\xBB\xBF" + Lines({kDSHeader, "value=,9,[9]\xD7\xA9\xD7\xA2\xD7\xA8,65535",
                                    "value=,1,[1]" + cafe + ",65535", "value=,5,[5]X\xE4\xB8\xAD,65535",
                                    "value=,5,[5]X\xE6\x96\x87,65535"}));
  EXPECT_EQ(GetTableInfo(tkDSNameListUnicode).ResID, 2011);
  EXPECT_EQ(GetTableInfo(tkRoom).FileName, std::string("DeviceMapTable.csv"));
}

TEST_F(DeviceTablesTest, ANameHoldingALineBreakIsConvertedOnce) {
  // The project file keeps line breaks in names; the code page conversion must neither repeat nor drop
  // text around one.
  for (std::string breakText : {"\r", "\n", "\r\n"}) {
    // Node 6 is cleared on each pass, so the monitor from the previous break does not remain.
    TIPNode& six = Node(6);
    six.IMNodes()->Clear();
    AddMonitor(six, "01", "1", "\xC3\xA9" + breakText + "\xC3\xBC x\xC3\xA9");  // é, break, ü xé
    // The two accented letters become single bytes, and the break bytes pass through unchanged,
    // exactly once.
    EXPECT_EQ(TableBytes(tkIMNameList, FProject.GenIMNameList("B2", "")),
              Lines({kIMHeader, "value=,[9]Gate 1,65535", "value=,[1]\xE9" + breakText + "\xFC x\xE9,65535",
                     "value=,[9]Gate 1,65535"}))
        << "break "
        << (breakText == "\n"   ? "LF"
            : breakText == "\r" ? "CR"
                                : "CR LF");
  }
}

TEST_F(DeviceTablesTest, AnAddressThatIsNotANumberStopsTheTable) {
  // The address A1 cannot be read as a number, so building the B1 room table throws EConvertError.
  AddDevice(*Node(2).DSNodes(), kNodeTypeDS, "A1", "", "bad");
  EXPECT_THROW(FProject.GenBuildingRoomTable("B1"), EConvertError);
  EXPECT_NO_THROW(FProject.GenBuildingRoomTable("B2")) << "only the tables that hold the device fail";

  // The error names the node, the device ID built from node and address, and the rejected virtual
  // address in quotes.
  AddMonitor(Node(5), "02", "1", "v", "x5");
  try {
    FProject.GenDSNameList("B1", "");
    ADD_FAILURE() << "a virtual address that is not a number was accepted";
  } catch (const EConvertError& error) {
    EXPECT_EQ(std::string(error.what()),
              "IP node 5: virtual address of device N5-IM02 \"x5\" is not a number");
  }
  EXPECT_NO_THROW(FProject.GenIMNameList("B1", ""))
      << "the monitor name list does not read virtual addresses";
}

TEST_F(DeviceTablesTest, DownloadScopeOfANode) {
  // The scope is empty, meaning the whole project, for the guard and the door-station nodes, and
  // is the node's building for nodes 3 and 6.
  EXPECT_EQ(NodeScope(Node(201)), "");
  EXPECT_EQ(NodeScope(Node(2)), "");
  EXPECT_EQ(NodeScope(Node(3)), "B1");
  EXPECT_EQ(NodeScope(Node(6)), "B2");
}

}  // namespace
}  // namespace kvz
