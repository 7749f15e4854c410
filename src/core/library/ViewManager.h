#pragma once

// The view library: the index DevList.xml in the library folder and the view files it lists.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "DeviceView.h"
#include "LibraryError.h"

namespace kvz {

// The import was given a file that is not a device view file ("Invalid device view file!" in the
// current language).
class EInvalidViewFile : public ELibraryError {
 public:
  EInvalidViewFile();
};

// True for a bare file name that stays inside its folder: no folder part, not "." or "..", no drive.
bool IsPlainFileName(std::string_view name);

class TViewManager;

// One library entry.
class TViewFile {
 public:
  explicit TViewFile(TViewManager* manager) : Manager(manager) {}

  void LoadFromNode(const pugi::xml_node& node);
  void SaveToNode(pugi::xml_node& node) const;

  // The entry's view, loaded from its file when first asked for; a file that fails to load (or a file
  // name that leads outside the library folder) leaves the view empty.
  TDeviceView& DeviceView();
  void SetDeviceView(std::unique_ptr<TDeviceView> view) { FDeviceView = std::move(view); }
  // The view file in the library folder. Raises ELibraryError when FileName is not a plain file name.
  std::filesystem::path FilePath() const;
  // The names shown in choice lists: the site's custom captions where it has them.
  std::string CusViewName() const;
  std::string CusTypeName() const;

  std::string Version;  // the definition's version at import, e.g. "00.00.01"
  std::string FileName;
  std::string DeviceType;
  std::string ViewName;
  std::string DeviceClass;
  std::string ViewID;
  TViewManager* Manager;

 private:
  std::unique_ptr<TDeviceView> FDeviceView;
};

class TViewManager {
 public:
  // Replaces the entries with those of LibFileName: one per child of its Root, whatever the child's name.
  // A missing or malformed index raises ELibraryError naming it; the entries are then unchanged.
  // An entry whose file is not its own (the index, a catalogue, or a file another entry names too) is left
  // out of the list, so that removing it can never delete that file; LoadWarnings names each one.
  void LoadLib();
  // One text per entry the last LoadLib left out, for the user to see.
  const std::vector<std::string>& LoadWarnings() const { return FLoadWarnings; }
  bool IsLeftOut(std::string_view id) const;
  // Writes the index atomically (ELibraryError when that fails). Entries left out at load stay in it.
  void SaveLib() const;
  std::filesystem::path LibFolder() const { return std::filesystem::path(LibFileName).parent_path(); }

  int Count() const { return static_cast<int>(FItems.size()); }
  TViewFile& operator[](int index) const { return *FItems[static_cast<size_t>(index)]; }
  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

  TViewFile* GetViewByID(std::string_view id) const;
  std::vector<TViewFile*> GetViewListByClass(std::string_view deviceClass) const;
  // The distinct device types of that class, sorted.
  std::vector<std::string> GetDeviceTypeListByClass(std::string_view deviceClass) const;
  std::vector<TViewFile*> GetTypeViewFileList(std::string_view deviceType, std::string_view version) const;

  // Removes the entry and its view file; an unknown ID does nothing. An entry whose file name leads
  // outside the library folder, or whose file is not its own, is refused (ELibraryError) and nothing is
  // deleted.
  void DeleteByID(std::string_view id);
  // Copies a view file into the library under a new view ID and lists it. EInvalidViewFile when the file
  // is not a device view; a damaged view raises its load error. The library is unchanged on any error.
  TViewFile& ImportViewFile(const std::filesystem::path& fileName);

  std::string LibFileName;  // full path of DevList.xml

 private:
  // Why the entry's file is not its own, or empty when it is.
  std::string ForeignFileReason(const TViewFile& entry) const;

  std::vector<std::unique_ptr<TViewFile>> FItems;
  std::vector<std::unique_ptr<TViewFile>> FLeftOut;
  std::vector<std::string> FLoadWarnings;
};

// One entry of a view choice column: the view ID and its caption "view name(device type_version)".
struct TViewChoice {
  std::string Value;
  std::string Caption;
  friend bool operator==(const TViewChoice&, const TViewChoice&) = default;
};

// The empty "no view" entry, then the entries of each class in turn, in library order.
std::vector<TViewChoice> GetViewChoiceList(const TViewManager& library,
                                           const std::vector<std::string>& classes);
// Every entry, without the empty one.
std::vector<TViewChoice> GetAllViewChoiceList(const TViewManager& library);

}  // namespace kvz
