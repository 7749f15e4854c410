/*
 * Keeps the view library's entries and keeps the DevList.xml index and the view files in the
 * library folder in step. LoadLib reads the index into TViewFile entries, each pointing back to
 * its manager for the folder, and moves entries whose file is not their own into a left-out list
 * with a warning. A TViewFile loads its view file only when first asked. DeleteByID and
 * ImportViewFile save the index with SaveLib, before a file is deleted or after a file is written,
 * and undo their list change when that save fails. The choice-list helpers build captions from the
 * custom labels.
 */
#include "ViewManager.h"

#include <algorithm>

#include "Catalogues.h"
#include "LibraryXml.h"
#include "common/MyUtilityUnit.h"
#include "common/ObjectID.h"
#include "lang/AppLanguageUnit.h"

namespace kvz {

using namespace library;

namespace {
// Written as the Version attribute of Root on each save.
constexpr const char* kIndexVersion = "V2017_1.0";

// The files of the library folder that belong to the library itself.
constexpr const char* kLibraryFiles[] = {"DevList.xml", "DataType.xml", "Permission.xml", "PCViewType.xml",
                                         "CusLabel.ini"};

// indexName is the index's bare file name, so an entry naming the index or any catalogue file is
// caught, letter case aside.
bool IsLibraryFile(std::string_view name, std::string_view indexName) {
  if (SameText(name, indexName)) return true;
  return std::any_of(std::begin(kLibraryFiles), std::end(kLibraryFiles),
                     [&](const char* file) { return SameText(name, file); });
}

// Another entry of `entries` naming the same file (letter case aside, as the file system may ignore it).
bool SharesFile(const TViewFile& entry, const std::vector<std::unique_ptr<TViewFile>>& entries) {
  // Entries are compared by address so an entry is not matched against itself; two entries naming
  // one file each see the other, so both are caught.
  return std::any_of(entries.begin(), entries.end(), [&](const auto& other) {
    return other.get() != &entry && SameText(other->FileName, entry.FileName);
  });
}

TViewChoice ChoiceOf(const TViewFile& entry) {
  // Example: ViewName "Pump", DeviceType "P10", Version "00.00.01" gives the custom label of
  // "Pump" followed by that of the key "P10_00.00.01" in parentheses.
  return {entry.ViewID, entry.CusViewName() + "(" + entry.CusTypeName() + ")"};
}
}  // namespace

EInvalidViewFile::EInvalidViewFile() : ELibraryError(LangText(langkey::DM_ERR_InvalidDeviceView)) {}

bool IsPlainFileName(std::string_view name) {
  // "." and ".." would name the folder itself or its parent; control characters, both slash kinds
  // and ':' (a drive) are refused, so "a.dvf" passes and "..\\a.dvf" does not.
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == '/' || c == '\\' || c == ':') return false;
  return true;
}

void TViewFile::LoadFromNode(const pugi::xml_node& node) {
  ViewID = Text(node, "ID");
  ViewName = Text(node, "ViewName");
  FileName = Text(node, "FileName");
  DeviceType = Text(node, "DeviceType");
  DeviceClass = Text(node, "DeviceClass");
  Version = Text(node, "Version");
}

void TViewFile::SaveToNode(pugi::xml_node& node) const {
  AddAttr(node, "ID", ViewID);
  AddAttr(node, "ViewName", ViewName);
  AddAttr(node, "FileName", FileName);
  AddAttr(node, "DeviceType", DeviceType);
  AddAttr(node, "DeviceClass", DeviceClass);
  AddAttr(node, "Version", Version);
}

std::filesystem::path TViewFile::FilePath() const {
  // Checked before joining, because joining a rooted or parent-relative name to the folder can
  // give a path outside it.
  if (!IsPlainFileName(FileName)) {
    throw ELibraryError("Library entry " + ViewID + ": the file name \"" + FileName +
                        "\" is not a plain file name inside the library folder");
  }
  return Manager->LibFolder() / FileName;
}

TDeviceView& TViewFile::DeviceView() {
  // The view is cached after the first call, even an empty one from a failed load, so a damaged
  // file is not read again.
  if (FDeviceView) return *FDeviceView;
  FDeviceView = std::make_unique<TDeviceView>();
  // The loader gets only the bare file name, with LibPath set to the library folder first, the
  // same way ImportViewFile saves it.
  FDeviceView->LibPath = Manager->LibFolder().string();
  if (!IsPlainFileName(FileName)) return *FDeviceView;
  try {
    FDeviceView->LoadFromFile(FileName);
  } catch (const std::exception&) {
    // A damaged file is reported by the editors that open it; the entry itself shows an empty view.
  }
  return *FDeviceView;
}

std::string TViewFile::CusViewName() const {
  return Catalogues().CusLabels.GetCusLabel(ViewName);
}

std::string TViewFile::CusTypeName() const {
  return Catalogues().CusLabels.GetCusLabel(DeviceType + "_" + Version);
}

void TViewManager::LoadLib() {
  pugi::xml_document doc;
  // Entries are built in a local vector and moved into FItems only after the whole index is read,
  // so a read error leaves the old entries in place.
  LoadXmlFileOrThrow(LibFileName, doc);
  std::vector<std::unique_ptr<TViewFile>> items;
  for (pugi::xml_node child : RequireRoot(doc, LibFileName).children()) {
    if (child.type() != pugi::node_element) continue;
    auto entry = std::make_unique<TViewFile>(this);
    entry->LoadFromNode(child);
    items.push_back(std::move(entry));
  }
  // FItems must hold every entry before the reasons are found, because SharesFile looks for
  // duplicates in it.
  FItems = std::move(items);
  FLeftOut.clear();
  FLoadWarnings.clear();
  // Deciding inside the loop below would run SharesFile over FItems slots that are already
  // moved-from and null.
  std::vector<std::string> reasons;  // decided on the whole list before any entry leaves it
  for (const auto& entry : FItems) reasons.push_back(ForeignFileReason(*entry));
  std::vector<std::unique_ptr<TViewFile>> kept;
  // Kept and left-out entries both keep their order in the index.
  for (size_t i = 0; i < FItems.size(); ++i) {
    if (reasons[i].empty()) {
      kept.push_back(std::move(FItems[i]));
      continue;
    }
    FLoadWarnings.push_back("Library entry " + FItems[i]->ViewID + " (" + FItems[i]->ViewName +
                            ") is left out: " + reasons[i]);
    FLeftOut.push_back(std::move(FItems[i]));
  }
  FItems = std::move(kept);
}

bool TViewManager::IsLeftOut(std::string_view id) const {
  return std::any_of(FLeftOut.begin(), FLeftOut.end(),
                     [&](const auto& entry) { return entry->ViewID == id; });
}

std::string TViewManager::ForeignFileReason(const TViewFile& entry) const {
  // A name that leads elsewhere is refused by FilePath; an empty one names no file at all.
  if (!IsPlainFileName(entry.FileName)) return "";
  const std::string quoted = "its file \"" + entry.FileName + "\"";
  if (IsLibraryFile(entry.FileName, std::filesystem::path(LibFileName).filename().string()))
    return quoted + " is a file of the library itself";
  // During LoadLib FLeftOut is empty; during DeleteByID it also catches a file shared with an
  // entry left out at load.
  if (SharesFile(entry, FItems) || SharesFile(entry, FLeftOut))
    return quoted + " is named by another entry too";
  return "";
}

void TViewManager::SaveLib() const {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("Root");
  AddAttr(root, "Version", kIndexVersion);
  // Left-out entries are written after the kept ones, so saving moves them to the end of the
  // index.
  for (const auto* list : {&FItems, &FLeftOut}) {
    for (const auto& entry : *list) {
      pugi::xml_node node = root.append_child("View");
      entry->SaveToNode(node);
    }
  }
  SaveXmlFile(doc, LibFileName);
}

// Only listed entries are searched; a left-out ID gives nullptr.
TViewFile* TViewManager::GetViewByID(std::string_view id) const {
  for (const auto& entry : FItems)
    if (entry->ViewID == id) return entry.get();
  return nullptr;
}

std::vector<TViewFile*> TViewManager::GetViewListByClass(std::string_view deviceClass) const {
  std::vector<TViewFile*> list;
  for (const auto& entry : FItems)
    if (entry->DeviceClass == deviceClass) list.push_back(entry.get());
  return list;
}

std::vector<std::string> TViewManager::GetDeviceTypeListByClass(std::string_view deviceClass) const {
  std::vector<std::string> types;
  for (const TViewFile* entry : GetViewListByClass(deviceClass)) types.push_back(entry->DeviceType);
  std::sort(types.begin(), types.end());
  // unique drops only adjacent repeats, which is why the sort comes first; types are compared
  // exactly, letter case included.
  types.erase(std::unique(types.begin(), types.end()), types.end());
  return types;
}

std::vector<TViewFile*> TViewManager::GetTypeViewFileList(std::string_view deviceType,
                                                          std::string_view version) const {
  std::vector<TViewFile*> list;
  for (const auto& entry : FItems)
    if (entry->DeviceType == deviceType && entry->Version == version) list.push_back(entry.get());
  return list;
}

void TViewManager::DeleteByID(std::string_view id) {
  auto at =
      std::find_if(FItems.begin(), FItems.end(), [&](const auto& entry) { return entry->ViewID == id; });
  // An unknown ID is ignored, but a left-out one raises so the user learns why it stays.
  if (at == FItems.end()) {
    if (IsLeftOut(id))
      throw ELibraryError("Library entry " + std::string(id) +
                          " was left out when the library was loaded: it cannot be removed");
    return;
  }
  // FilePath raises before anything is changed.
  std::filesystem::path file = (*at)->FilePath();  // refuses a name that leads elsewhere
  if (std::string reason = ForeignFileReason(**at); !reason.empty())
    throw ELibraryError("Library entry " + std::string(id) + " cannot be removed: " + reason);
  // The index goes first: when it cannot be saved the entry stays listed and its file stays.
  std::unique_ptr<TViewFile> entry = std::move(*at);
  // The position is kept so that a failed save puts the entry back where it was.
  size_t position = static_cast<size_t>(at - FItems.begin());
  FItems.erase(at);
  try {
    SaveLib();
  } catch (...) {
    FItems.insert(FItems.begin() + static_cast<std::ptrdiff_t>(position), std::move(entry));
    throw;
  }
  // Errors are ignored: the index no longer lists the entry, so a file that stays is simply
  // unlisted.
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
}

TViewFile& TViewManager::ImportViewFile(const std::filesystem::path& fileName) {
  // The view is read from its own folder before the library is touched, so a file that is not a
  // view leaves the library unchanged.
  auto view = std::make_unique<TDeviceView>();
  view->LibPath = fileName.parent_path().string();
  if (!view->LoadFromFile(fileName.filename().string())) throw EInvalidViewFile();

  auto entry = std::make_unique<TViewFile>(this);
  std::error_code error;
  // Errors are ignored here; a folder that cannot be made makes SaveToFile or SaveLib fail
  // instead.
  std::filesystem::create_directories(LibFolder(), error);
  do {  // a new name, never one the library already holds
    entry->ViewID = NewObjectID();
    entry->FileName = entry->ViewID + ".dvf";
  } while (GetViewByID(entry->ViewID) != nullptr || std::filesystem::exists(LibFolder() / entry->FileName));
  entry->ViewName = view->ViewName;
  const TDeviceDefine& define = view->Define();
  entry->Version = define.Version();
  entry->DeviceType = define.DeviceName;
  entry->DeviceClass = define.DeviceClass;

  // LibPath is switched to the library folder so the copy is written there under its new name.
  view->LibPath = LibFolder().string();
  view->SaveToFile(entry->FileName);
  // The entry gets the view just loaded, so DeviceView does not read the file again.
  entry->SetDeviceView(std::move(view));
  FItems.push_back(std::move(entry));
  try {
    SaveLib();
  } catch (...) {
    // When the index cannot be saved, the copied file and the new entry are removed again before
    // the error goes on.
    std::filesystem::remove(FItems.back()->FilePath(), error);
    FItems.pop_back();
    throw;
  }
  return *FItems.back();
}

std::vector<TViewChoice> GetViewChoiceList(const TViewManager& library,
                                           const std::vector<std::string>& classes) {
  // The single default TViewChoice has an empty value and caption; a class given twice lists its
  // entries twice.
  std::vector<TViewChoice> choices{{}};
  for (const std::string& deviceClass : classes)
    for (const TViewFile* entry : library.GetViewListByClass(deviceClass))
      choices.push_back(ChoiceOf(*entry));
  return choices;
}

std::vector<TViewChoice> GetAllViewChoiceList(const TViewManager& library) {
  std::vector<TViewChoice> choices;
  // The manager's begin and end cover only listed entries, so left-out ones never appear.
  for (const auto& entry : library) choices.push_back(ChoiceOf(*entry));
  return choices;
}

}  // namespace kvz
