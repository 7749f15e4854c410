/*
 * Drives a simulated device's TDiscoveryResponder directly with datagrams built by the discovery
 * encoders, without any sockets. MakeDevice gives each test the fixture device with its old
 * address cleared, a chosen change permission and a chosen node ID result. Answer returns an
 * answer only for requests meant for that device, and Settings changes only when the device
 * accepts.
 */
#include "sim/DiscoveryResponder.h"

#include <gtest/gtest.h>

#include "DiscoveryFixtures.h"
#include "discovery/SwitchDatagram.h"

namespace kvz::sim {
namespace {

using namespace discovery;
using namespace discovery::testing;

TDiscoveryResponder MakeDevice(bool canChangeIP = true, uint8_t setNodeIDResult = 0) {
  TNetIPNode settings = DoorStation();
  settings.FCanmodifyip = canChangeIP;
  settings.FOldIP = "";
  TDiscoveryResponderConfig config;
  config.SetNodeIDResult = setNodeIDResult;
  return TDiscoveryResponder(config, settings);
}

TEST(DiscoveryResponder, AnswersSearchesForEveryDeviceOrForItsOwnNodeID) {
  TDiscoveryResponder device = MakeDevice();
  struct {
    uint16_t NodeID;
    bool Answers;
  } cases[] = {{0, true}, {258, true}, {259, false}};
  for (auto c : cases) {
    std::optional<TBytes> answer = device.Answer(BuildSearch("10.0.0.1", c.NodeID));
    ASSERT_EQ(answer.has_value(), c.Answers) << c.NodeID;
    if (answer) {
      EXPECT_EQ(*answer, BuildSearchAnswer(device.Settings()));
    }
  }
  // 41 bytes is too short for a search, so there is no answer.
  EXPECT_FALSE(device.Answer(BuildSearch("10.0.0.1", 0).substr(0, 41))) << "a search cut short";
  EXPECT_FALSE(device.Answer(BuildSearchAnswer(DoorStation()))) << "another device's answer";
}

TEST(DiscoveryResponder, TakesNewAddressSettingsOnlyWhenSerialMatchesAndChangesAreAllowed) {
  TNetIPNode request = DoorStation();
  request.FOldIP = "192.168.243.21";
  request.FIP = "10.1.2.3";
  request.FMask = "255.0.0.0";
  request.FGateway = "10.0.0.1";

  TDiscoveryResponder device = MakeDevice();
  // value() throws if this matching, unlocked device gives no answer.
  std::optional<TNetIPNode> answer = DecodeSetup(device.Answer(BuildSetup(request)).value());
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->FOldIP, "192.168.243.21");
  EXPECT_EQ(answer->FIP, "10.1.2.3");
  EXPECT_EQ(answer->FMask, "255.0.0.0");
  EXPECT_EQ(answer->FGateway, "10.0.0.1");
  EXPECT_EQ(device.Settings().FIP, "10.1.2.3");

  TNetIPNode stranger = request;
  stranger.Fserialno = "SN9";
  TDiscoveryResponder other = MakeDevice();
  EXPECT_FALSE(other.Answer(BuildSetup(stranger)));
  TDiscoveryResponder locked = MakeDevice(false);
  EXPECT_FALSE(locked.Answer(BuildSetup(request)));
  // Neither refused setup touches the stored address.
  EXPECT_EQ(other.Settings().FIP, "192.168.243.21");
  EXPECT_EQ(locked.Settings().FIP, "192.168.243.21");
}

TEST(DiscoveryResponder, SetNodeIDAnswersWithItsConfiguredResult) {
  TDiscoveryResponder willing = MakeDevice(true, 0);
  std::optional<TSetNodeIDAnswer> done =
      DecodeSetNodeIDAnswer(willing.Answer(BuildSetNodeID(DoorStation(), 42, 0)).value());
  ASSERT_TRUE(done);
  EXPECT_EQ(done->Result, 0);
  EXPECT_EQ(done->Node.FNodeID, 42);
  EXPECT_EQ(willing.Settings().FNodeID, 42);

  TDiscoveryResponder refusing = MakeDevice(true, 3);
  std::optional<TSetNodeIDAnswer> refused =
      DecodeSetNodeIDAnswer(refusing.Answer(BuildSetNodeID(DoorStation(), 42, 0)).value());
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->Result, 3);
  // The nonzero result goes back in the answer, but the node ID stays 258.
  EXPECT_EQ(refusing.Settings().FNodeID, 258);

  TNetIPNode stranger = DoorStation();
  stranger.Fserialno = "SN9";
  // A node ID request for a serial that is not the device's gets no answer.
  EXPECT_FALSE(willing.Answer(BuildSetNodeID(stranger, 1, 0)));
}

}  // namespace
}  // namespace kvz::sim
