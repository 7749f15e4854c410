// The parameter editor opening a view of several hundred rows: the view file read into the editor, its grid
// built with an editor per row and every value at its default, and the first screen drawn, next to reading
// the view file alone, the baseline every opening pays. Runs offscreen.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "app/DeviceLibrary.h"
#include "common/FileUtil.h"
#include "grid/PropertyGrid.h"
#include "views/device/param/DeviceParamFrame.h"

namespace kvz::bench {

namespace {

namespace fs = std::filesystem;

constexpr int kGroups = 12;
constexpr int kRowsPerGroup = 50;

// One parameter of each editor kind in turn: spin edit, choice list, text, check box, hexadecimal.
std::string Parameter(int id, int group) {
  static const char* kinds[][3] = {
      {"2", "6", "5"}, {"2", "2", "1"}, {"26", "7", "text"}, {"0", "1", "1"}, {"19", "3", "0A"}};
  const auto& kind = kinds[id % 5];
  std::string xml = "<Parameter ID=\"" + std::to_string(id) + "\" Name=\"P" + std::to_string(id) +
                    "\" DataType=\"" + kind[0] + "\" ViewType=\"" + kind[1] + "\" DefaultValue=\"" + kind[2] +
                    "\" MinValue=\"0\" MaxValue=\"100\" Group=\"" + std::to_string(group) +
                    "\"><PCLabel><Items Language=\"ENU\" Text=\"Parameter " + std::to_string(id) +
                    "\"/></PCLabel><ValueList>";
  for (int choice = 0; kind[1] == std::string("2") && choice < 3; ++choice)
    xml += "<Items Value=\"" + std::to_string(choice) + "\"><PCLabel><Items Language=\"ENU\" Text=\"Choice " +
           std::to_string(choice) + "\"/></PCLabel></Items>";
  return xml + "</ValueList></Parameter>";
}

const std::string& ViewFile() {
  static const std::string file = [] {
    std::string groups, params, rows;
    for (int g = 0; g < kGroups; ++g) {
      groups += "<ParameterGroup ID=\"" + std::to_string(g) +
                "\"><PCLabel><Items Language=\"ENU\" Text=\"Group " + std::to_string(g) +
                "\"/></PCLabel></ParameterGroup>";
      for (int r = 0; r < kRowsPerGroup; ++r) {
        const int id = 100 + g * kRowsPerGroup + r;
        params += Parameter(id, g);
        rows += "<ViewItem ID=\"" + std::to_string(id) + "\"/>";
      }
    }
    const std::string xml =
        R"(<?xml version="1.0"?><Root FileType="DeviceView" ViewName="Large" Brief=""><PropertyViews/><ParameterViews>)" +
        rows + R"(</ParameterViews><Define><DefineInfo DeviceName="BIG-1" BVer="1" MVer="0" SVer="0"/>)" +
        "<ParameterGroups>" + groups + "</ParameterGroups><Parameters>" + params +
        "</Parameters></Define></Root>";
    std::string path = (fs::temp_directory_path() / "kvz-bench-large-view.dvf").string();
    if (auto error = WriteFileAtomic(path, xml)) throw std::runtime_error(*error);
    return path;
  }();
  return file;
}

// The mean of a few reads of the view file, timed once for the ratio of the editor benchmark.
double ReadSeconds() {
  static const double seconds = [] {
    constexpr int kReads = 5;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kReads; ++i) {
      TDeviceView view;
      benchmark::DoNotOptimize(view.LoadFromFile(ViewFile()));
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kReads;
  }();
  return seconds;
}

// Baseline: the view file read, nothing shown.
void BM_ReadViewFile(benchmark::State& state) {
  for (auto _ : state) {
    TDeviceView view;
    benchmark::DoNotOptimize(view.LoadFromFile(ViewFile()));
  }
}

// What a user waits for when a device page opens its parameter tab.
void BM_OpenParamEditor(benchmark::State& state) {
  ui::LoadDeviceLibrary(KVZ_SOURCE_DIR "/Lib");
  ui::TDeviceParamFrame editor;
  editor.resize(900, 700);
  editor.show();
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    editor.LoadDeviceView(ViewFile());
    benchmark::DoNotOptimize(editor.Grid()->viewport()->grab());
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["rows"] = editor.Values().ItemCount();
  state.counters["ms_per_open"] = seconds / static_cast<double>(state.iterations()) * 1000;
  state.counters["ratio_to_read"] = seconds / static_cast<double>(state.iterations()) / ReadSeconds();
}

BENCHMARK(BM_ReadViewFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenParamEditor)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace kvz::bench
