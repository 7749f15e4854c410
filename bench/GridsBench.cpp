// The IP node page and the room-table page against the large project (500 IP nodes, 64,000 devices):
// filling their record sets and grid models, and scrolling the room table page by page, next to loading
// the project file alone, the baseline a user waits for anyway. Runs offscreen.

#include <benchmark/benchmark.h>

#include <QScrollBar>

#include <chrono>
#include <filesystem>

#include "LargeProject.h"
#include "common/FileUtil.h"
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

BENCHMARK(BM_LoadProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillIPNodePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndFillIPNodePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillRoomTablePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollRoomTablePage)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace kvz::bench
