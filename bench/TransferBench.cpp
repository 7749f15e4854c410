// Download speed and scale: (a) 1 MiB to one simulated device by the download worker, with no pause and
// with the usual 5 ms pause between steps, next to the raw cost of the same exchanges without a worker;
// (b) kvz downloading all seven chained tables to 500 simulated devices at once: wall time, peak memory,
// threads and CPU of the kvz process, next to the same chain to one device alone (wall, memory) and to a
// plain tool making as many exchanges to the same devices over raw sockets (CPU per exchange).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "device/FileParse.h"
#include "net/CmdIDManager.h"
#include "transfer/ResDownloader.h"
#include "transfer/TransferFixture.h"

#ifdef KVZ_BENCH_WINDOW
#include <QApplication>
#include <QPushButton>

#include "app/StartOptions.h"
#include "discovery/IPNodeSearch.h"
#include "forms/download/BaseResDownloadForm.h"
#include "project/ProjectData.h"
#endif

namespace {

using namespace kvz;
using Clock = std::chrono::steady_clock;

const TBytes& OneMiB() {
  static const TBytes content = [] {
    TBytes bytes(1 << 20, '\0');
    for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>(k * 131 + (k >> 12));
    return bytes;
  }();
  return content;
}

testing::TTransferSim& OneDevice() {
  static testing::TTransferSim sim({testing::SimDevice()});
  return sim;
}

void BM_RawExchange(benchmark::State& state) {
  auto client = OneDevice().FileClient();
  const std::string ip = OneDevice().DeviceIP(1);
  const TBytes& content = OneMiB();
  const TBytes md5 = device::DigestToBytes(device::DigestOfText(content));
  for (auto _ : state) {
    bool ok =
        client->Download_Req(ip, 1001, "raw.bin", md5, 1024, static_cast<uint32_t>(content.size())) == 0;
    for (int no = 0; ok && no * 1024 < static_cast<int>(content.size()); ++no)
      ok = client->Download_Trans(ip, 1001, std::string_view(content).substr(no * 1024, 1024), 1024, no) == 0;
    ok = ok && client->Download_End(ip, 1001) == 0;
    if (!ok) state.SkipWithError("the raw exchange failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(content.size()));
}
BENCHMARK(BM_RawExchange)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WorkerDownload(benchmark::State& state) {
  auto client = OneDevice().FileClient();
  for (auto _ : state) {
    transfer::TResDownloadThread thread(static_cast<int>(state.range(0)));
    transfer::TResDownloader& downloader = thread.Downloader();
    downloader.FTransceiver = client;
    downloader.LoadResString(OneMiB());
    downloader.FResFile = "worker.bin";
    downloader.FIP = OneDevice().DeviceIP(1);
    downloader.FResID = 1002;
    thread.Start();
    while (thread.IsRunning()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (!downloader.Finished()) state.SkipWithError("the download failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(OneMiB().size()));
}
BENCHMARK(BM_WorkerDownload)
    ->ArgName("pause_ms")
    ->Arg(0)
    ->Arg(5)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Device n (0-based) of the large site, on 127.7.0.0/16, away from every other loopback range in use.
std::string SiteIP(int n) {
  return "127.7." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 2);
}

// `count` door-station-and-indoor-monitor units in four buildings, each unit with two indoor monitors.
std::string WriteSite(int count, const std::string& file) {
  TProject project;
  for (int b = 0; b < 4; ++b) {
    auto building = std::make_unique<TBuilding>();
    building->ID = NewObjectID();
    building->BuildingNo = std::to_string(b + 1);
    building->Name = "Block " + std::to_string(b + 1);
    project.Buildings.Add(std::move(building));
  }
  for (int n = 0; n < count; ++n) {
    auto node = std::make_unique<TIPNode>();
    node->ID = NewObjectID();
    node->NodeID = n + 1;
    node->SetIPNodeType(ipntDSandIM);
    node->Name = "Unit " + std::to_string(n + 1);
    node->IP = SiteIP(n);
    node->Input = std::to_string(1000 + n);
    node->Building = project.Buildings[n % 4].ID;
    for (int m = 1; m <= 2; ++m) {
      auto monitor = std::make_unique<TIMNode>();
      monitor->ID = NewObjectID();
      monitor->Addr = ZeroPad(m, 2);
      monitor->Name = "Flat " + std::to_string(n + 1) + "-" + std::to_string(m);
      monitor->Input = std::to_string(m);
      node->IMNodes()->SortAdd(std::move(monitor));
    }
    project.IPNodes.Add(std::move(node));
  }
  project.SaveToFile(file);
  return file;
}

double Seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

struct TChildRun {
  double Seconds = 0;
  long PeakRssKiB = 0;    // sampled, so a peak in the last 2 ms may be missed
  double CpuSeconds = 0;  // user and system time of the kvz process
  int PeakThreads = 0;
  int ExitCode = -1;
};

// A field of /proc/PID/status ("Threads:", "VmHWM:"), 0 when absent.
long StatusField(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
  return 0;
}

// Runs kvz with these arguments, its output into `output`, sampling its threads every 2 ms.
TChildRun RunKvz(const std::vector<std::string>& arguments, const std::string& output) {
  TChildRun run;
  const auto start = Clock::now();
  // Spawned, not forked: the child never holds a copy of this process's memory, whose peak the kernel
  // would then count as the child's.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  std::vector<char*> argv{const_cast<char*>(KVZ_BINARY_DIR "/bin/kvz")};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, WNOHANG, &usage) == 0) {
    run.PeakThreads = std::max(run.PeakThreads, static_cast<int>(StatusField(pid, "Threads:")));
    run.PeakRssKiB = std::max(run.PeakRssKiB, StatusField(pid, "VmHWM:"));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  run.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.CpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// ---- the raw baseline: a plain tool with one thread and one socket per device ----

// The plain tool's address for device n, one loopback address per device, so that every thread receives
// only its own device's datagrams.
uint32_t RawToolAddress(int n) {
  return *ParseIPv4("127.8." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 2));
}

// One exchange over a raw socket: the request, its acknowledgement and the reply in either order, the
// acknowledgement of the reply.
bool RawExchange(net::TUdpSocket& socket, uint32_t device, const std::string& deviceIP, net::TUDPCmd& cmd) {
  cmd.FCmdID = net::NewCmdID();
  if (!socket.SendTo(net::PackCmdPacket(net::kToolTransCode, cmd, deviceIP), device, net::kFilePort))
    return false;
  std::string data;
  uint32_t from;
  uint16_t fromPort;
  for (bool acked = false, replied = false; !(acked && replied);) {
    if (socket.ReceiveFrom(data, from, fromPort, net::kMaxReceivedPacketSize) != net::TReceiveResult::Data)
      return false;
    std::unique_ptr<net::TUDPCmd> answer = net::ParseCmdPacket(data);
    if (!answer || answer->FCmdID != cmd.FCmdID) continue;
    if (net::IsTransportReply(*answer)) {
      acked = true;
      continue;
    }
    replied = true;
    socket.SendTo(net::PackTransportReply(net::kAckCode, net::kToolTransCode, cmd.FCmdID, deviceIP), device,
                  net::kFilePort);
  }
  return true;
}

std::unique_ptr<net::TUDPCmd> RawRequest(uint8_t subCode, net::TBaseParse& packer) {
  packer.DoPacking();
  auto cmd = std::make_unique<net::TUDPCmd>();
  cmd->FCmdCode = 0x30;
  cmd->FSubCode = subCode;
  cmd->FCmdData = std::move(packer.FCmdData);
  return cmd;
}

// Device n gets one download of `exchanges` - 2 blocks (request, blocks, end), with the workers' pause
// between steps; gives the CPU time of this thread in seconds, or a negative value when an exchange failed.
double RawChain(int n, int exchanges) {
  net::TUdpSocket socket;
  if (!socket.Open() || !socket.Bind(RawToolAddress(n), net::kFilePort) || !socket.SetReceiveTimeout(1000))
    return -1;
  const std::string ip = SiteIP(n);
  const uint32_t device = *ParseIPv4(ip);
  const TBytes content(static_cast<size_t>(std::max(exchanges - 2, 1)) * 1024, 'r');
  std::vector<std::unique_ptr<net::TUDPCmd>> steps;
  device::TParse_FT_DOWNLOAD_REQ_S request;
  request.FResID = 1001;
  request.FTotalLen = static_cast<uint32_t>(content.size());
  request.FPackLen = 1024;
  request.FMD5Str = device::DigestToBytes(device::DigestOfText(content));
  request.FFileName = "raw.bin";
  steps.push_back(RawRequest(0x01, request));
  for (size_t offset = 0; offset < content.size(); offset += 1024) {
    device::TParse_FT_DOWNLOAD_TRANS_S block;
    block.FResID = 1001;
    block.FPackNo = static_cast<int>(offset / 1024);
    block.FPackData = content.substr(offset, 1024);
    block.FPackLen = 1024;
    steps.push_back(RawRequest(0x02, block));
  }
  device::TParse_FT_DOWNLOAD_END_S end;
  end.FResID = 1001;
  steps.push_back(RawRequest(0x03, end));
  for (auto& step : steps) {
    if (!RawExchange(socket, device, ip, *step)) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(transfer::kStepPauseMs));
  }
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

struct TRawRun {
  double Seconds = 0;  // wall time of all chains together
  double CpuSeconds = 0;
  size_t Exchanges = 0;
  int Failed = 0;
};

// Every device's raw chain at once, each on its own thread.
TRawRun RawChains(int count, int exchangesPerDevice) {
  std::vector<double> cpu(static_cast<size_t>(count));
  const auto start = Clock::now();
  std::vector<std::thread> threads;
  for (int n = 0; n < count; ++n)
    threads.emplace_back([&, n] { cpu[static_cast<size_t>(n)] = RawChain(n, exchangesPerDevice); });
  for (auto& thread : threads) thread.join();
  TRawRun run;
  run.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.Exchanges = static_cast<size_t>(count) * static_cast<size_t>(exchangesPerDevice);
  for (double seconds : cpu) {
    run.Failed += seconds < 0;
    run.CpuSeconds += std::max(seconds, 0.0);
  }
  return run;
}

#ifdef KVZ_BENCH_WINDOW
// The same batch from the all-resources download window, in this process on the same address as kvz: every
// node ticked, Start, until the window is idle again. Gives the wall time in seconds, negative on failure.
double RunWindow(const std::string& file, const std::string& bindAddress) {
  TProject project;
  if (!project.LoadFromFile(file)) return -1;
  discovery::TSearchConfig search;
  ui::ApplyBindAddress(bindAddress, search);
  ui::TAllResDownloadForm window;
  window.SetProject(&project);
  window.show();  // drawn offscreen, so the rows' updates cost what they cost on screen
  const auto start = Clock::now();
  for (const char* button : {"Btn_SelAll", "Btn_Start"}) window.findChild<QPushButton*>(button)->click();
  while (window.Running()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  return std::chrono::duration<double>(Clock::now() - start).count();
}
#endif

void BM_AllTablesToManyDevices(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  // The plain tool holds one socket and one thread per device in this process.
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);

  std::vector<sim::TSimDeviceConfig> devices;
  for (int n = 0; n < count; ++n) {
    devices.push_back(testing::SimDevice());
    devices.back().IP = SiteIP(n);
  }
  sim::TSimulator simulator;
  for (auto& device : devices) simulator.AddDevice(std::move(device));
  simulator.AddService(std::make_unique<sim::TCommandService>(std::vector<uint16_t>{net::kFilePort}));
  std::string error;
  if (!simulator.Start(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const std::string file = WriteSite(count, "/tmp/kvz-bench-site-" + std::to_string(getpid()) + ".pf");
  const std::vector<std::string> common{"--bind", "127.7.255.1", "download", file, "all"};

  // Requests the devices received (retransmissions included): one per exchange.
  auto requests = [&] {
    size_t count = 0;
    for (const auto& device : simulator.Devices()) count += device->Received().size();
    return count;
  };
  TChildRun ideal, all;
  TRawRun raw;
  size_t exchanges = 0;
  [[maybe_unused]] double windowSeconds = 0;
  for (auto _ : state) {
    auto one = common;
    one.insert(one.end(), {"--nodes", "1"});
    size_t before = requests();
    ideal = RunKvz(one, file + ".one.txt");
    const int perDevice = static_cast<int>(requests() - before);
    raw = RawChains(count, perDevice);
    before = requests();
    all = RunKvz(common, file + ".all.txt");
    exchanges = requests() - before;
#ifdef KVZ_BENCH_WINDOW
    windowSeconds = RunWindow(file, common[1]);
#endif
    if (ideal.ExitCode != 0 || all.ExitCode > 1 || raw.Failed > 0) {
      state.SkipWithError(("kvz download or the raw baseline failed; see " + file + ".*.txt").c_str());
      return;
    }
    state.SetIterationTime(all.Seconds);
  }
  // A device whose chain failed has one "error" line.
  std::ifstream lines(file + ".all.txt");
  int failed = 0;
  for (std::string line; std::getline(lines, line);) failed += line.find(" error ") != std::string::npos;
  for (const std::string& name : {file, file + ".one.txt", file + ".all.txt"}) std::remove(name.c_str());
  state.counters["failed_devices"] = failed;
  state.counters["devices"] = count;
  state.counters["wall_s"] = all.Seconds;
  state.counters["ideal_wall_s"] = ideal.Seconds;
  state.counters["wall_vs_ideal"] = all.Seconds / ideal.Seconds;
  // What a plain tool achieves with the same devices on this machine: the floor the batch is measured
  // against.
  state.counters["raw_wall_s"] = raw.Seconds;
  state.counters["wall_vs_raw"] = all.Seconds / raw.Seconds;
#ifdef KVZ_BENCH_WINDOW
  // The desktop program's download window runs the same batch object; it should add nothing of its own.
  state.counters["window_wall_s"] = windowSeconds;
  state.counters["window_vs_kvz"] = windowSeconds / all.Seconds;
#endif
  state.counters["peak_rss_MiB"] = all.PeakRssKiB / 1024.0;
  state.counters["ideal_rss_MiB"] = ideal.PeakRssKiB / 1024.0;
  state.counters["peak_threads"] = all.PeakThreads;
  state.counters["exchanges"] = static_cast<double>(exchanges);
  const double kvzCpu = all.CpuSeconds * 1e6 / static_cast<double>(std::max<size_t>(exchanges, 1));
  const double rawCpu = raw.CpuSeconds * 1e6 / static_cast<double>(std::max<size_t>(raw.Exchanges, 1));
  state.counters["kvz_cpu_us_per_exchange"] = kvzCpu;
  state.counters["raw_cpu_us_per_exchange"] = rawCpu;
  state.counters["kvz_cpu_vs_raw"] = kvzCpu / rawCpu;
  state.counters["rss_above_one_MiB"] = (all.PeakRssKiB - ideal.PeakRssKiB) / 1024.0;
  state.counters["ideal_threads"] = ideal.PeakThreads;
}
BENCHMARK(BM_AllTablesToManyDevices)->Arg(500)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
