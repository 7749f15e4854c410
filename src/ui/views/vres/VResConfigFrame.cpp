/*
 * Edits one IP node's video resources in a grid of fixed records, one per resource number in
 * number order. SetProject always rebuilds those records. For a node without resources it creates
 * all of them and posts the rows of the node's device sources; otherwise it copies the stored
 * resources into the records. Writes made while filling raise FInternalEdit so the handlers ignore
 * them. Every other post runs MQueryBeforePost, which settles ResProp, then MQueryAfterPost, which
 * writes the row into the node's resource and reports it through FOnResChange.
 */
#include "views/vres/VResConfigFrame.h"

#include <QStyle>
#include <QVBoxLayout>

#include <charconv>

#include "app/UiText.h"
#include "common/ObjectID.h"
#include "forms/vres/SelectVResForm.h"

namespace kvz::ui {

namespace {

constexpr int kRows = TVideoResources::kMaxPerNode;

std::vector<TMyField> VResFields() {
  using enum TFieldKind;
  return {TMyField("Enabled", fkBoolean),
          TMyField("ResID", fkInteger).Locked(),
          TMyField("Name", fkWideString, 100),
          TMyField("MapNodeName", fkWideString, 200),
          TMyField("MapVResName", fkWideString, 200),
          TMyField("ResProp", fkInteger),
          TMyField("MapNodeID", fkString, 32),
          TMyField("MapVResID", fkString, 32),
          TMyField("ResType", fkInteger)};
}

// Numbers 1 to 4 are the door-station sources, 5 to 20 the cameras, 21 to 24 the QSW sources.
std::pair<std::string, TResType> FixedRow(int resID) {
  // Names restart at 1 in each group: number 3 gives VRES_DS3, number 5 gives VRES_CAM1 and number
  // 21 gives VRES_QSW1.
  if (resID <= 4) return {"VRES_DS" + std::to_string(resID), rtDS};
  if (resID <= 20) return {"VRES_CAM" + std::to_string(resID - 4), rtCAM};
  return {"VRES_QSW" + std::to_string(resID - 20), rtQSW};
}

// The record of a resource number, or -1: the rows stand in number order.
int RecordOfResID(int resID) {
  // Number 1 is record 0 and number kRows is the last record; any number outside 1 to kRows gives
  // -1.
  return resID >= 1 && resID <= kRows ? resID - 1 : -1;
}

// A device address read as a decimal number, 0 when it is none.
int AddressNumber(const std::string& addr) {
  int number = 0;
  const auto [end, error] = std::from_chars(addr.data(), addr.data() + addr.size(), number);
  // Text with anything after the number, or with no number, gives 0: "02" gives 2 and "2a" gives
  // 0, which RecordOfResID turns into -1.
  return error == std::errc() && end == addr.data() + addr.size() ? number : 0;
}

}  // namespace

void ApplyVResChange(TProject& project, const TIPNode& node, const TVideoResource& resource,
                     TVResChangeKind kind) {
  // Removal and any sharing other than public both end the offer, so the project is asked to drop
  // maps to this node's resource.
  if (kind == vckRemoved || resource.ResProp != rpPublic) project.RemoveVResMap(node.ID, resource.ID);
}

TVResConfigFrame::TVResConfigFrame(QWidget* parent) : TBaseFrame(parent) {
  setObjectName("VResConfigFrame");
  MQuery.CreateDataSet(VResFields());
  MQuery.BeforePost = [this] { MQueryBeforePost(); };
  MQuery.AfterPost = [this] { MQueryAfterPost(); };
  MGrid = new TDBGrid(MQuery);
  MGrid->setObjectName("MGrid");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(MGrid);
  ApplyLanguage();
}

TVResConfigFrame::~TVResConfigFrame() {
  // The grid's model watches the record set: it goes first.
  delete MGrid;
}

void TVResConfigFrame::ApplyLanguage() {
  MQuery.FieldByName("Name").DisplayLabel = LangText("DM_LABEL_Name");
  MGrid->SetColumns(Columns());
  MGrid->setAccessibleName(Tx("DM_LABEL_VideoRes"));
}

std::vector<TGridColumn> TVResConfigFrame::Columns() {
  const auto mapColumn = [this](const char* field, const char* key) {
    TGridColumn column{field, Tx(key)};
    column.Buttons = {style()->standardIcon(QStyle::SP_LineEditClearButton),
                      style()->standardIcon(QStyle::SP_FileDialogContentsView)};
    // Button 0 is the clear icon and button 1 the browse icon, matching their order in Buttons.
    column.OnButton = [this](int recNo, int button) { MapButtonClick(recNo, button); };
    return column;
  };
  return {{"Enabled", Tx("DM_LABEL_Enabled"), TColumnEditor::ceCheck},
          {"ResID", Tx("DM_LABEL_ResID")},
          {"Name", Tx("DM_LABEL_Name")},
          mapColumn("MapNodeName", "DM_LABEL_MapNodeName"),
          mapColumn("MapVResName", "DM_LABEL_MapVResName"),
          {"ResProp",
           Tx("DM_LABEL_ResProp"),
           TColumnEditor::ceChoice,
           {{int32_t{rpNone}, QString()},
            {int32_t{rpPrivate}, Tx("DM_LABEL_ResProp_Private")},
            {int32_t{rpPublic}, Tx("DM_LABEL_ResProp_Public")},
            {int32_t{rpMap}, Tx("DM_LABEL_ResProp_Map")}}}};
}

void TVResConfigFrame::SetProject(TProject* project) {
  FProject = project;
  // The fixed records are rebuilt even without a project or node, so the grid always shows every
  // resource number.
  FillFixedRows();
  if (FProject == nullptr || FIPNode == nullptr) return;
  // The resources must exist before PublishDeviceSources posts, so those posts find a resource to
  // update and report vckChanged instead of creating one.
  if (FIPNode->VideoResources.Empty()) {
    CreateResources();
    PublishDeviceSources();
  } else {
    CopyResourcesToRows();
  }
  MQuery.First();
}

void TVResConfigFrame::FillFixedRows() {
  // Raising FInternalEdit makes both post handlers return at once, so these rows never reach the
  // node's resources.
  const bool old = std::exchange(FInternalEdit, true);
  TDataSetUpdate update(MQuery);
  MQuery.EmptyDataSet();
  for (int resID = 1; resID <= kRows; ++resID) {
    const auto [name, type] = FixedRow(resID);
    MQuery.Append();
    MQuery.SetValue("Enabled", false);
    MQuery.SetValue("ResID", int32_t{resID});
    MQuery.SetValue("Name", name);
    MQuery.SetValue("ResProp", int32_t{rpNone});
    MQuery.SetValue("ResType", int32_t{type});
    MQuery.Post();
  }
  FInternalEdit = old;
}

// Every number gets a resource with a new ID and its fixed name and type, reported as vckAdded;
// Enabled and ResProp are left as the type sets them.
void TVResConfigFrame::CreateResources() {
  for (int resID = 1; resID <= kRows; ++resID) {
    const auto [name, type] = FixedRow(resID);
    auto resource = std::make_unique<TVideoResource>();
    resource->ID = NewObjectID();
    resource->ResID = resID;
    resource->Name = name;
    resource->ResType = type;
    Report(FIPNode->VideoResources.SortAdd(std::move(resource)), vckAdded);
  }
}

// The sources of the node's devices are used and published: ticked and posted as the user would.
void TVResConfigFrame::PublishDeviceSources() {
  const TIPNodeType type = FIPNode->IPNodeType();
  const TDeviceNodes* devices = type == ipntCS                          ? FIPNode->CSNodes()
                                : type == ipntDS || type == ipntDSandIM ? FIPNode->DSNodes()
                                                                        : nullptr;
  if (devices == nullptr) return;
  for (const TBaseDeviceNode& device : *devices) {
    // A device at address "02" posts record 1, the row of resource number 2; an address that isn't
    // a number maps to no record and is skipped.
    const int recNo = RecordOfResID(AddressNumber(device.Addr));
    if (recNo < 0) continue;
    MQuery.MoveTo(recNo);
    MQuery.Edit();
    MQuery.SetValue("Enabled", true);
    MQuery.SetValue("ResProp", int32_t{rpPublic});
    MQuery.Post();
  }
}

void TVResConfigFrame::CopyResourcesToRows() {
  const bool old = std::exchange(FInternalEdit, true);
  for (const TVideoResource& resource : FIPNode->VideoResources) {
    const int recNo = RecordOfResID(resource.ResID);
    if (recNo < 0) continue;
    // The map names are looked up now from the mapped node and its resource; when either is gone,
    // the shown name is empty.
    const TIPNode* mapNode = FProject->IPNodes.GetNodeByID(resource.MapNodeID);
    const TVideoResource* mapRes =
        mapNode != nullptr ? mapNode->VideoResources.FindByID(resource.MapResID) : nullptr;
    const auto write = [&](std::string_view field, TFieldValue value) {
      MQuery.SetRecordValue(recNo, MQuery.FieldIndex(field), std::move(value));
    };
    write("Enabled", resource.Enabled);
    write("Name", TextValue(resource.Name));
    write("ResProp", int32_t{resource.ResProp});
    write("MapNodeID", TextValue(resource.MapNodeID));
    write("MapVResID", TextValue(resource.MapResID));
    write("MapNodeName", TextValue(mapNode != nullptr ? mapNode->Name : std::string()));
    write("MapVResName", TextValue(mapRes != nullptr ? mapRes->Name : std::string()));
  }
  FInternalEdit = old;
}

void TVResConfigFrame::QueryLeave() {
  if (MQuery.Editing()) MQuery.Post();
}

void TVResConfigFrame::MapButtonClick(int recNo, int button) {
  if (FProject == nullptr || FIPNode == nullptr) return;
  // Button 0 clears the mapping at once. Any other button opens the chooser, limited by this
  // node's ID; a cancelled dialog or an empty choice leaves the row as it was.
  if (button == 0) return SetMapping(recNo, {}, {}, {}, {});
  TSelectVResForm form;
  form.SetLimitNodeID(FIPNode->ID);
  form.SetProject(FProject);
  if (form.Execute() != QDialog::Accepted) return;
  if (const std::optional<TSelectedVRes> selected = form.GetSelID())
    SetMapping(recNo, selected->NodeID, selected->NodeName, selected->ResID, selected->ResName);
}

void TVResConfigFrame::SetMapping(int recNo, const std::string& nodeID, const std::string& nodeName,
                                  const std::string& resID, const std::string& resName) {
  MQuery.MoveTo(recNo);
  MQuery.Edit();
  MQuery.SetValue("MapNodeID", TextValue(nodeID));
  MQuery.SetValue("MapNodeName", TextValue(nodeName));
  MQuery.SetValue("MapVResID", TextValue(resID));
  MQuery.SetValue("MapVResName", TextValue(resName));
  // The post runs both handlers: BeforePost turns a row with MapNodeID into rpMap, and AfterPost
  // writes the mapping into the resource.
  MQuery.SetValue("ResProp", int32_t{nodeID.empty() ? rpNone : rpMap});
  MQuery.Post();
}

// A mapped row is a mapping; an enabled row without a chosen sharing is private; a disabled row shares
// nothing.
void TVResConfigFrame::MQueryBeforePost() {
  // Example: ticking a row whose ResProp is rpNone makes it rpPrivate, and a row already rpPublic
  // stays public. Unticking gives rpNone unless the row still has a mapping, which keeps rpMap.
  if (FInternalEdit) return;
  const int32_t prop = MQuery.AsInteger("ResProp");
  if (!MQuery.IsNull("MapNodeID"))
    MQuery.SetValue("ResProp", int32_t{rpMap});
  else if (MQuery.AsBoolean("Enabled") && prop != rpPrivate && prop != rpPublic)
    MQuery.SetValue("ResProp", int32_t{rpPrivate});
  else if (!MQuery.AsBoolean("Enabled"))
    MQuery.SetValue("ResProp", int32_t{rpNone});
}

void TVResConfigFrame::MQueryAfterPost() {
  if (FInternalEdit || FIPNode == nullptr) return;
  const int resID = MQuery.AsInteger("ResID");
  TVideoResource* resource = FIPNode->VideoResources.FindByResID(resID);
  // The removal is reported before DisableByResID, so the handler sees the resource as it still
  // stands.
  if (!MQuery.AsBoolean("Enabled")) {
    if (resource == nullptr) return;
    Report(*resource, vckRemoved);
    FIPNode->VideoResources.DisableByResID(resID);
    return;
  }
  const bool added = resource == nullptr;
  // A row ticked for the first time gets a new resource with its number and type; its other values
  // are copied from the row below.
  if (added) {
    auto created = std::make_unique<TVideoResource>();
    created->ID = NewObjectID();
    created->ResID = resID;
    created->ResType = static_cast<TResType>(MQuery.AsInteger("ResType"));
    resource = &FIPNode->VideoResources.SortAdd(std::move(created));
  }
  resource->Name = MQuery.AsString("Name");
  resource->ResProp = static_cast<TResProp>(MQuery.AsInteger("ResProp"));
  resource->MapNodeID = MQuery.AsString("MapNodeID");
  resource->MapResID = MQuery.AsString("MapVResID");
  resource->Enabled = true;
  Report(*resource, added ? vckAdded : vckChanged);
}

void TVResConfigFrame::Report(TVideoResource& resource, TVResChangeKind kind) {
  if (FOnResChange) FOnResChange(resource, kind);
}

}  // namespace kvz::ui
