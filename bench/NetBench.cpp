// The cost of one exchange (request, ack, reply, ack) through the transfer engine against a simulated
// device on loopback, next to the same four datagrams sent over raw sockets in the same run; and SendCmd
// throughput with many threads on one engine.

#include <benchmark/benchmark.h>

#include <atomic>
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
void BM_RawExchange(benchmark::State& state) {
  const uint16_t port = FreePort();
  const uint32_t device = *ParseIPv4("127.0.4.30");
  net::TUdpSocket deviceSocket, toolSocket;
  deviceSocket.Open();
  deviceSocket.Bind(device, port);
  deviceSocket.SetReceiveTimeout(200);
  toolSocket.Open();
  toolSocket.Bind(kTool, port);
  toolSocket.SetReceiveTimeout(1000);
  std::atomic<bool> stop{false};
  std::thread deviceThread([&] {
    std::string data;
    uint32_t from;
    uint16_t fromPort;
    while (!stop) {
      if (deviceSocket.ReceiveFrom(data, from, fromPort, 255) != net::TReceiveResult::Data ||
          data.size() != 20)
        continue;
      std::unique_ptr<net::TUDPCmd> request = net::ParseCmdPacket(data);
      deviceSocket.SendTo(net::PackTransportReply(net::kAckCode, 0xF1, request->FCmdID, "127.0.4.1"), from,
                          port);
      request->FSubCode = 0x81;
      deviceSocket.SendTo(net::PackCmdPacket(0xF1, *request, "127.0.4.1"), from, port);
    }
  });
  std::string data;
  uint32_t from;
  uint16_t fromPort;
  for (auto _ : state) {
    auto cmd = CheckOnline("127.0.4.30");
    toolSocket.SendTo(net::PackCmdPacket(net::kToolTransCode, *cmd, "127.0.4.30"), device, port);
    toolSocket.ReceiveFrom(data, from, fromPort, 255);  // the acknowledgement
    toolSocket.ReceiveFrom(data, from, fromPort, 255);  // the reply
    toolSocket.SendTo(net::PackTransportReply(net::kAckCode, 0xF1, cmd->FCmdID, "127.0.4.30"), device, port);
  }
  stop = true;
  deviceThread.join();
}
BENCHMARK(BM_RawExchange)->UseRealTime();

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
