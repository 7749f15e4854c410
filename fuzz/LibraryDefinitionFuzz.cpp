// Arbitrary bytes as a definition file; whatever loads must save and load again to the same definition.

#include <pugixml.hpp>

#include "LibraryFuzzInput.h"
#include "library/DeviceDefine.h"
#include "library/LibraryXml.h"

namespace {
std::string Saved(const kvz::TDeviceDefine& define) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("Root");
  define.SaveToNode(root);
  return kvz::library::XmlText(doc);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kvz::TDeviceDefine define;
  if (kvz::fuzz::Refused([&] { define.LoadFromFile(kvz::fuzz::WriteInput("define.xml", data, size)); }))
    return 0;
  define.Version();
  std::string text = Saved(define);
  kvz::TDeviceDefine again;
  again.LoadFromFile(
      kvz::fuzz::WriteInput("again.xml", reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  if (Saved(again) != text) std::abort();
  return 0;
}
