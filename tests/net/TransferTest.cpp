#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "common/Clock.h"

#include "common/FileUtil.h"
#include "device/DeviceParse.h"
#include "device/DeviceUtilityParse.h"
#include "device/FileParse.h"
#include "net/CmdIDManager.h"
#include "net/LogUnit.h"
#include "net/UDPCmdTransfer.h"
#include "sim/LoopbackSim.h"

namespace kvz::net {
namespace {

using testing::DeviceIP;
using testing::kToolIP;
using testing::TLoopbackSim;
using Clock = std::chrono::steady_clock;

int MsSince(Clock::time_point start) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// A check-online request to device n with short time-outs.
std::unique_ptr<TUDPCmd> CheckOnline(int device, int replyTimeOut = 150, int timeOut = 400) {
  auto cmd = std::make_unique<TUDPCmd>();
  cmd->FCmdCode = 0x20;
  cmd->FSubCode = 0x01;
  cmd->FCmdData = IPv4TextToBytes(DeviceIP(device)) + TBytes(3, '\0');
  cmd->FCmdID = NewCmdID();
  cmd->FWantReturn = true;
  cmd->FReplyTimeOut = replyTimeOut;
  cmd->FTimeOut = timeOut;
  return cmd;
}

// Polls a SynSendCmd command every 10 ms until a final state; gives the states seen, in order, once each.
std::vector<int> PollToEnd(TUDPCmdTransfer& engine, TUDPCmd& cmd) {
  std::vector<int> seen;
  for (int i = 0; i < 1000; ++i) {
    int state = engine.CheckSynCmdReturn(cmd);
    if (seen.empty() || seen.back() != state) seen.push_back(state);
    if (state >= ssReady) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return seen;
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { device::RegisterDeviceParseClasses(); }

  void Start(const std::vector<std::string>& descriptions, TClock& clock = SystemClock()) {
    FSim = std::make_unique<TLoopbackSim>(descriptions);
    FEngine = std::make_unique<TUDPCmdTransfer>(FSim->Port(), *ParseIPv4(kToolIP), clock);
    ASSERT_TRUE(FEngine->Start());
  }

  bool Send(TUDPCmd& cmd, int device = 1) {
    return FEngine->SendCmd(kToolTransCode, cmd, FSim->Port(), DeviceIP(device));
  }
  bool SynSend(TUDPCmd& cmd, int device = 1) {
    return FEngine->SynSendCmd(kToolTransCode, cmd, FSim->Port(), DeviceIP(device));
  }
  // Requests the device received with this ID (retransmissions included).
  int Received(int device, uint16_t cmdID) {
    int count = 0;
    for (auto [code, id] : FSim->Device(device).Received()) count += id == cmdID;
    return count;
  }

  std::unique_ptr<TLoopbackSim> FSim;
  std::unique_ptr<TUDPCmdTransfer> FEngine;
};

TEST_F(EngineTest, SendCmdReturnsTheParsedReply) {
  Start({"127.0.4.2"});
  auto cmd = CheckOnline(1);
  ASSERT_TRUE(Send(*cmd));
  EXPECT_TRUE(cmd->FSendSucc);
  EXPECT_TRUE(cmd->FExecSucc);
  ASSERT_TRUE(cmd->FReturnCmd);
  EXPECT_EQ(cmd->FReturnCmd->FFromIP, DeviceIP(1));
  auto* reply = dynamic_cast<device::TParse_CheckOnline_R*>(cmd->FReturnCmd->FParse.get());
  ASSERT_NE(reply, nullptr);
  EXPECT_TRUE(reply->FOnline);
  EXPECT_EQ(Received(1, cmd->FCmdID), 1);
  EXPECT_FALSE(FEngine->CheckIPBusy(DeviceIP(1)));
}

TEST_F(EngineTest, AckWithoutReplyFailsAfterTheReplyTimeOut) {
  Start({"127.0.4.2 ack-only"});
  auto cmd = CheckOnline(1, 150, 400);
  auto start = Clock::now();
  EXPECT_FALSE(Send(*cmd));
  EXPECT_GE(MsSince(start), 400);
  EXPECT_TRUE(cmd->FSendSucc);
  EXPECT_EQ(Received(1, cmd->FCmdID), 1);

  auto polled = CheckOnline(1, 150, 400);
  ASSERT_TRUE(SynSend(*polled));
  start = Clock::now();
  // On loopback the acknowledgement may come before the first poll; the clock-driven test below sees
  // the pending state for certain.
  std::vector<int> states = PollToEnd(*FEngine, *polled);
  if (!states.empty() && states.front() == ssPending) states.erase(states.begin());
  EXPECT_EQ(states, (std::vector<int>{ssAcked, ssNoReply}));
  EXPECT_GE(MsSince(start), 390);
}

TEST_F(EngineTest, NoAckMeansThreeTransmissionsOfTheSamePacket) {
  Start({"127.0.4.2 no-ack"});
  auto cmd = CheckOnline(1, 100, 400);
  auto start = Clock::now();
  EXPECT_FALSE(Send(*cmd));
  EXPECT_GE(MsSince(start), 300);
  EXPECT_EQ(Received(1, cmd->FCmdID), 3);

  auto polled = CheckOnline(1, 100, 400);
  ASSERT_TRUE(SynSend(*polled));
  EXPECT_EQ(PollToEnd(*FEngine, *polled), (std::vector<int>{ssPending, ssNoAck}));
  EXPECT_EQ(Received(1, polled->FCmdID), 1);  // a polled command is sent once
}

TEST_F(EngineTest, AReplyBeforeItsAckCompletesAtOnce) {
  Start({"127.0.4.2 reply-first", "127.0.4.3 drop-ack=100"});
  auto cmd = CheckOnline(1, 2000, 5000);
  auto start = Clock::now();
  ASSERT_TRUE(Send(*cmd));
  EXPECT_LT(MsSince(start), 1000);
  EXPECT_TRUE(cmd->FReturnCmd);

  // A polled command whose acknowledgement never comes is still completed by its reply.
  auto polled = CheckOnline(2, 2000, 5000);
  ASSERT_TRUE(SynSend(*polled, 2));
  EXPECT_EQ(PollToEnd(*FEngine, *polled).back(), ssReady);
  EXPECT_TRUE(polled->FReturnCmd);
}

TEST_F(EngineTest, ADuplicateReplyIsQueuedForPickCmd) {
  Start({"127.0.4.2 dup"});
  auto cmd = CheckOnline(1);
  ASSERT_TRUE(Send(*cmd));
  std::unique_ptr<TUDPCmd> duplicate;
  for (int i = 0; i < 100 && !duplicate; ++i) {
    duplicate = FEngine->PickCmd();
    if (!duplicate) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(duplicate);
  EXPECT_EQ(duplicate->FCmdID, cmd->FCmdID);
  EXPECT_EQ(duplicate->FSubCode, 0x81);
  EXPECT_EQ(FEngine->PickCmd(), nullptr);
}

TEST_F(EngineTest, AnErrorAckEndsTheWaitWithoutAReply) {
  Start({"127.0.4.2 error-ack"});
  auto cmd = CheckOnline(1, 1000, 3000);
  auto start = Clock::now();
  EXPECT_TRUE(Send(*cmd));  // delivered, but answered by nobody: the clients see no reply
  EXPECT_LT(MsSince(start), 900);
  EXPECT_FALSE(cmd->FReturnCmd);

  auto polled = CheckOnline(1, 1000, 3000);
  ASSERT_TRUE(SynSend(*polled));
  EXPECT_EQ(PollToEnd(*FEngine, *polled).back(), ssReady);
  EXPECT_FALSE(polled->FReturnCmd);
}

TEST_F(EngineTest, AnAbandonedCommandIsNeverTouchedAgain) {
  Start({"127.0.4.2 delay=300"});
  auto cmd = CheckOnline(1, 1000, 3000);
  ASSERT_TRUE(SynSend(*cmd));
  for (int i = 0; i < 100 && FEngine->CheckSynCmdReturn(*cmd) != ssAcked; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const uint16_t id = cmd->FCmdID;
  FEngine->ClearSynCmd({cmd.get()});
  cmd.reset();  // the late reply must not reach the destroyed command (the address sanitizer watches)
  EXPECT_FALSE(FEngine->CheckIPBusy(DeviceIP(1)));
  std::unique_ptr<TUDPCmd> late;
  for (int i = 0; i < 100 && !late; ++i) {
    late = FEngine->PickCmd();
    if (!late) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(late);
  EXPECT_EQ(late->FCmdID, id);
}

TEST_F(EngineTest, CheckIPBusyWhileACommandWaits) {
  Start({"127.0.4.2 ack-only"});
  auto cmd = CheckOnline(1, 150, 500);
  std::thread sender([&] { Send(*cmd); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(FEngine->CheckIPBusy(DeviceIP(1)));
  EXPECT_FALSE(FEngine->CheckIPBusy(DeviceIP(2)));
  sender.join();
  EXPECT_FALSE(FEngine->CheckIPBusy(DeviceIP(1)));
}

TEST_F(EngineTest, ManyThreadsSendOnOneEngine) {
  Start({"127.0.4.2 count=4"});
  constexpr int kThreads = 32, kEach = 20;
  std::atomic<int> succeeded{0}, matched{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        int device = 1 + (t + i) % 4;
        auto cmd = CheckOnline(device, 1000, 3000);
        if (!Send(*cmd, device)) continue;
        ++succeeded;
        auto* reply = cmd->FReturnCmd
                          ? dynamic_cast<device::TParse_CheckOnline_R*>(cmd->FReturnCmd->FParse.get())
                          : nullptr;
        matched +=
            reply != nullptr && cmd->FReturnCmd->FCmdID == cmd->FCmdID && reply->FIP == DeviceIP(device);
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(succeeded, kThreads * kEach);
  EXPECT_EQ(matched, kThreads * kEach);
}

// Devices answer from their plain dotted address, whatever form of it the caller wrote.
TEST(EngineAddress, ADestinationInAnotherFormIsMatchedByTheAddressItStandsFor) {
  device::RegisterDeviceParseClasses();
  TLoopbackSim sim({"127.0.9.2", "127.0.9.3 no-ack"});
  TUDPCmdTransfer engine(sim.Port(), *ParseIPv4("127.0.9.1"));
  ASSERT_TRUE(engine.Start());
  for (const char* written : {"127.0.9.02", "127.0.0x9.2"}) {
    auto cmd = CheckOnline(1);
    cmd->FCmdData = IPv4TextToBytes("127.0.9.2") + TBytes(3, '\0');
    EXPECT_TRUE(engine.SendCmd(kToolTransCode, *cmd, sim.Port(), written)) << written;
    EXPECT_TRUE(cmd->FReturnCmd) << written;

    auto polled = CheckOnline(1);
    ASSERT_TRUE(engine.SynSendCmd(kToolTransCode, *polled, sim.Port(), written));
    EXPECT_EQ(PollToEnd(engine, *polled).back(), ssReady) << written;
    EXPECT_TRUE(polled->FReturnCmd) << written;
  }
  auto unanswered = CheckOnline(2, 1000, 3000);
  ASSERT_TRUE(engine.SynSendCmd(kToolTransCode, *unanswered, sim.Port(), "127.0.9.03"));
  EXPECT_TRUE(engine.CheckIPBusy("127.0.9.3"));
  EXPECT_TRUE(engine.CheckIPBusy("127.0.9.03"));
  engine.ClearSynCmd({unanswered.get()});
}

// A hand-driven device on a raw socket, for datagrams the simulator never sends.
class RawDeviceTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Start({});
    ASSERT_TRUE(FDevice.Open() && FDevice.Bind(*ParseIPv4(DeviceIP(1)), FSim->Port()) &&
                FDevice.SetReceiveTimeout(300));
  }
  void SendToTool(const TBytes& datagram) {
    ASSERT_TRUE(FDevice.SendTo(datagram, *ParseIPv4(kToolIP), FSim->Port()));
  }
  // The next datagram the tool sends to the device, or nothing within 300 ms.
  std::optional<TBytes> NextFromTool() {
    std::string data;
    uint32_t from;
    uint16_t port;
    if (FDevice.ReceiveFrom(data, from, port, 2048) != TReceiveResult::Data) return std::nullopt;
    return data;
  }
  TBytes Command(uint8_t code, uint8_t subCode, uint16_t id, const TBytes& data) {
    TUDPCmd cmd;
    cmd.FCmdCode = code;
    cmd.FSubCode = subCode;
    cmd.FCmdID = id;
    cmd.FCmdData = data;
    return PackCmdPacket(0xF1, cmd, kToolIP);
  }
  TUdpSocket FDevice;
};

TEST_F(RawDeviceTest, MalformedDatagramsAreDroppedOrErrorAckedAndReceivingGoesOn) {
  const TBytes valid = Command(0x20, 0x81, 0x0102, *HexToBytes("7F000402000000"));
  TBytes badChecksum = valid;
  badChecksum.back() ^= 0x01;
  ASSERT_EQ(badChecksum.size(), 20u);

  SendToTool(TBytes());                             // zero length
  SendToTool(*HexToBytes("A1F10A5A7F0004012001"));  // 10 bytes
  SendToTool(TBytes(300, '\xA1'));                  // longer than any datagram the tool accepts
  EXPECT_EQ(NextFromTool(), std::nullopt);

  SendToTool(badChecksum);
  EXPECT_EQ(BytesToHex(NextFromTool().value_or("")),
            BytesToHex(PackTransportReply(0xB7, 0x01, 0x0102, DeviceIP(1))));

  SendToTool(valid);  // the receiving thread is still there
  EXPECT_EQ(NextFromTool(), PackTransportReply(kAckCode, 0xF1, 0x0102, DeviceIP(1)));
  EXPECT_TRUE(FEngine->Running());
}

TEST_F(RawDeviceTest, UpgradeFinishedIsAcknowledgedAndQueuedAndTheQueueIsBounded) {
  const std::string log =
      (std::filesystem::temp_directory_path() / ("kvz-net-queue-" + std::to_string(FSim->Port()))).string();
  ASSERT_TRUE(OpenLog(log));
  FEngine->KeepQueuedCmd(0x30, 0x13);
  FEngine->SetMaxQueuedCmds(3);
  SendToTool(Command(0x30, 0x13, 1, *HexToBytes("000000")));
  ASSERT_EQ(NextFromTool(), PackTransportReply(kAckCode, 0xF1, 1, DeviceIP(1)));
  for (uint16_t id = 2; id <= 6; ++id) {
    SendToTool(Command(0x20, 0x81, id, *HexToBytes("7F000402000000")));
    ASSERT_TRUE(NextFromTool());
  }
  // The acknowledgement leaves before its command is queued; the answer to a later datagram proves
  // that the receiving thread has finished with every earlier one.
  SendToTool(*HexToBytes("A1F1105A7F00040120810009000000FF"));
  ASSERT_TRUE(NextFromTool());
  CloseLog();

  std::unique_ptr<TUDPCmd> finished = FEngine->PickCmd();
  ASSERT_TRUE(finished);
  EXPECT_NE(dynamic_cast<device::TParse_FT_Upgrade_Finished_R*>(finished->FParse.get()), nullptr);
  EXPECT_EQ(finished->FFromIP, DeviceIP(1));
  EXPECT_EQ(FEngine->PickCmd()->FCmdID, 5);
  EXPECT_EQ(FEngine->PickCmd()->FCmdID, 6);
  EXPECT_EQ(FEngine->PickCmd(), nullptr);

  std::string text = ReadFileBytes(log).value_or("");
  std::filesystem::remove(log);
  EXPECT_NE(text.find("  UDP R:" + DeviceIP(1) + " A1F1105A7F00040130130001000000"), std::string::npos)
      << text;
  EXPECT_NE(text.find("  UDP S:" + DeviceIP(1) + " A1F10D5A7F000402B5A1000157\r\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("Queue full, dropped " + DeviceIP(1) + " 20810002"), std::string::npos) << text;
}

// The one test at the time-outs every client uses by default.
// Waits up to 2 s of real time for `done`.
template <class Done>
bool Eventually(Done done) {
  for (int i = 0; i < 400 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return done();
}

// The polled states change exactly when the engine's clock passes the time-outs, however long it really took.
TEST_F(EngineTest, PolledStatesFollowTheEngineClock) {
  TManualClock clock;
  Start({"127.0.4.2 no-ack", "127.0.4.3 ack-only"}, clock);
  struct TCase {
    int device, limitMs, before, after;
  } cases[] = {{1, 500, ssPending, ssNoAck}, {2, 5000, ssAcked, ssNoReply}};
  for (const TCase& c : cases) {
    auto cmd = CheckOnline(c.device, 500, 5000);
    ASSERT_TRUE(SynSend(*cmd, c.device));
    ASSERT_TRUE(Eventually([&] { return FEngine->CheckSynCmdReturn(*cmd) == c.before; }));
    clock.Advance(static_cast<uint32_t>(c.limitMs));
    EXPECT_EQ(FEngine->CheckSynCmdReturn(*cmd), c.before) << "device " << c.device;
    clock.Advance(1);
    EXPECT_EQ(FEngine->CheckSynCmdReturn(*cmd), c.after) << "device " << c.device;
  }
}

// A blocking send retries and gives up by its clock: three transmissions over 1.5 s of engine time.
TEST_F(EngineTest, ABlockingSendRetriesByItsClock) {
  TManualClock clock;
  Start({"127.0.4.2 no-ack"}, clock);
  auto cmd = CheckOnline(1, 500, 5000);
  const uint32_t start = clock.Tick();
  auto sent = std::async(std::launch::async, [&] { return Send(*cmd); });
  while (sent.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) clock.Advance(20);
  EXPECT_FALSE(sent.get());
  EXPECT_EQ(Received(1, cmd->FCmdID), 3);
  EXPECT_GE(TickElapsed(start, clock.Tick()), 1500u);
}

// Timed tasks run on the receiving thread once at least their time has passed on the engine's clock (one
// tick more than asked, as the current tick is truncated), those due at the same tick in the order they were
// given; an exchange that does not block reports there too.
TEST_F(EngineTest, TimedTasksAndExchangeOutcomesComeOnTheReceivingThread) {
  TManualClock clock;
  Start({"127.0.4.2"}, clock);
  // Shared with the tasks, which a failed assertion would leave behind in the engine.
  struct TNotes {
    std::mutex Lock;
    std::vector<std::string> Ran;
    std::set<std::thread::id> Threads;
  };
  auto notes = std::make_shared<TNotes>();
  auto note = [notes](std::string what) {
    std::lock_guard guard(notes->Lock);
    notes->Ran.push_back(std::move(what));
    notes->Threads.insert(std::this_thread::get_id());
  };
  auto seen = [notes] {
    std::lock_guard guard(notes->Lock);
    return notes->Ran;
  };
  FEngine->RunAfter(100, [note] { note("A"); });
  FEngine->RunAfter(50, [note] { note("B"); });
  FEngine->RunAfter(100, [note] { note("C"); });
  std::shared_ptr<TUDPCmd> cmd = CheckOnline(1, 500, 5000);
  FEngine->SendCmdAsync(kToolTransCode, *cmd, FSim->Port(), DeviceIP(1),
                        [note, cmd](bool ok) { note(ok && cmd->FReturnCmd ? "reply" : "failed"); });
  ASSERT_TRUE(Eventually([&] { return seen().size() == 1; }));
  clock.Advance(50);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(seen(), (std::vector<std::string>{"reply"}));
  clock.Advance(1);
  ASSERT_TRUE(Eventually([&] { return seen().size() == 2; }));
  clock.Advance(50);
  ASSERT_TRUE(Eventually([&] { return seen().size() == 4; }));
  EXPECT_EQ(seen(), (std::vector<std::string>{"reply", "B", "A", "C"}));
  std::lock_guard guard(notes->Lock);
  EXPECT_EQ(notes->Threads.size(), 1u);
  EXPECT_EQ(notes->Threads.count(std::this_thread::get_id()), 0u);
}

// Nothing waits for ever on a stopped engine: its open exchanges fail, its timed tasks run at once, and an
// exchange started afterwards fails on the caller's thread.
TEST_F(EngineTest, StoppingTheEngineEndsOpenExchangesAndRunsTimedTasks) {
  Start({"127.0.4.2 no-ack"});
  auto cmd = CheckOnline(1, 60000, 60000);
  std::promise<bool> outcome;
  FEngine->SendCmdAsync(kToolTransCode, *cmd, FSim->Port(), DeviceIP(1),
                        [&](bool ok) { outcome.set_value(ok); });
  std::atomic<bool> taskRan{false};
  FEngine->RunAfter(60000, [&] { taskRan = true; });
  ASSERT_TRUE(Eventually([&] { return Received(1, cmd->FCmdID) == 1; }));
  FEngine->Stop();
  EXPECT_FALSE(outcome.get_future().get());
  EXPECT_TRUE(taskRan);

  // A chain of steps goes on from each outcome: the next exchange and a timed task, started from inside.
  auto late = CheckOnline(1), next = CheckOnline(1);
  std::vector<std::string> chain;
  FEngine->SendCmdAsync(kToolTransCode, *late, FSim->Port(), DeviceIP(1), [&](bool ok) {
    chain.push_back(ok ? "sent" : "failed");
    FEngine->SendCmdAsync(kToolTransCode, *next, FSim->Port(), DeviceIP(1), [&](bool nextOk) {
      chain.push_back(nextOk ? "sent" : "failed");
      FEngine->RunAfter(0, [&] { chain.push_back("task"); });
    });
  });
  EXPECT_EQ(chain, (std::vector<std::string>{"failed", "failed", "task"}));
}

// A caller blocked in SendCmd while the receiving thread waits receives for the engine itself: the outcome
// of another exchange comes on its thread, and a timed task given there runs in time after its wait, though
// the receiving thread had planned to look again only later. Stopping the engine ends such a wait.
TEST_F(EngineTest, ACallerThatLeadsRunsTheEnginesWorkAndHandsItBack) {
  Start({"127.0.4.2 delay=50", "127.0.4.3 no-ack"});
  // Shared with the callbacks, which a failed assertion would leave behind in the engine.
  struct TNotes {
    Clock::time_point Start = Clock::now();
    std::promise<std::thread::id> ReplyThread;
    std::promise<int> TaskAt;
    std::shared_ptr<TUDPCmd> Delayed = CheckOnline(1, 150, 5000);
  };
  auto notes = std::make_shared<TNotes>();
  TUDPCmdTransfer& engine = *FEngine;
  engine.SendCmdAsync(kToolTransCode, *notes->Delayed, FSim->Port(), DeviceIP(1), [notes, &engine](bool ok) {
    if (!ok) return;
    notes->ReplyThread.set_value(std::this_thread::get_id());
    engine.RunAfter(300, [notes] { notes->TaskAt.set_value(MsSince(notes->Start)); });
  });
  ASSERT_TRUE(Eventually([&] { return Received(1, notes->Delayed->FCmdID) == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(10));  // the acknowledgement is in
  auto unanswered = CheckOnline(2, 100, 5000);
  EXPECT_FALSE(Send(*unanswered, 2));  // three transmissions over 300 ms, the delayed reply among them
  std::future<std::thread::id> replyThread = notes->ReplyThread.get_future();
  std::future<int> taskAt = notes->TaskAt.get_future();
  ASSERT_EQ(replyThread.wait_for(std::chrono::seconds(2)), std::future_status::ready);
  EXPECT_EQ(replyThread.get(), std::this_thread::get_id());
  ASSERT_EQ(taskAt.wait_for(std::chrono::seconds(2)), std::future_status::ready);
  const int ranAt = taskAt.get();
  EXPECT_GE(ranAt, 350);
  EXPECT_LT(ranAt, 470) << "the receiving thread slept past the task";

  auto endless = CheckOnline(2, 60000, 60000);
  auto sent = std::async(std::launch::async, [&] { return Send(*endless, 2); });
  EXPECT_TRUE(Eventually([&] { return Received(2, endless->FCmdID) == 1; }));
  const auto stopping = Clock::now();
  FEngine->Stop();
  EXPECT_FALSE(sent.get());
  EXPECT_LT(MsSince(stopping), 1000);
}

// A stock kernel grants about 208 KiB of receive buffer: the size granted is logged, and a batch of many
// devices at once still loses none of them.
TEST(EngineLoad, ABatchOnAStockSizedReceiveBufferEndsWithEveryDeviceAnswered) {
  device::RegisterDeviceParseClasses();
  constexpr int kDevices = 64;
  const auto logFile = std::filesystem::temp_directory_path() / ("kvz-buffer-" + std::to_string(getpid()));
  TLoopbackSim sim({DeviceIP(1) + " count=" + std::to_string(kDevices)}, kDevices);
  TUDPCmdTransfer engine(sim.Port(), *ParseIPv4(kToolIP));
  engine.SetReceiveBufferRequest(208 * 1024);
  ASSERT_TRUE(OpenLog(logFile.string()));
  ASSERT_TRUE(engine.Start());
  CloseLog();
  const std::string log = *ReadFileBytes(logFile);
  std::filesystem::remove(logFile);
  EXPECT_NE(log.find("UDP receive buffer of port " + std::to_string(sim.Port()) + ": " +
                     std::to_string(engine.ReceiveBufferBytes()) + " bytes (asked 212992)"),
            std::string::npos)
      << log;

  std::atomic<int> failed{0};
  std::vector<std::thread> devices;
  for (int n = 1; n <= kDevices; ++n)
    devices.emplace_back([&, n] {
      for (int k = 0; k < 20; ++k) {
        auto cmd = CheckOnline(n, 500, 2000);
        failed += engine.SendCmd(kToolTransCode, *cmd, sim.Port(), DeviceIP(n)) && cmd->FReturnCmd ? 0 : 1;
      }
    });
  for (auto& thread : devices) thread.join();
  EXPECT_EQ(failed, 0);
}

TEST_F(EngineTest, DefaultTimeOuts) {
  Start({"127.0.4.2 no-ack", "127.0.4.3 ack-only"});
  TUDPCmd defaults;
  EXPECT_EQ(defaults.FReplyTimeOut, 500);
  EXPECT_EQ(defaults.FTimeOut, 5000);

  auto unanswered = CheckOnline(1, defaults.FReplyTimeOut, defaults.FTimeOut);
  auto start = Clock::now();
  EXPECT_FALSE(Send(*unanswered));
  EXPECT_GE(MsSince(start), 1500);
  EXPECT_EQ(Received(1, unanswered->FCmdID), 3);

  auto silent = CheckOnline(2, defaults.FReplyTimeOut, defaults.FTimeOut);
  start = Clock::now();
  EXPECT_FALSE(Send(*silent, 2));
  EXPECT_GE(MsSince(start), 5000);
}

}  // namespace
}  // namespace kvz::net
