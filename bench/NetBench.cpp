// The cost of one exchange (request, ack, reply, ack) through the transfer engine against a simulated
// device on loopback, next to the same four datagrams sent over raw sockets, each alone and both in
// alternating rounds of one benchmark that prints their ratio; and SendCmd throughput with many threads
// on one engine.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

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

// The same four datagrams over raw sockets: a device thread that acknowledges and replies, a tool that
// sends, receives both and acknowledges the reply.
class TRawPair {
 public:
  TRawPair() {
    FDevice.Open();
    FDevice.Bind(kRawDevice, FPort);
    FDevice.SetReceiveTimeout(200);
    FTool.Open();
    FTool.Bind(kTool, FPort);
    FTool.SetReceiveTimeout(1000);
    FDeviceThread = std::thread([this] { Answer(); });
  }
  ~TRawPair() {
    FStop = true;
    FDeviceThread.join();
  }
  void Exchange() {
    auto cmd = CheckOnline(IPv4ToText(kRawDevice));
    FTool.SendTo(net::PackCmdPacket(net::kToolTransCode, *cmd, IPv4ToText(kRawDevice)), kRawDevice, FPort);
    FTool.ReceiveFrom(FData, FFrom, FFromPort, 255);  // the acknowledgement
    FTool.ReceiveFrom(FData, FFrom, FFromPort, 255);  // the reply
    FTool.SendTo(net::PackTransportReply(net::kAckCode, 0xF1, cmd->FCmdID, IPv4ToText(kRawDevice)),
                 kRawDevice, FPort);
  }

 private:
  void Answer() {
    std::string data;
    uint32_t from;
    uint16_t fromPort;
    while (!FStop) {
      if (FDevice.ReceiveFrom(data, from, fromPort, 255) != net::TReceiveResult::Data || data.size() != 20)
        continue;
      std::unique_ptr<net::TUDPCmd> request = net::ParseCmdPacket(data);
      FDevice.SendTo(net::PackTransportReply(net::kAckCode, 0xF1, request->FCmdID, IPv4ToText(kTool)), from,
                     FPort);
      request->FSubCode = 0x81;
      FDevice.SendTo(net::PackCmdPacket(0xF1, *request, IPv4ToText(kTool)), from, FPort);
    }
  }

  static inline const uint32_t kRawDevice = *ParseIPv4("127.0.4.30");
  const uint16_t FPort = FreePort();
  net::TUdpSocket FDevice, FTool;
  std::thread FDeviceThread;
  std::atomic<bool> FStop{false};
  std::string FData;
  uint32_t FFrom = 0;
  uint16_t FFromPort = 0;
};

void BM_RawExchange(benchmark::State& state) {
  TRawPair raw;
  for (auto _ : state) raw.Exchange();
}
BENCHMARK(BM_RawExchange)->UseRealTime();

// Engine and raw exchanges in alternating rounds of the same run, so that both meet the same load: the
// mean time of each and their ratio.
void BM_EngineVsRawExchange(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  constexpr int kRound = 200;
  TEngineSetup& setup = TEngineSetup::Get();
  TRawPair raw;
  Clock::duration engineTime{}, rawTime{};
  int64_t rounds = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    for (int i = 0; i < kRound; ++i) {
      auto cmd = CheckOnline(kDevice);
      if (!setup.Engine->SendCmd(net::kToolTransCode, *cmd, setup.Port, kDevice))
        state.SkipWithError("no reply");
    }
    auto middle = Clock::now();
    for (int i = 0; i < kRound; ++i) raw.Exchange();
    engineTime += middle - start;
    rawTime += Clock::now() - middle;
    ++rounds;
  }
  auto us = [&](Clock::duration time) {
    return std::chrono::duration<double, std::micro>(time).count() / static_cast<double>(rounds * kRound);
  };
  state.counters["engine_us"] = us(engineTime);
  state.counters["raw_us"] = us(rawTime);
  state.counters["engine_vs_raw"] = us(engineTime) / us(rawTime);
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
