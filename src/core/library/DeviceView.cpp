/*
 * A device view pairs its own device definition with two ordered lists of rows, one for properties
 * and one for parameters, each row pointing at a definition item through ViewObjID. A view file is
 * a Root tagged FileType="DeviceView" that holds both row lists and, under Define, the definition.
 * The catalogue form (LoadFromNode/SaveToNode) carries only ViewName, Brief and ViewFile. Load
 * then reads the file that ViewFile names, resolved against LibPath, and the definition is created
 * on first use by Define().
 */
#include "DeviceView.h"

#include "LibraryXml.h"
#include "common/FileUtil.h"

namespace kvz {

using namespace library;

namespace {

constexpr const char* kViewFileType = "DeviceView";

// The Root of a view file, or an empty node when the file is not a readable view file.
pugi::xml_node OpenViewFile(const std::filesystem::path& path, pugi::xml_document& doc) {
  // A truthy result from LoadXmlFile is a failure. Such a file, like one whose Root lacks FileType
  // "DeviceView", yields an empty node.
  if (LoadXmlFile(path, doc)) return {};
  pugi::xml_node root = doc.child("Root");
  // The FileType check rejects other XML files, such as a definition saved by
  // TDeviceDefine::SaveToFile, which writes no FileType.
  if (Text(root, "FileType") != kViewFileType) return {};
  return root;
}

void BuildViewFile(const TDeviceView& view, pugi::xml_document& doc) {
  pugi::xml_node root = doc.append_child("Root");
  AddAttr(root, "FileType", kViewFileType);
  view.SaveViewNode(root);
}

void LoadRows(const pugi::xml_node& node, const char* name, TBaseObjs<TViewItem>& rows) {
  // RequiredChild: both row lists must be present, unlike a definition's four lists.
  rows.LoadFromNode(RequiredChild(node, name));
}

void UpdateRef(TBaseObjs<TViewItem>& rows, int orgID, int newID) {
  for (const auto& row : rows) {
    if (row->ID == orgID) {
      // Rows are matched by ID, and both ID and ViewObjID take the new number, even if they
      // differed before.
      row->ID = newID;
      row->ViewObjID = newID;
    }
  }
}

}  // namespace

void TViewItem::LoadFromNode(const pugi::xml_node& node) {
  LoadKey(node);
  // ViewObjID falls back to the row's own ID; a row's Name is neither read nor written.
  ViewObjID = IntOr(node, "ViewObjID", ID);
}

void TViewItem::SaveToNode(pugi::xml_node& node) const {
  SaveKey(node);
  AddAttr(node, "ViewObjID", ViewObjID);
}

TDeviceDefine& TDeviceView::Define() {
  // Created on first use, so a view known only from its catalogue entry has no definition until
  // one is needed.
  if (!FDefine) FDefine = std::make_unique<TDeviceDefine>();
  return *FDefine;
}

std::filesystem::path TDeviceView::PathOf(const std::string& fileName) const {
  // With an empty LibPath the file name is used as given.
  return LibPath.empty() ? std::filesystem::path(fileName) : std::filesystem::path(LibPath) / fileName;
}

bool TDeviceView::LoadFromFile(const std::string& fileName) {
  std::filesystem::path path = PathOf(fileName);
  pugi::xml_document doc;
  pugi::xml_node root = OpenViewFile(path, doc);
  // A missing or foreign file returns false. Errors raised while reading the content of a real
  // view file pass through NamingFile instead.
  if (!root) return false;
  NamingFile(path, [&] { LoadViewNode(root); });
  // ViewFile changes only after the content has loaded.
  ViewFile = fileName;
  return true;
}

void TDeviceView::SaveToFile(const std::string& fileName) {
  pugi::xml_document doc;
  BuildViewFile(*this, doc);
  SaveXmlFile(doc, PathOf(fileName));
  ViewFile = fileName;
  Modifyed = false;
}

void TDeviceView::Load() {
  std::error_code error;
  // Only a missing file returns here, leaving Loaded false.
  if (!std::filesystem::is_regular_file(PathOf(ViewFile), error)) return;
  LoadFromFile(ViewFile);
  Loaded = true;
}

bool TDeviceView::SaveToFile2(const std::filesystem::path& fullPath) {
  // The view file is loaded first, so a view known only by its catalogue entry writes its real
  // rows and definition. The result is true when WriteFileAtomic reports no error, and unlike
  // SaveToFile it leaves ViewFile and Modifyed alone.
  if (!Loaded) Load();
  pugi::xml_document doc;
  BuildViewFile(*this, doc);
  return !WriteFileAtomic(fullPath, XmlText(doc)).has_value();
}

void TDeviceView::LoadViewNode(const pugi::xml_node& node) {
  // Everything is read aside first, so a damaged view leaves this one as it was.
  TBaseObjs<TViewItem> propertyRows(this), parameterRows(this);
  LoadRows(node, "PropertyViews", propertyRows);
  LoadRows(node, "ParameterViews", parameterRows);
  // Define().LoadFromNode keeps its old content when it fails. A failure in any of these three
  // steps therefore leaves both the rows and the definition as they were, and ViewName and Brief
  // are read only after all three succeed.
  Define().LoadFromNode(RequiredChild(node, "Define"));
  PropertyViews.SwapItems(propertyRows);
  ParameterViews.SwapItems(parameterRows);
  ViewName = Text(node, "ViewName");
  Brief = Text(node, "Brief");
}

void TDeviceView::SaveViewNode(pugi::xml_node& node) const {
  AddAttr(node, "ViewName", ViewName);
  AddAttr(node, "Brief", Brief);
  pugi::xml_node propertyRows = node.append_child("PropertyViews");
  PropertyViews.SaveToNode(propertyRows, "ViewItem");
  pugi::xml_node parameterRows = node.append_child("ParameterViews");
  ParameterViews.SaveToNode(parameterRows, "ViewItem");
  pugi::xml_node define = node.append_child("Define");
  // Without a definition an empty one is written, so the file always has the Define element that
  // LoadViewNode requires.
  if (FDefine) {
    FDefine->SaveToNode(define);
  } else {
    TDeviceDefine().SaveToNode(define);
  }
}

void TDeviceView::LoadFromNode(const pugi::xml_node& node) {
  ViewName = Text(node, "ViewName");
  Brief = Text(node, "Brief");
  // ViewFile only names the view's file; its rows and definition come from Load.
  ViewFile = Text(node, "ViewFile");
}

void TDeviceView::SaveToNode(pugi::xml_node& node) const {
  AddAttr(node, "ViewName", ViewName);
  AddAttr(node, "Brief", Brief);
  AddAttr(node, "ViewFile", ViewFile);
}

void TDeviceView::ImportDefine(const std::string& defineFile) {
  // Loaded is set so that a later SaveToFile2 does not call Load, which would replace this
  // imported definition with the one in the view file.
  Define().LoadFromFile(PathOf(defineFile));
  Loaded = true;
}

bool TDeviceView::ImportFromView(const TDeviceView& view) {
  // Only the rows of the other view's file are read, resolved through that view's LibPath; this
  // view's definition stays.
  std::filesystem::path path = view.PathOf(view.ViewFile);
  pugi::xml_document doc;
  pugi::xml_node root = OpenViewFile(path, doc);
  if (!root) return false;
  TBaseObjs<TViewItem> propertyRows(this), parameterRows(this);
  NamingFile(path, [&] {
    LoadRows(root, "PropertyViews", propertyRows);
    LoadRows(root, "ParameterViews", parameterRows);
  });
  PropertyViews.SwapItems(propertyRows);
  ParameterViews.SwapItems(parameterRows);
  // Set here because SwapItems does not mark the owner modified.
  Modifyed = true;
  return true;
}

void TDeviceView::UpdatePropertyRef(int orgID, int newID) {
  // Keeps the property rows pointing at an item whose ID changed in the definition;
  // UpdateParameterRef does the same for the parameter rows.
  UpdateRef(PropertyViews, orgID, newID);
}
void TDeviceView::UpdateParameterRef(int orgID, int newID) {
  UpdateRef(ParameterViews, orgID, newID);
}

}  // namespace kvz
