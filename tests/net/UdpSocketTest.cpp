/*
 * Exercises the UDP socket wrapper over loopback. Sockets bind to port 0 so the system picks a
 * free port, which LocalPort reads back. Every receive reports its outcome as a TReceiveResult
 * instead of failing. The last test checks how Bind and CanBindUdpPort report a port that is
 * already taken.
 */
#include "net/UdpSocket.h"

#include <gtest/gtest.h>

#include "common/MyUtilityUnit.h"

namespace kvz::net {
namespace {

// Dereferenced at once, so every test relies on this parse succeeding; it is also the value a
// receive reports as the sender address.
const uint32_t kLoopback = *ParseIPv4("127.0.0.1");

TEST(UdpSocket, SendAndReceiveOnLoopback) {
  TUdpSocket receiver, sender;
  ASSERT_TRUE(receiver.Open());
  ASSERT_TRUE(receiver.Bind(kLoopback, 0));
  ASSERT_TRUE(receiver.SetReceiveTimeout(2000));
  ASSERT_TRUE(sender.Open());
  ASSERT_TRUE(sender.Bind(kLoopback, 0));

  // The payload is given an explicit length of 3 because it contains a zero byte.
  ASSERT_TRUE(sender.SendTo(std::string("\x00\x01\xFF", 3), kLoopback, receiver.LocalPort()));
  std::string data;
  uint32_t from = 0;
  uint16_t fromPort = 0;
  ASSERT_EQ(receiver.ReceiveFrom(data, from, fromPort, 255), TReceiveResult::Data);
  EXPECT_EQ(data, std::string("\x00\x01\xFF", 3));
  EXPECT_EQ(from, kLoopback);
  EXPECT_EQ(fromPort, sender.LocalPort());

  // An empty datagram is a datagram, not an error.
  ASSERT_TRUE(sender.SendTo("", kLoopback, receiver.LocalPort()));
  ASSERT_EQ(receiver.ReceiveFrom(data, from, fromPort, 255), TReceiveResult::Data);
  EXPECT_TRUE(data.empty());
}

TEST(UdpSocket, OversizedDatagramAndTimeoutAreReportedNotFatal) {
  TUdpSocket receiver, sender;
  ASSERT_TRUE(receiver.Open() && receiver.Bind(kLoopback, 0) && receiver.SetReceiveTimeout(50));
  ASSERT_TRUE(sender.Open());
  ASSERT_TRUE(sender.SendTo(std::string(300, 'x'), kLoopback, receiver.LocalPort()));
  std::string data;
  uint32_t from;
  uint16_t fromPort;
  // The 300-byte datagram is over the 255 limit, so it is consumed and reported with empty data.
  EXPECT_EQ(receiver.ReceiveFrom(data, from, fromPort, 255), TReceiveResult::TooLong);
  EXPECT_TRUE(data.empty());
  // Nothing is left after the oversized datagram, so the short timeout set above ends this wait.
  EXPECT_EQ(receiver.ReceiveFrom(data, from, fromPort, 255), TReceiveResult::Timeout);
}

// Datagrams already waiting are taken several at once, an oversized one marked and emptied in its place,
// and fewer than asked for means the socket is drained.
TEST(UdpSocket, WaitingDatagramsAreTakenInBatches) {
  TUdpSocket receiver, sender;
  ASSERT_TRUE(receiver.Open() && receiver.Bind(kLoopback, 0));
  ASSERT_TRUE(sender.Open() && sender.Bind(kLoopback, 0));
  std::vector<TDatagram> batch(2);
  // No receive timeout is set here, so ReceiveWaiting has to return 0 at once when nothing is
  // queued.
  EXPECT_EQ(receiver.ReceiveWaiting(batch, 255), 0);
  for (const std::string& text : {std::string("one"), std::string(300, 'x'), std::string("three")})
    ASSERT_TRUE(sender.SendTo(text, kLoopback, receiver.LocalPort()));
  ASSERT_EQ(receiver.ReceiveWaiting(batch, 255), 2);
  EXPECT_EQ(batch[0].Result, TReceiveResult::Data);
  EXPECT_EQ(batch[0].Data, "one");
  EXPECT_EQ(batch[0].From, kLoopback);
  EXPECT_EQ(batch[0].FromPort, sender.LocalPort());
  EXPECT_EQ(batch[1].Result, TReceiveResult::TooLong);
  EXPECT_TRUE(batch[1].Data.empty());
  // The third datagram stayed queued because the batch holds only 2, and it comes back at index 0
  // of the reused vector.
  ASSERT_EQ(receiver.ReceiveWaiting(batch, 255), 1);
  EXPECT_EQ(batch[0].Data, "three");
  EXPECT_EQ(receiver.ReceiveWaiting(batch, 255), 0);
}

TEST(UdpSocket, PortInUseCannotBeBoundTwice) {
  TUdpSocket first;
  ASSERT_TRUE(first.Open() && first.Bind(kLoopback, 0));
  EXPECT_FALSE(CanBindUdpPort(kLoopback, first.LocalPort()));
  TUdpSocket second;
  ASSERT_TRUE(second.Open());
  EXPECT_FALSE(second.Bind(kLoopback, first.LocalPort()));
  EXPECT_FALSE(second.LastErrorText().empty());
  first.Close();
  EXPECT_TRUE(CanBindUdpPort(kLoopback, 0));
}

}  // namespace
}  // namespace kvz::net
