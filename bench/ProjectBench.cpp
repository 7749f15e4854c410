// Large-project figures: load and save against pugixml alone on the same file, every device table of
// every node, and the name-list export.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <pugixml.hpp>

#include "LargeProject.h"
#include "common/CodePage.h"
#include "common/FileUtil.h"
#include "project/DeviceTables.h"

namespace kvz::bench {

namespace {

namespace fs = std::filesystem;

const TProject& Large() {
  static const std::unique_ptr<TProject> project = MakeLargeProject();
  return *project;
}

// The large project saved once, shared by the file benchmarks.
const std::string& LargeFile() {
  static const std::string file = [] {
    std::string path = (fs::temp_directory_path() / "kvz-bench-large.pf").string();
    if (auto error = WriteFileAtomic(path, Large().SaveToText())) throw std::runtime_error(*error);
    return path;
  }();
  return file;
}

void SetFileBytes(benchmark::State& state) {
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(LargeFile())));
}

void BM_Load(benchmark::State& state) {
  for (auto _ : state) {
    TProject project;
    if (!project.LoadFromFile(LargeFile())) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(project.IPNodes.Count());
  }
  SetFileBytes(state);
}

// Baseline: pugixml parses the same file and every attribute of every element is copied into a string.
void BM_LoadBaseline_Pugixml(benchmark::State& state) {
  for (auto _ : state) {
    pugi::xml_document document;
    if (!document.load_file(LargeFile().c_str())) state.SkipWithError("parse failed");
    std::vector<std::string> values;
    values.reserve(1 << 20);
    struct TCollect : pugi::xml_tree_walker {
      std::vector<std::string>* Values;
      bool for_each(pugi::xml_node& node) override {
        for (pugi::xml_attribute attribute : node.attributes()) Values->emplace_back(attribute.value());
        return true;
      }
    } collect;
    collect.Values = &values;
    document.traverse(collect);
    benchmark::DoNotOptimize(values.size());
  }
  SetFileBytes(state);
}

void BM_Save(benchmark::State& state) {
  TProject project;
  project.LoadFromFile(LargeFile());
  const std::string target = LargeFile() + ".save";
  for (auto _ : state) project.SaveToFile(target);
  SetFileBytes(state);
}

// Baseline: pugixml writes the same document (already in memory) to a file.
void BM_SaveBaseline_Pugixml(benchmark::State& state) {
  pugi::xml_document document;
  document.load_file(LargeFile().c_str());
  const std::string target = LargeFile() + ".baseline";
  for (auto _ : state) document.save_file(target.c_str(), "  ");
  SetFileBytes(state);
}

// One table kind for every IP node, with the building and node each node's download uses; a table of
// the whole project (gateway, intercom, SIP) is the same for every node and is made once.
void BM_TableEveryNode(benchmark::State& state) {
  const TProject& project = Large();
  auto kind = static_cast<TTableKind>(state.range(0));
  const bool perNode = GetTableInfo(kind).TakesBuilding || GetTableInfo(kind).TakesNode;
  int64_t bytes = 0;
  for (auto _ : state) {
    if (!perNode)
      bytes += static_cast<int64_t>(TableBytes(kind, GenTable(project, kind, "", "")).size());
    else
      for (const TIPNode& node : project.IPNodes)
        bytes +=
            static_cast<int64_t>(TableBytes(kind, GenTable(project, kind, NodeScope(node), node.ID)).size());
  }
  state.SetBytesProcessed(bytes);
  state.SetLabel(GetTableInfo(kind).FileName);
}

// Everything a full download sends to every node: the project-wide tables once, each node's own tables
// per node (the door-station list in both variants).
void BM_AllTablesEveryNode(benchmark::State& state) {
  const TProject& project = Large();
  int64_t bytes = 0;
  for (auto _ : state) {
    for (TTableKind kind : {tkGateway, tkIntercom, tkSip})
      bytes += static_cast<int64_t>(TableBytes(kind, GenTable(project, kind, "", "")).size());
    for (const TIPNode& node : project.IPNodes)
      for (TTableKind kind : {tkRoom, tkDSNameList, tkDSNameListUnicode, tkIMNameList, tkIMMapGL, tkVRes})
        bytes +=
            static_cast<int64_t>(TableBytes(kind, GenTable(project, kind, NodeScope(node), node.ID)).size());
  }
  state.SetBytesProcessed(bytes);
}

void BM_NameListExport(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ToCodePage(Large().GenExportRoomTable()));
}

}  // namespace

BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBaseline_Pugixml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveBaseline_Pugixml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableEveryNode)->DenseRange(tkRoom, tkSip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllTablesEveryNode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NameListExport)->Unit(benchmark::kMillisecond);

}  // namespace kvz::bench
