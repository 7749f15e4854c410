// The IP node page and the room-table page against the large project (500 IP nodes, 64,000 devices):
// filling their record sets and grid models, and scrolling the room table page by page, next to loading
// the project file alone, the baseline a user waits for anyway. Then the download window's timer tick
// over the same 500 nodes: the devices' states shown and the changed rows drawn, against a tick that
// redraws the whole grid, and as a share of the 100 ms between ticks. Runs offscreen.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>

#include <chrono>
#include <filesystem>

#include "LargeProject.h"
#include "common/FileUtil.h"
#include "forms/download/BaseResDownloadForm.h"
#include "grid/DBGrid.h"
#include "views/ipnode/IPNodeConfigFrame.h"
#include "views/tables/RoomTableFrame.h"

namespace kvz::bench {

namespace {

namespace fs = std::filesystem;

const std::string& LargeFile() {
  static const std::string file = [] {
    std::string path = (fs::temp_directory_path() / "kvz-bench-grids-large.pf").string();
    if (auto error = WriteFileAtomic(path, MakeLargeProject()->SaveToText()))
      throw std::runtime_error(*error);
    return path;
  }();
  return file;
}

std::unique_ptr<TProject> LoadLarge() {
  auto project = std::make_unique<TProject>();
  if (!project->LoadFromFile(LargeFile())) throw std::runtime_error("load failed");
  return project;
}

// The mean of a few loads, timed once for the ratio of the page benchmarks.
double LoadSeconds() {
  static const double seconds = [] {
    constexpr int kLoads = 5;
    LoadLarge();  // the file is written and cached first
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kLoads; ++i) benchmark::DoNotOptimize(LoadLarge());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kLoads;
  }();
  return seconds;
}

void ReportRatioToLoad(benchmark::State& state, double seconds) {
  state.counters["ratio_to_load"] = seconds / static_cast<double>(state.iterations()) / LoadSeconds();
}

// Baseline: the project file read into the model.
void BM_LoadProject(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(LoadLarge());
}

// A page filled from the loaded project: record set, model and columns.
template <class TPage>
void FillPage(benchmark::State& state) {
  const std::unique_ptr<TProject> project = LoadLarge();
  TPage page;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    page.SetProject(project.get());
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["rows"] = page.DataSet().RecordCount();
  ReportRatioToLoad(state, seconds);
}

// The project page's IP node grid.
void BM_FillIPNodePage(benchmark::State& state) {
  FillPage<ui::TIPNodeConfigFrame>(state);
}

// What the user waits for when opening the site on the IP node tab: load, then fill.
void BM_LoadAndFillIPNodePage(benchmark::State& state) {
  ui::TIPNodeConfigFrame page;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<TProject> project = LoadLarge();
    page.SetProject(project.get());
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    page.SetProject(nullptr);
  }
  ReportRatioToLoad(state, seconds);
}

// The project page's room-table tab: one row per device, with the collision marks counted.
void BM_FillRoomTablePage(benchmark::State& state) {
  FillPage<ui::TRoomTableFrame>(state);
}

// One page down in the room table and the rows drawn: what a user scrolling through it waits for.
void BM_ScrollRoomTablePage(benchmark::State& state) {
  const std::unique_ptr<TProject> project = LoadLarge();
  ui::TRoomTableFrame page;
  page.resize(1000, 700);
  page.SetProject(project.get());
  page.show();
  QScrollBar& bar = *page.Grid()->verticalScrollBar();
  for (auto _ : state) {
    bar.setValue(bar.value() + bar.pageStep() > bar.maximum() ? 0 : bar.value() + bar.pageStep());
    benchmark::DoNotOptimize(page.Grid()->viewport()->grab());
  }
  state.counters["rows_per_page"] = bar.pageStep();
}

constexpr double kTickSeconds = 0.1;

// The download window over the large project's IP nodes, each a running device of a batch.
class TDownloadTicks {
 public:
  TDownloadTicks() : FProject(LoadLarge()) {
    FWindow.SetProject(FProject.get());
    FWindow.resize(1000, 700);
    FWindow.show();
    QApplication::processEvents();
    for (const TIPNode& node : FProject->IPNodes)
      FDevices.push_back({node.NodeID, node.ID, node.IP, transfer::bsRunning, 0, 0, "", {}});
    QObject::connect(&FWindow.Grid()->Model(), &QAbstractItemModel::dataChanged, [this] { ++FSignalled; });
  }

  // One tick with `moving` devices further on: the snapshot shown in the rows and the grid drawn; with
  // `wholeGrid` every row is redrawn (the rows written as one reset). Returns its seconds.
  double Tick(int moving, bool wholeGrid) {
    const auto start = std::chrono::steady_clock::now();
    ++FStep;
    for (int i = 0; i < moving; ++i) FDevices[i].Percent = FDevices[i].LinkPercent = FStep % 100;
    if (wholeGrid) {
      TDataSetUpdate update(FWindow.Query());
      FWindow.ShowSnapshot(FDevices);
    } else {
      FWindow.ShowSnapshot(FDevices);
    }
    QApplication::processEvents();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  size_t Rows() const { return FDevices.size(); }
  size_t Signalled() const { return FSignalled; }

 private:
  std::unique_ptr<TProject> FProject;
  ui::TRTDownloadForm FWindow;
  std::vector<transfer::TBatchSnapshot> FDevices;
  size_t FSignalled = 0;
  int FStep = 0;
};

// The mean of a few ticks that redraw the whole grid with every device moving, for the ratios.
double WholeGridTickSeconds() {
  static const double seconds = [] {
    constexpr int kTicks = 20;
    TDownloadTicks ticks;
    double total = 0;
    for (int i = 0; i < kTicks; ++i) total += ticks.Tick(kLargeNodes, true);
    return total / kTicks;
  }();
  return seconds;
}

void DownloadTicks(benchmark::State& state, int moving, bool wholeGrid) {
  const double baseline = WholeGridTickSeconds();
  TDownloadTicks ticks;
  double seconds = 0;
  for (auto _ : state) seconds += ticks.Tick(moving, wholeGrid);
  const double perTick = seconds / static_cast<double>(state.iterations());
  state.counters["rows"] = static_cast<double>(ticks.Rows());
  state.counters["rows_signalled_per_tick"] =
      static_cast<double>(ticks.Signalled()) / static_cast<double>(state.iterations());
  state.counters["ratio_to_whole_grid"] = perTick / baseline;
  state.counters["share_of_100ms_tick"] = perTick / kTickSeconds;
}

// Baseline: every device moves and the whole grid is drawn anew each tick.
void BM_DownloadTickWholeGrid(benchmark::State& state) {
  DownloadTicks(state, kLargeNodes, true);
}

// Every device moves; only the rows that changed are signalled and drawn.
void BM_DownloadTickAllRowsMove(benchmark::State& state) {
  DownloadTicks(state, kLargeNodes, false);
}

// A few devices move, as when most have ended or wait on the network.
void BM_DownloadTickTenRowsMove(benchmark::State& state) {
  DownloadTicks(state, 10, false);
}

BENCHMARK(BM_LoadProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillIPNodePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndFillIPNodePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillRoomTablePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollRoomTablePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DownloadTickWholeGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DownloadTickAllRowsMove)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DownloadTickTenRowsMove)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace kvz::bench
