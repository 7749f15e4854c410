/*
 * Tests TIPNodeSearchThread in two ways: by passing datagrams to Dispatch directly with a
 * recording listener, and by running real sockets on loopback addresses against a
 * TDiscoveryResponder. The dispatch tests cover which answers are reported, how repeated answers
 * fold into one listing, and what happens when the listener is cleared, also while a callback is
 * running. The socket tests check what BigSearch sends and that a search which cannot be sent
 * reports false. A last test takes one device through scan, setup, renumber and rescan via the
 * started thread.
 */
#include "discovery/IPNodeSearch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <vector>

#include "DiscoveryFixtures.h"
#include "discovery/SwitchDatagram.h"
#include "sim/DiscoveryResponder.h"

namespace kvz::discovery {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// Used as the sender so that most answers come from the same address they report.
constexpr uint32_t kSender = 0xC0A8F315;  // 192.168.243.21, the address the fixture device reports

// Records what the search thread hands out; can wait for a number of calls.
class TRecordingListener : public TIPNodeSearchListener {
 public:
  void OnIPNodeFind(TNetIPNode node) override { Record(Found, std::move(node)); }
  void OnIPNodeSetup(TNetIPNode node) override { Record(Setups, std::move(node)); }
  void OnIPNodeSetID(TNetIPNode node, uint8_t result) override {
    Results.push_back(result);
    Record(SetIDs, std::move(node));
  }

  // Waits until the total of all three kinds of call reaches count, so callers pass 1, 2, 3 as
  // each step adds one call; returns false on timeout.
  bool WaitForCalls(size_t count, std::chrono::milliseconds timeout = 3s) {
    std::unique_lock lock(FLock);
    return FChanged.wait_for(lock, timeout, [&] { return FCalls >= count; });
  }

  std::vector<TNetIPNode> Found, Setups, SetIDs;
  std::vector<uint8_t> Results;

 private:
  // Every callback ends here under FLock, so a list and the counter change together and waiters
  // wake after each call.
  void Record(std::vector<TNetIPNode>& list, TNetIPNode node) {
    std::lock_guard guard(FLock);
    list.push_back(std::move(node));
    ++FCalls;
    FChanged.notify_all();
  }

  std::mutex FLock;
  std::condition_variable FChanged;
  size_t FCalls = 0;
};

class IPNodeSearchDispatcher : public ::testing::Test {
 protected:
  IPNodeSearchDispatcher() { Search.SetListener(&Listener); }

  TIPNodeSearchThread Search;
  TRecordingListener Listener;
};

TEST_F(IPNodeSearchDispatcher, ListsEachDeviceOnceAndEveryDifferingAnswerAgain) {
  TNetIPNode device = DoorStation();
  TNetIPNode otherMac = device;
  otherMac.Fmac = "0011223344AC";
  TNetIPNode otherIP = device;
  otherIP.FIP = "192.168.243.22";

  // Six equal answers from one sender give a single listing, as the six rounds of a big search
  // would.
  for (int round = 0; round < 6; ++round) Search.Dispatch(BuildSearchAnswer(device), kSender);
  Search.Dispatch(BuildSearchAnswer(otherMac), kSender);
  // A changed MAC and a changed address each count as a new listing, three in all before the
  // original answer repeats.
  Search.Dispatch(BuildSearchAnswer(otherIP), kSender + 1);
  Search.Dispatch(BuildSearchAnswer(device), kSender);

  ASSERT_EQ(Listener.Found.size(), 3u);
  EXPECT_EQ(Listener.Found[0].Fserialno, device.Fserialno);
  EXPECT_EQ(Listener.Found[0].FOldIP, "") << "the present address is the listener's to fill";
  EXPECT_EQ(Listener.Found[1].Fmac, "0011223344AC");
  EXPECT_EQ(Listener.Found[2].FIP, "192.168.243.22");
  EXPECT_EQ(Search.FoundNodes().size(), 3u);

  // After a new scan starts, the same device is listed again.
  Search.ClearSearchResult();
  EXPECT_TRUE(Search.FoundNodes().empty());
  Search.Dispatch(BuildSearchAnswer(device), kSender);
  EXPECT_EQ(Listener.Found.size(), 4u);
}

TEST_F(IPNodeSearchDispatcher, ADeviceReportingAnotherAddressThanItSendsFromIsStillListedOnce) {
  for (int round = 0; round < 6; ++round) Search.Dispatch(BuildSearchAnswer(DoorStation()), 0x7F000002);
  EXPECT_EQ(Listener.Found.size(), 1u);
}

TEST_F(IPNodeSearchDispatcher, IgnoresWhatIsNotAnAnswerItKnows) {
  TBytes answer = BuildSearchAnswer(DoorStation());
  TBytes lowerCase = answer;
  lowerCase.replace(0, 6, "switch");
  TBytes wrongMark = answer;
  // Byte 5 is the last byte of the six-byte mark, and byte 7 gets a code the dispatcher is
  // expected to ignore.
  wrongMark[5] = 'X';
  TBytes unknownCode = answer;
  unknownCode[7] = 0x09;

  Search.Dispatch(answer.substr(0, 75), kSender);
  Search.Dispatch(answer.substr(0, 7), kSender);
  Search.Dispatch("", kSender);
  Search.Dispatch(wrongMark, kSender);
  Search.Dispatch(unknownCode, kSender);
  Search.Dispatch(BuildSearch("192.168.243.5", 0), kSender);  // our own search, looped back
  Search.Dispatch(BuildNotice(DoorStation()), kSender);
  // Setup and node ID answers cut to 61 and 58 bytes are dropped, like the search answer cut to 75
  // bytes.
  Search.Dispatch(BuildSetup(DoorStation(), TSwitchCode::SetupAnswer).substr(0, 61), kSender);
  Search.Dispatch(BuildSetNodeIDAnswer(DoorStation(), 0).substr(0, 58), kSender);
  EXPECT_TRUE(Listener.Found.empty() && Listener.Setups.empty() && Listener.SetIDs.empty());

  Search.Dispatch(lowerCase, kSender);
  EXPECT_EQ(Listener.Found.size(), 1u) << "the mark is compared without regard to case";
}

TEST_F(IPNodeSearchDispatcher, HandsOnSetupAndSetNodeIDAnswers) {
  TNetIPNode device = DoorStation();
  Search.Dispatch(BuildSetup(device, TSwitchCode::SetupAnswer), kSender);
  ASSERT_EQ(Listener.Setups.size(), 1u);
  EXPECT_EQ(Listener.Setups[0].FOldIP, "192.168.1.9");
  EXPECT_EQ(Listener.Setups[0].FIP, "192.168.243.21");
  EXPECT_EQ(Listener.Setups[0].Fserialno, device.Fserialno);
  EXPECT_EQ(Listener.Setups[0].FDevType, device.FDevType);

  Search.Dispatch(BuildSetNodeIDAnswer(device, 4), 0x0A000005);
  ASSERT_EQ(Listener.SetIDs.size(), 1u);
  EXPECT_EQ(Listener.Results[0], 4);
  // Both addresses of a node ID answer come from its sender, 0x0A000005, and not from the
  // datagram.
  EXPECT_EQ(Listener.SetIDs[0].FIP, "10.0.0.5") << "the address the answer came from";
  EXPECT_EQ(Listener.SetIDs[0].FOldIP, "10.0.0.5");
  EXPECT_EQ(Listener.SetIDs[0].Fmac, device.Fmac);
  EXPECT_EQ(Listener.SetIDs[0].FNodeID, device.FNodeID);
}

TEST_F(IPNodeSearchDispatcher, WithoutAListenerNothingIsKeptOrHandedOut) {
  TRecordingListener other;
  Search.ClearListener(&other);  // not the current listener: changes nothing
  Search.Dispatch(BuildSearchAnswer(DoorStation()), kSender);
  EXPECT_EQ(Listener.Found.size(), 1u);

  Search.ClearListener(&Listener);
  Search.ClearSearchResult();
  // With the listener cleared, answers of all three kinds are neither kept in FoundNodes nor
  // delivered.
  Search.Dispatch(BuildSearchAnswer(DoorStation()), kSender);
  Search.Dispatch(BuildSetup(DoorStation(), TSwitchCode::SetupAnswer), kSender);
  Search.Dispatch(BuildSetNodeIDAnswer(DoorStation(), 0), kSender);
  EXPECT_TRUE(Search.FoundNodes().empty());
  EXPECT_EQ(Listener.Found.size(), 1u);
  EXPECT_TRUE(Listener.Setups.empty() && Listener.SetIDs.empty());
}

// A listener whose callback is slow: it is still inside it when its window goes away.
class TSlowListener : public TIPNodeSearchListener {
 public:
  void OnIPNodeFind(TNetIPNode) override {
    // Tells the test that Dispatch is inside the callback, so ClearListener is called during a
    // delivery.
    Entered.set_value();
    std::this_thread::sleep_for(100ms);
    // Set only after the sleep, so it is true when ClearListener returns only if that call waited
    // for the callback to finish.
    Finished = true;
  }
  void OnIPNodeSetup(TNetIPNode) override {}
  void OnIPNodeSetID(TNetIPNode, uint8_t) override {}

  std::promise<void> Entered;
  std::atomic<bool> Finished{false};
};

TEST(IPNodeSearchListener, ClearingWaitsForADeliveryUnderWayAndEndsAllCalls) {
  TIPNodeSearchThread search;
  auto listener = std::make_unique<TSlowListener>();
  search.SetListener(listener.get());
  std::thread delivering([&] { search.Dispatch(BuildSearchAnswer(DoorStation()), kSender); });
  listener->Entered.get_future().wait();
  search.ClearListener(listener.get());
  EXPECT_TRUE(listener->Finished) << "ClearListener returned while the listener was still being called";
  delivering.join();
  listener.reset();  // the window is gone: further answers must not reach it
  TNetIPNode other = DoorStation();
  other.Fserialno = "SN2";
  // Another serial would make a new listing if a listener were still set; FoundNodes keeps just
  // the entry from before.
  search.Dispatch(BuildSearchAnswer(other), kSender);
  EXPECT_TRUE(search.FoundNodes().size() == 1u);
}

// Sockets on this test's own loopback addresses; the "group" is a unicast loopback address here, so the
// thread's sockets, loop and requests are exercised without multicast.
constexpr uint32_t kToolAddress = 0x7F000601;    // 127.0.6.1
constexpr uint32_t kDeviceAddress = 0x7F000602;  // 127.0.6.2
constexpr uint32_t kSecondAddress = 0x7F000603;  // 127.0.6.3

TEST(IPNodeSearchSockets, BigSearchSendsSixRoundsFromEveryAddress) {
  net::TUdpSocket device;
  // The one-second receive timeout ends the read loop once no more requests come.
  ASSERT_TRUE(device.Open() && device.Bind(kDeviceAddress, 0) && device.SetReceiveTimeout(1000));
  TSearchConfig config;
  config.Group = kDeviceAddress;
  config.RemotePort = device.LocalPort();
  config.SearchAddresses = {kToolAddress, kSecondAddress};
  // Group is the device's unicast address, so each request lands on this plain socket.
  TIPNodeSearchThread search(config);
  EXPECT_TRUE(search.BigSearch());

  std::vector<std::string> carried;
  std::string datagram;
  uint32_t from = 0;
  uint16_t port = 0;
  while (device.ReceiveFrom(datagram, from, port, 255) == net::TReceiveResult::Data) {
    ASSERT_EQ(datagram.size(), 60u);
    std::optional<TSearchRequest> request = DecodeSearch(datagram);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->LocalIP, request->LocalIP2);
    EXPECT_EQ(request->NodeID, 0);
    carried.push_back(request->LocalIP);
    // After the twelfth request the timeout drops to 100 ms, so the loop ends soon but a
    // thirteenth datagram would still be caught and fail the count.
    if (carried.size() == 12) device.SetReceiveTimeout(100);  // anything more would be too many
  }
  ASSERT_EQ(carried.size(), 12u);
  // Requests alternate between the two search addresses: 6 rounds times 2 addresses, each carrying
  // its own address.
  for (size_t i = 0; i < carried.size(); ++i) EXPECT_EQ(carried[i], i % 2 == 0 ? "127.0.6.1" : "127.0.6.3");
}

TEST(IPNodeSearchSockets, ASearchTheNetworkRefusesEverywhereIsReportedAsNotSent) {
  TSearchConfig config;
  config.Group = 0x7F000B02;  // 127.0.11.2
  config.RemotePort = 0;      // no datagram can be sent to port 0
  config.SearchAddresses = {0x7F000B01};
  TIPNodeSearchThread search(config);
  // No request could go out from any address, so BigSearch reports false, and SmallSearch does the
  // same.
  EXPECT_FALSE(search.BigSearch());
  EXPECT_FALSE(search.SmallSearch(DoorStation()));
}

TEST(IPNodeSearchSockets, ScanSetupAndNodeIDRoundTripThroughTheThread) {
  TNetIPNode settings = DoorStation();
  settings.FIP = "127.0.6.2";
  sim::TDiscoveryResponderConfig deviceConfig;
  deviceConfig.Address = deviceConfig.Group = kDeviceAddress;
  // Port 0 lets the responder take a free port, which ListenPort reads back.
  deviceConfig.Port = 0;
  sim::TDiscoveryResponder device(deviceConfig, settings);
  ASSERT_TRUE(device.Start());

  TSearchConfig config;
  config.BindAddress = kToolAddress;
  config.Group = kDeviceAddress;
  config.RemotePort = device.ListenPort();
  TIPNodeSearchThread search(config);
  ASSERT_TRUE(search.Open()) << "127.0.6.1:25007 is taken";
  TRecordingListener listener;
  search.SetListener(&listener);
  search.Start();
  EXPECT_TRUE(search.Running());

  search.BigSearch();
  ASSERT_TRUE(listener.WaitForCalls(1));
  std::this_thread::sleep_for(50ms);  // the other five answers have arrived by now
  // The five later answers repeat the first, so FoundNodes holds one entry.
  ASSERT_EQ(search.FoundNodes().size(), 1u);
  EXPECT_EQ(listener.Found.at(0).FIP, "127.0.6.2");

  TNetIPNode change = listener.Found.at(0);
  change.FOldIP = change.FIP;
  change.FIP = "127.0.6.20";
  // FOldIP names the device's present address and FIP the new one; the setup answer echoes both.
  search.SetupNode(change);
  ASSERT_TRUE(listener.WaitForCalls(2));
  EXPECT_EQ(listener.Setups.at(0).FOldIP, "127.0.6.2");
  EXPECT_EQ(listener.Setups.at(0).FIP, "127.0.6.20");

  search.ModifyNodeID(change, 77);
  ASSERT_TRUE(listener.WaitForCalls(3));
  EXPECT_EQ(listener.SetIDs.at(0).FNodeID, 77);
  EXPECT_EQ(listener.SetIDs.at(0).FIP, "127.0.6.2");
  EXPECT_EQ(listener.Results.at(0), 0);

  search.ClearSearchResult();
  // This small search is built from the renumbered node and finds the device with its new address
  // and node ID 77.
  search.SmallSearch(listener.SetIDs.at(0));
  ASSERT_TRUE(listener.WaitForCalls(4));
  EXPECT_EQ(listener.Found.at(1).FIP, "127.0.6.20");
  EXPECT_EQ(listener.Found.at(1).FNodeID, 77);

  search.Stop();
  EXPECT_FALSE(search.Running());
}

}  // namespace
}  // namespace kvz::discovery
