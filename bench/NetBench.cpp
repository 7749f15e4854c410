// The cost of one exchange (request, ack, reply, ack) through the transfer engine against a simulated
// device on loopback, next to the same four datagrams sent over a raw socket to the same device, each alone
// and both in alternating rounds of one benchmark that prints their ratios; and SendCmd throughput with
// many threads on one engine.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "device/DeviceParse.h"
#include "net/CmdIDManager.h"
#include "net/UDPCmdTransfer.h"
#include "sim/CommandService.h"
#include "sim/SimConfig.h"

namespace {

using namespace kvz;

const uint32_t kTool = *ParseIPv4("127.0.4.1");
const std::string kDevice = "127.0.4.2";
constexpr int kDevices = 8;

uint16_t FreePort() {
  net::TUdpSocket probe;
  probe.Open();
  probe.Bind(kTool, 0);
  return probe.LocalPort();
}

std::unique_ptr<net::TUDPCmd> CheckOnline(const std::string& ip) {
  auto cmd = std::make_unique<net::TUDPCmd>();
  cmd->FCmdCode = 0x20;
  cmd->FSubCode = 0x01;
  cmd->FCmdData = IPv4TextToBytes(ip) + TBytes(3, '\0');
  cmd->FCmdID = net::NewCmdID();
  cmd->FWantReturn = true;
  return cmd;
}

// The engine of the tool and kDevices simulated devices from 127.0.4.2, made once for all benchmarks.
struct TEngineSetup {
  uint16_t Port = FreePort();
  sim::TSimulator Simulator;
  std::unique_ptr<net::TUDPCmdTransfer> Engine;

  TEngineSetup() {
    device::RegisterDeviceParseClasses();
    for (auto& device : sim::ParseDeviceDescription(kDevice + " count=" + std::to_string(kDevices)))
      Simulator.AddDevice(std::move(device));
    Simulator.AddService(std::make_unique<sim::TCommandService>(std::vector<uint16_t>{Port}));
    std::string error;
    if (!Simulator.Start(error)) throw std::runtime_error(error);
    Engine = std::make_unique<net::TUDPCmdTransfer>(Port, kTool);
    Engine->Start();
  }
  static TEngineSetup& Get() {
    static TEngineSetup setup;
    return setup;
  }
};

void BM_EngineExchange(benchmark::State& state) {
  TEngineSetup& setup = TEngineSetup::Get();
  for (auto _ : state) {
    auto cmd = CheckOnline(kDevice);
    if (!setup.Engine->SendCmd(net::kToolTransCode, *cmd, setup.Port, kDevice))
      state.SkipWithError("no reply");
  }
}
BENCHMARK(BM_EngineExchange)->UseRealTime();

// The same four datagrams over a raw socket to the same simulated device: a tool on an address of its own
// that sends, receives the acknowledgement and the reply in either order, and acknowledges the reply.
class TRawPair {
 public:
  TRawPair() {
    FTool.Open();
    FTool.Bind(kRawTool, TEngineSetup::Get().Port);
    FTool.SetReceiveTimeout(1000);
  }
  bool Exchange() {
    auto cmd = CheckOnline(kDevice);
    const uint16_t port = TEngineSetup::Get().Port;
    if (!FTool.SendTo(net::PackCmdPacket(net::kToolTransCode, *cmd, kDevice), kDeviceAddress, port))
      return false;
    for (bool acked = false, replied = false; !(acked && replied);) {
      if (FTool.ReceiveFrom(FData, FFrom, FFromPort, 255) != net::TReceiveResult::Data) return false;
      std::unique_ptr<net::TUDPCmd> answer = net::ParseCmdPacket(FData);
      if (!answer || answer->FCmdID != cmd->FCmdID) continue;
      if (net::IsTransportReply(*answer)) {
        acked = true;
        continue;
      }
      replied = true;
      FTool.SendTo(net::PackTransportReply(net::kAckCode, net::kToolTransCode, cmd->FCmdID, kDevice),
                   kDeviceAddress, port);
    }
    return true;
  }

 private:
  static inline const uint32_t kRawTool = *ParseIPv4("127.0.4.99");
  static inline const uint32_t kDeviceAddress = *ParseIPv4(kDevice);
  net::TUdpSocket FTool;
  std::string FData;
  uint32_t FFrom = 0;
  uint16_t FFromPort = 0;
};

// `count` exchanges one after another as the download workers make them: each started by the end of the
// one before, on the engine's receiving thread. False when one failed.
bool ChainedExchanges(net::TUDPCmdTransfer& engine, uint16_t port, int count) {
  struct TChain {
    net::TUDPCmdTransfer& Engine;
    uint16_t Port;
    int Left;
    std::unique_ptr<net::TUDPCmd> Cmd;
    std::promise<bool> Ended;
    void Next() {
      Cmd = CheckOnline(kDevice);
      Engine.SendCmdAsync(net::kToolTransCode, *Cmd, Port, kDevice, [this](bool ok) {
        if (!ok || --Left == 0) return Ended.set_value(ok);
        Next();
      });
    }
  } chain{engine, port, count, nullptr, {}};
  std::future<bool> ended = chain.Ended.get_future();
  chain.Next();
  return ended.get();
}

void BM_RawExchange(benchmark::State& state) {
  TRawPair raw;
  for (auto _ : state)
    if (!raw.Exchange()) state.SkipWithError("no reply");
}
BENCHMARK(BM_RawExchange)->UseRealTime();

// Engine and raw exchanges with the same simulated device in alternating rounds of the same run, so that
// all meet the same load. The engine's exchange is measured as the download workers make it (chained on its
// receiving thread) and as a blocking SendCmd, whose caller receives for the engine while it is the only
// one waiting. A virtual machine's processors answer a wake-up in 10 to 90 us depending on how long they
// idled and where the two threads of an exchange run, and stay in one state for a while: each kind's time
// is the median of its rounds, and the ratios are those of the medians. A round's first exchange wakes
// threads the round before left idle: rounds of 100 keep that out of the figure.
void BM_EngineVsRawExchange(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  constexpr int kRound = 100;
  TEngineSetup& setup = TEngineSetup::Get();
  TRawPair raw;
  std::vector<double> chainedUs, blockingUs, rawUs;
  auto perExchange = [](Clock::duration time) {
    return std::chrono::duration<double, std::micro>(time).count() / kRound;
  };
  for (auto _ : state) {
    auto start = Clock::now();
    if (!ChainedExchanges(*setup.Engine, setup.Port, kRound)) state.SkipWithError("no reply");
    auto chained = Clock::now();
    for (int i = 0; i < kRound; ++i) {
      auto cmd = CheckOnline(kDevice);
      if (!setup.Engine->SendCmd(net::kToolTransCode, *cmd, setup.Port, kDevice))
        state.SkipWithError("no reply");
    }
    auto blocking = Clock::now();
    for (int i = 0; i < kRound; ++i)
      if (!raw.Exchange()) state.SkipWithError("no reply");
    chainedUs.push_back(perExchange(chained - start));
    blockingUs.push_back(perExchange(blocking - chained));
    rawUs.push_back(perExchange(Clock::now() - blocking));
  }
  auto median = [](std::vector<double>& times) {
    std::nth_element(times.begin(), times.begin() + static_cast<ptrdiff_t>(times.size() / 2), times.end());
    return times[times.size() / 2];
  };
  const double engine = median(chainedUs), blocking = median(blockingUs), rawTime = median(rawUs);
  state.counters["engine_us"] = engine;
  state.counters["blocking_us"] = blocking;
  state.counters["raw_us"] = rawTime;
  state.counters["engine_vs_raw"] = engine / rawTime;
  state.counters["blocking_vs_raw"] = blocking / rawTime;
}
BENCHMARK(BM_EngineVsRawExchange)->UseRealTime()->MinTime(2.0);

void BM_SendCmdThroughput(benchmark::State& state) {
  TEngineSetup& setup = TEngineSetup::Get();
  const std::string ip =
      IPv4ToText(*ParseIPv4(kDevice) + static_cast<uint32_t>(state.thread_index() % kDevices));
  int64_t failed = 0;
  for (auto _ : state) {
    auto cmd = CheckOnline(ip);
    failed += !setup.Engine->SendCmd(net::kToolTransCode, *cmd, setup.Port, ip);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["failed"] = benchmark::Counter(static_cast<double>(failed), benchmark::Counter::kAvgThreads);
}
BENCHMARK(BM_SendCmdThroughput)->Threads(1)->Threads(16)->Threads(256)->UseRealTime();

}  // namespace
