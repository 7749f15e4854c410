/*
 * Reads and writes one video resource as attributes of its element, in the same order both ways,
 * so TReader's hinted lookup takes one step per attribute. TVideoResources keeps a node's
 * resources. It finds them by object ID or ResID, unmaps those that refer to a given node or
 * resource, and inserts in ResID order through InsertSorted.
 */
#include "VideoResource.h"

#include "ProjectXml.h"
#include "common/MyUtilityUnit.h"

namespace kvz {

void TVideoResource::LoadFromNode(pugi::xml_node element) {
  xml::TReader in(element);
  Enabled = StrToBool(in.Text("Enabled"));
  ID = in.Text("ID");
  ResID = in.Int("ResID");
  Name = in.Text("Name");
  // A code outside 0..rtQSW, or 0..rpMap for ResProp, raises EConvertError, so the casts only ever
  // receive enumerators.
  ResType = static_cast<TResType>(in.Code("ResType", rtQSW));
  ResProp = static_cast<TResProp>(in.Code("ResProp", rpMap));
  MapResID = in.Text("MapResID");
  MapNodeID = in.Text("MapNodeID");
}

void TVideoResource::SaveToNode(xml::TWriter& element) const {
  // Written as "true" or "false" text.
  element.Text("Enabled", Enabled ? "true" : "false");
  element.Text("ID", ID);
  element.Int("ResID", ResID);
  element.Text("Name", Name);
  element.Int("ResType", ResType);
  element.Int("ResProp", ResProp);
  element.Text("MapResID", MapResID);
  element.Text("MapNodeID", MapNodeID);
}

void TVideoResource::Unmap() {
  Enabled = false;
  MapNodeID.clear();
  MapResID.clear();
  ResProp = rpNone;
}

TVideoResource* TVideoResources::FindByID(const std::string& ID) const {
  // Returns the first resource whose object ID matches.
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

// NodeID and ResID are object IDs compared with the mapping fields. Only resources mapped to
// exactly that node and resource are unmapped.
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
    // The comparator returns -1, 0 or 1 from the two ResIDs, so no subtraction can overflow.
    return (existing.ResID > added.ResID) - (existing.ResID < added.ResID);
  });
}

void TVideoResources::LoadFromNode(pugi::xml_node element) {
  // At most 24 resources are read per node; further elements are skipped.
  xml::LoadItems<TVideoResource>(*this, element, kMaxPerNode);
}

void TVideoResources::SaveToNode(xml::TWriter& element) const {
  xml::SaveItems(*this, element, "VideoResource");
}

}  // namespace kvz
