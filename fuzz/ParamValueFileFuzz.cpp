// Arbitrary bytes as a parameter value file: whatever loads takes its values into the items of its own view,
// and must write and read back to the same values.

#include "LibraryFuzzInput.h"
#include "library/ParamValueFile.h"

namespace {
// One value per parameter row of the view, as an editor keeps them.
void AddValues(kvz::TDeviceView& view, kvz::TParamValueManager& values) {
  for (const auto& row : view.ParameterViews) {
    if (const auto* item = view.Define().Parameters.GetItemByID(row->ViewObjID))
      if (values.GetItemByID(item->ID) == nullptr) values.AddItem(item);
  }
}

void TakeValues(const kvz::TParamValueFile& file, kvz::TParamValueManager& values) {
  for (const auto& [id, text] : file.Values)
    if (auto* value = values.GetItemByID(id)) value->SetValueStr(text);
}

std::string ValuesText(const kvz::TParamValueManager& values) {
  std::string text;
  for (int i = 0; i < values.ItemCount(); ++i) text += values.GetItems(i).ValueStr() + '\n';
  return text;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto path = kvz::fuzz::WriteInput("values.pvf", data, size);
  std::unique_ptr<kvz::TParamValueFile> file;
  kvz::TParamValueManager values;
  if (kvz::fuzz::Refused([&] {
        file = kvz::ReadParamValueFile(path);
        AddValues(*file->View, values);
        TakeValues(*file, values);
      }))
    return 0;
  const auto again = kvz::fuzz::ScratchFolder() / "again.pvf";
  kvz::WriteParamValueFile(again, *file->View, values);
  auto reread = kvz::ReadParamValueFile(again);
  kvz::TParamValueManager readValues;
  AddValues(*reread->View, readValues);
  TakeValues(*reread, readValues);
  if (ValuesText(readValues) != ValuesText(values)) std::abort();
  return 0;
}
