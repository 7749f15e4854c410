// Arbitrary bytes as each catalogue file: the three XML catalogues and the custom label table.

#include "LibraryFuzzInput.h"
#include "library/Catalogues.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::filesystem::path file = kvz::fuzz::WriteInput("catalogue.xml", data, size);
  kvz::TDPTypeManager types;
  kvz::TPermissionManager permissions;
  kvz::TPCViewTypeManager viewTypes;
  // Each loader reads the same scratch file, and each may refuse it with std::runtime_error; any
  // other exception escapes Refused and ends the run as a fault.
  kvz::fuzz::Refused([&] { types.LoadFromFile(file); });
  kvz::fuzz::Refused([&] { permissions.LoadFromFile(file); });
  kvz::fuzz::Refused([&] { viewTypes.LoadFromFile(file); });
  // Every type that loaded must be found again through its own ID, so an index list and an ID
  // lookup that disagree abort.
  for (int i = 0; i < types.Count(); ++i) {
    if (types.GetDPTypeByID(types.GetDPTypes(i)->ID) == nullptr) std::abort();
  }
  kvz::TCusLabelManager labels;
  labels.LoadLabelText(std::string_view(reinterpret_cast<const char*>(data), size));
  labels.GetCusLabel("KVZ-DS120_01.00.00");
  return 0;
}
