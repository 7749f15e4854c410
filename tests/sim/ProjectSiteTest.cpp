// The devices of a project as kvz-devsim plays them: types, online devices, properties and parameters from
// the shipped library, and the firmware they install.

#include <gtest/gtest.h>

#include "device/DeviceParamParse.h"
#include "library/ValueCodec.h"
#include "sim/ProjectSite.h"
#include "sim/SimConfig.h"
#include "support/TempFolder.h"

namespace kvz::sim {
namespace {

const std::string kLib = std::string(KVZ_SOURCE_DIR) + "/Lib";
const std::string kDemoFirmware = std::string(KVZ_SOURCE_DIR) + "/examples/DemoFirmware.zip";
constexpr char kDoorStationView[] = "61C05749C69D57FBF5F8EAEABE6CA6F0";  // KVZ-DS120 in the shipped library

std::string IPNode(const std::string& id, int type, const std::string& ip, const std::string& devices) {
  return R"(<IPNode ID=")" + id + R"(" NodeType=")" + std::to_string(type) + R"(" Addr="" Name=")" + id +
         R"(" Input="" ViewID="" Brief="" Uni_Name="" NodeID="7" IP=")" + ip +
         R"(" Mac="" Building="" ExtendMode="0" NetMask="255.255.0.0" Gateway="127.0.9.200" SerialNo="" DevType="" Sip_Server="" Sip_password="" Sip_UserName="" Sip_Port="5060"><Properties>)" +
         devices + "</Properties><VideoResources /></IPNode>";
}

std::string Device(int type, const std::string& addr, const std::string& viewID = "") {
  return R"(<DeviceNode ID="D)" + std::to_string(type) + addr + R"(" NodeType=")" + std::to_string(type) +
         R"(" Addr=")" + addr + R"(" Name="x" Input="" ViewID=")" + viewID +
         R"(" Brief="" Uni_Name="" VirtualAddr="" Btn_Num="0" />)";
}

// A guard unit, a door-station-and-indoor-monitor unit (a door station, an indoor monitor, and an indoor
// monitor whose chosen view is a door station's), and a node without an address.
const std::string kProject =
    R"(<?xml version="1.0" encoding="UTF-8"?><Root FileType="RQ-Project"><Project Name="Site" Brief="" IPSeg="" Description="" EnableUnicode="0" RightAlignCode="0" /><IPNodes>)" +
    IPNode("A1", 1, "127.0.9.1", "") +
    IPNode("A2", 3, "127.0.9.2",
           "<DSNodes>" + Device(2, "01") + "</DSNodes><IMNodes>" + Device(3, "02") +
               Device(3, "03", kDoorStationView) + "</IMNodes>") +
    IPNode("A3", 2, "", "") + "</IPNodes><Buildings /><NameLists /><ValueStores /></Root>";

class ProjectSiteTest : public TempFolderTest {
 protected:
  std::vector<TSimDeviceConfig> Site(const std::vector<TSiteFirmware>& firmware = {}) {
    WriteFile("site.pf", kProject);
    return ReadProjectSite((FFolder / "site.pf").string(), kLib, firmware);
  }
};

TEST_F(ProjectSiteTest, OneDevicePerAddressedNodeWithTheTypesOfItsViews) {
  const std::vector<TSimDeviceConfig> devices = Site();
  ASSERT_EQ(devices.size(), 2u);  // the node without an address has no device
  const TSimDeviceConfig& guard = devices[0];
  const TSimDeviceConfig& unit = devices[1];
  EXPECT_EQ(guard.IP, "127.0.9.1");
  EXPECT_EQ(guard.DevType, "KVZ-GL300");
  EXPECT_EQ(guard.Online, std::set<int>{0});
  EXPECT_EQ(unit.DevType, "KVZ-IPG200");
  EXPECT_EQ(unit.Online, (std::set<int>{0, 2, 3, 320}));  // the door station answers as its number + 319

  // Property 2, the device type, as the editors and the upgrade read it; a chosen view wins over the class.
  const std::vector<std::pair<int, std::string>> types = {
      {device::kNodeSelfAddr, "KVZ-IPG200"}, {320, "KVZ-DS120"}, {2, "KVZ-IM700"}, {3, "KVZ-DS120"}};
  for (const auto& [addr, type] : types)
    EXPECT_EQ(unit.Properties.at({addr, 2}), EncodeValue(18, type)) << "device " << addr;
  // Parameters answer with their default in device form: the IP address parameter, 15 characters.
  EXPECT_EQ(unit.Properties.at({2, 20}), EncodeValue(25, "192.168.243.10"));
  // Discovery reports the planned node settings.
  EXPECT_EQ(unit.Discovery.NodeID, 7);
  EXPECT_EQ(unit.Discovery.Mask, "255.255.0.0");
}

TEST_F(ProjectSiteTest, DevicesOfThePackagesTypeInstallItsVersion) {
  const TSiteFirmware package = ReadSiteFirmware(kDemoFirmware);
  EXPECT_EQ(package.DevType, "KVZ-IPG200");
  EXPECT_EQ(package.Version, "V1.1.0");
  const std::vector<TSimDeviceConfig> devices = Site({package});
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].UpgradeVersion, "");  // a guard unit is not of the package's type
  EXPECT_EQ(devices[1].UpgradeVersion, "V1.1.0");
}

TEST_F(ProjectSiteTest, FilesThatCannotServeAreNamed) {
  WriteFile("not-a-package.zip", "plain text");
  WriteFile("not-a-project.pf", "<Root FileType=\"Other\" />");
  const std::vector<std::pair<std::string, std::function<void()>>> cases = {
      {"not-a-package.zip", [&] { ReadSiteFirmware((FFolder / "not-a-package.zip").string()); }},
      {"not-a-project.pf", [&] { ReadProjectSite((FFolder / "not-a-project.pf").string(), kLib, {}); }},
      {"missing.pf", [&] { ReadProjectSite((FFolder / "missing.pf").string(), kLib, {}); }},
      {"NoLib", [&] {
         WriteFile("site.pf", kProject);
         ReadProjectSite((FFolder / "site.pf").string(), (FFolder / "NoLib").string(), {});
       }}};
  for (const auto& [name, action] : cases) {
    try {
      action();
      ADD_FAILURE() << name << " was taken";
    } catch (const TSimConfigError& error) {
      EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace kvz::sim
