#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "device/OnlineCheck.h"
#include "sim/LoopbackSim.h"

namespace kvz::device {
namespace {

using testing::DeviceIP;
using testing::TLoopbackSim;

// Every entry's request leaves at Start, and the outcomes come in through Poll, each entry once.
TEST(OnlineCheck, AsksEveryDeviceAtOnceAndReportsEachOnceWhenItEnds) {
  net::TransferManager().SetBindAddress(*ParseIPv4(testing::kToolIP));
  TLoopbackSim sim({"127.0.4.2 online=1", "127.0.4.3 no-ack", "127.0.4.4 online=1"});
  TDeviceTransceiver client(sim.Port(), {150, 600, 600});
  ASSERT_TRUE(client.Open());

  const std::vector<TOnlineTarget> targets = {
      {"online", DeviceIP(1), 0}, {"monitor", DeviceIP(1), 1},      {"absent monitor", DeviceIP(1), 2},
      {"silent", DeviceIP(2), 0}, {"unsendable", "127.0.4.300", 0}, {"second", DeviceIP(3), 0},
  };
  const TOnlineState expected[] = {osOnline, osOnline, osOffline, osOffline, osOffline, osOnline};
  TOnlineCheck check(client);
  check.Start(targets);
  ASSERT_EQ(check.Count(), targets.size());
  EXPECT_EQ(check.State(4), osOffline) << "a request that cannot be sent ends its entry at once";
  EXPECT_EQ(check.State(3), osUnchecked);
  // Every device has its request before anything is polled.
  for (int device = 1; device <= 3; ++device) {
    for (int i = 0; i < 100 && sim.Device(device).Received().empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(sim.Device(device).Received().empty()) << DeviceIP(device);
  }

  std::vector<int> reported(targets.size(), 0);
  for (int tick = 0; tick < 300 && !check.Done(); ++tick) {
    for (size_t index : check.Poll()) {
      ++reported[index];
      EXPECT_EQ(check.State(index), expected[index]) << targets[index].Key;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(check.Done());
  EXPECT_EQ(reported, std::vector<int>(targets.size(), 1));
  EXPECT_TRUE(check.Poll().empty());
  EXPECT_EQ(check.Target(5).Key, "second");

  // A new run starts from unchecked; a check destroyed while devices are silent leaves the engine clean.
  check.Start({{"silent", DeviceIP(2), 0}});
  EXPECT_EQ(check.State(0), osUnchecked);
  EXPECT_FALSE(check.Done());
}

}  // namespace
}  // namespace kvz::device
