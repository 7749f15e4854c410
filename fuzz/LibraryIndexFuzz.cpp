// Arbitrary bytes as the library index: every entry is listed, opened and offered for removal, and none
// may reach a file outside the library folder.

#include "LibraryFuzzInput.h"
#include "library/ViewManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path folder = kvz::fuzz::ScratchFolder() / "lib";
  std::filesystem::create_directories(folder);
  kvz::TViewManager library;
  library.LibFileName = kvz::fuzz::WriteInput("lib/DevList.xml", data, size).string();
  if (kvz::fuzz::Refused([&] { library.LoadLib(); })) return 0;
  kvz::GetViewChoiceList(library, {"IPG", "GL"});
  for (const auto& entry : library) {
    entry->DeviceView();
    bool plain = kvz::IsPlainFileName(entry->FileName);
    bool refused = kvz::fuzz::Refused([&] { entry->FilePath(); });
    if (plain == refused) std::abort();
    if (plain && entry->FilePath().parent_path() != folder) std::abort();
  }
  return 0;
}
