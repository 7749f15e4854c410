// Name-list import: any bytes are applied whole, refused as not a name list, or refused with a
// conversion error that leaves the project exactly as it was.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/ConvertError.h"
#include "project/ProjectData.h"

namespace {

// Builds the same fixed project on every run: five nodes with IDs N1 to N5, one per node type,
// each holding two devices in each of its device lists that is not null.
kvz::TProject MakeProject() {
  kvz::TProject project;
  const kvz::TIPNodeType types[] = {kvz::ipntGL, kvz::ipntCS, kvz::ipntDSandIM, kvz::ipntDS, kvz::IpntIM};
  for (int i = 0; i < 5; ++i) {
    auto node = std::make_unique<kvz::TIPNode>();
    node->ID = "N" + std::to_string(i + 1);
    node->NodeID = i + 1;
    node->SetIPNodeType(types[i]);
    for (kvz::TDeviceNodes* list : {node->CSNodes(), node->DSNodes(), node->IMNodes()}) {
      if (list == nullptr) continue;
      for (int k = 1; k <= 2; ++k) {
        // The device kind follows the list it goes into: 1 for the CS list, 2 for DS and 3 for IM,
        // with addresses "01" and "02".
        auto device = kvz::NewDeviceNode(list == node->CSNodes() ? 1 : list == node->DSNodes() ? 2 : 3);
        device->ID = "D" + std::to_string(k);
        device->Addr = "0" + std::to_string(k);
        list->Add(std::move(device));
      }
    }
    project.IPNodes.Add(std::move(node));
  }
  return project;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kvz::TProject project = MakeProject();
  // This saved text is the yardstick: an import that returns false or throws a conversion error
  // must leave the project saving to exactly this text, otherwise the run traps.
  const std::string before = project.SaveToText();
  try {
    bool applied = project.ImportNameList(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!applied && project.SaveToText() != before) __builtin_trap();
  } catch (const kvz::EConvertError&) {
    if (project.SaveToText() != before) __builtin_trap();
  }
  return 0;
}
