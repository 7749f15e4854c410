// Arbitrary bytes as a device view file; whatever loads must save and load again to the same view.

#include <pugixml.hpp>

#include "LibraryFuzzInput.h"
#include "library/DeviceView.h"
#include "library/LibraryXml.h"

namespace {
std::string Saved(const kvz::TDeviceView& view) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("View");
  view.SaveViewNode(root);
  return kvz::library::XmlText(doc);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kvz::TDeviceView view;
  view.LibPath = kvz::fuzz::ScratchFolder().string();
  kvz::fuzz::WriteInput("view.dvf", data, size);
  bool loaded = false;
  if (kvz::fuzz::Refused([&] { loaded = view.LoadFromFile("view.dvf"); }) || !loaded) return 0;
  view.SaveToFile("again.dvf");
  kvz::TDeviceView again;
  again.LibPath = view.LibPath;
  if (!again.LoadFromFile("again.dvf") || Saved(again) != Saved(view)) std::abort();
  return 0;
}
