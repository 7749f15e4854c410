// Project file loader: any bytes give a project, false or a conversion error, never a crash; a loaded
// project survives a save and a load unchanged, and every table of it can be made or refused cleanly.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/ConvertError.h"
#include "project/DeviceTables.h"
#include "project/ProjectData.h"

namespace {

void MakeEveryTable(const kvz::TProject& project) {
  const std::string node = project.IPNodes.Empty() ? std::string() : project.IPNodes[0].ID;
  const std::string building = project.IPNodes.Empty() ? std::string() : project.IPNodes[0].Building;
  for (int kind = kvz::tkRoom; kind <= kvz::tkSip; ++kind) {
    try {
      auto tableKind = static_cast<kvz::TTableKind>(kind);
      kvz::TableBytes(tableKind, kvz::GenTable(project, tableKind, building, node));
    } catch (const kvz::EConvertError&) {
    }
  }
  project.GenExportRoomTable();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kvz::TProject project;
  try {
    if (!project.LoadFromText(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.pf"))
      return 0;
  } catch (const kvz::EConvertError&) {
    return 0;
  }
  const std::string saved = project.SaveToText();
  kvz::TProject reloaded;
  if (!reloaded.LoadFromText(saved, "saved.pf") || reloaded.SaveToText() != saved) __builtin_trap();
  MakeEveryTable(project);
  return 0;
}
