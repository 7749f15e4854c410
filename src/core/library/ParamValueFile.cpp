/*
 * Reads and writes parameter value files. Reading builds the view and collects ID and value pairs
 * without applying them, so a damaged file leaves the editor untouched. Writing builds the whole
 * document first; its Modified flags are cleared while the document is built, and a failed write
 * puts them back.
 */
#include "ParamValueFile.h"

#include "LibraryXml.h"
#include "lang/AppLanguageUnit.h"

namespace kvz {

std::unique_ptr<TParamValueFile> ReadParamValueFile(const std::filesystem::path& fileName) {
  pugi::xml_document doc;
  library::LoadXmlFileOrThrow(fileName, doc);
  const pugi::xml_node root = library::RequireRoot(doc, fileName);
  // Only the presence of PVFVer is checked, not its value. This error is raised outside
  // NamingFile, so its message does not name the file.
  if (!root.attribute("PVFVer")) throw ELibraryError(std::string(LangText(langkey::DM_ERR_InvalidVersion)));
  auto file = std::make_unique<TParamValueFile>();
  file->View = std::make_unique<TDeviceView>();
  library::NamingFile(fileName, [&] {
    file->View->LoadViewNode(library::RequiredChild(root, "View"));
    for (pugi::xml_node item : library::RequiredChild(root, "ParamValues").children()) {
      if (item.type() == pugi::node_element)
        file->Values.emplace_back(library::RequiredInt(item, "ID"), library::Text(item, "Value"));
    }
  });
  return file;
}

void WriteParamValueFile(const std::filesystem::path& fileName, const TDeviceView& view,
                         TParamValueManager& values) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("Root");
  library::AddAttr(root, "PVFVer", kParamValueFileVersion);
  pugi::xml_node viewNode = root.append_child("View");
  view.SaveViewNode(viewNode);
  pugi::xml_node valueNode = root.append_child("ParamValues");
  // The values count as stored only once the file is written.
  std::vector<bool> modified;
  // SaveParamValueToNode clears every Modified flag, so the flags are copied first and put back if
  // the write fails.
  for (int i = 0; i < values.ItemCount(); ++i) modified.push_back(values.GetItems(i).Modified);
  values.SaveParamValueToNode(valueNode);
  try {
    library::SaveXmlFile(doc, fileName);
  } catch (...) {
    for (int i = 0; i < values.ItemCount(); ++i)
      values.GetItems(i).Modified = modified[static_cast<size_t>(i)];
    throw;
  }
}

}  // namespace kvz
