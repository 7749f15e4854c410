// Download speed and scale: (a) 1 MiB to one simulated device by the download worker, with no pause and
// with the usual 5 ms pause between steps, next to the raw cost of the same exchanges without a worker;
// (b) kvz downloading all seven chained tables to 500 simulated devices at once: wall time, peak memory
// and threads of the kvz process, next to the ideal, the same chain to one device alone.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "transfer/ResDownloader.h"
#include "transfer/TransferFixture.h"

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

struct TChildRun {
  double Seconds = 0;
  long PeakRssKiB = 0;
  double CpuSeconds = 0;  // user and system time of the kvz process
  int PeakThreads = 0;
  int ExitCode = -1;
};

int ThreadsOf(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  return 0;
}

// Runs kvz with these arguments, its output into `output`, sampling its threads every 2 ms.
TChildRun RunKvz(const std::vector<std::string>& arguments, const std::string& output) {
  TChildRun run;
  const auto start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    if (freopen(output.c_str(), "w", stdout) == nullptr) _exit(126);
    std::vector<char*> argv{const_cast<char*>(KVZ_BINARY_DIR "/bin/kvz")};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, WNOHANG, &usage) == 0) {
    run.PeakThreads = std::max(run.PeakThreads, ThreadsOf(pid));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  run.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.PeakRssKiB = usage.ru_maxrss;
  auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
  run.CpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

void BM_AllTablesToManyDevices(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  // Every device holds one socket and one thread in this process, kvz one worker per device.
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
  size_t exchanges = 0;
  for (auto _ : state) {
    auto one = common;
    one.insert(one.end(), {"--nodes", "1"});
    ideal = RunKvz(one, file + ".one.txt");
    const size_t before = requests();
    all = RunKvz(common, file + ".all.txt");
    exchanges = requests() - before;
    if (ideal.ExitCode != 0 || all.ExitCode > 1) {
      state.SkipWithError(("kvz download failed; see " + file + ".*.txt").c_str());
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
  state.counters["peak_rss_MiB"] = all.PeakRssKiB / 1024.0;
  state.counters["ideal_rss_MiB"] = ideal.PeakRssKiB / 1024.0;
  state.counters["peak_threads"] = all.PeakThreads;
  state.counters["exchanges"] = static_cast<double>(exchanges);
  state.counters["kvz_cpu_us_per_exchange"] =
      all.CpuSeconds * 1e6 / static_cast<double>(std::max<size_t>(exchanges, 1));
  state.counters["ideal_threads"] = ideal.PeakThreads;
}
BENCHMARK(BM_AllTablesToManyDevices)->Arg(500)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
