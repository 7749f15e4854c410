#include "VideoResource.h"

#include "ProjectXml.h"
#include "common/MyUtilityUnit.h"

namespace kvz {

void TVideoResource::LoadFromNode(pugi::xml_node element) {
  Enabled = StrToBool(xml::ReadText(element, "Enabled"));
  ID = xml::ReadText(element, "ID");
  ResID = xml::ReadInt(element, "ResID");
  Name = xml::ReadText(element, "Name");
  ResType = static_cast<TResType>(xml::ReadCode(element, "ResType", rtQSW));
  ResProp = static_cast<TResProp>(xml::ReadCode(element, "ResProp", rpMap));
  MapResID = xml::ReadText(element, "MapResID");
  MapNodeID = xml::ReadText(element, "MapNodeID");
}

void TVideoResource::SaveToNode(pugi::xml_node element) const {
  xml::WriteText(element, "Enabled", Enabled ? "true" : "false");
  xml::WriteText(element, "ID", ID);
  xml::WriteInt(element, "ResID", ResID);
  xml::WriteText(element, "Name", Name);
  xml::WriteInt(element, "ResType", ResType);
  xml::WriteInt(element, "ResProp", ResProp);
  xml::WriteText(element, "MapResID", MapResID);
  xml::WriteText(element, "MapNodeID", MapNodeID);
}

void TVideoResource::Unmap() {
  Enabled = false;
  MapNodeID.clear();
  MapResID.clear();
  ResProp = rpNone;
}

TVideoResource* TVideoResources::FindByID(const std::string& ID) const {
  return Find([&](const TVideoResource& resource) { return resource.ID == ID; });
}

TVideoResource* TVideoResources::FindByResID(int ResID) const {
  return Find([&](const TVideoResource& resource) { return resource.ResID == ResID; });
}

void TVideoResources::DisableByResID(int ResID) {
  if (TVideoResource* resource = FindByResID(ResID)) {
    resource->Enabled = false;
    resource->ResProp = rpNone;
  }
}

void TVideoResources::RemoveMapRef(const std::string& NodeID, const std::string& ResID) {
  for (TVideoResource& resource : *this)
    if (resource.MapNodeID == NodeID && resource.MapResID == ResID) resource.Unmap();
}

void TVideoResources::RemoveMapIPRef(const std::string& NodeID) {
  for (TVideoResource& resource : *this)
    if (resource.MapNodeID == NodeID) resource.Unmap();
}

TVideoResource& TVideoResources::SortAdd(std::unique_ptr<TVideoResource> VRes) {
  return InsertSorted(std::move(VRes), [](const TVideoResource& existing, const TVideoResource& added) {
    return (existing.ResID > added.ResID) - (existing.ResID < added.ResID);
  });
}

void TVideoResources::LoadFromNode(pugi::xml_node element) {
  xml::LoadItems<TVideoResource>(*this, element, kMaxPerNode);
}

void TVideoResources::SaveToNode(pugi::xml_node element) const {
  xml::SaveItems(*this, element, "VideoResource");
}

}  // namespace kvz
