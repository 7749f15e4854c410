/*
 * Implements the flat device list shared by the door station and indoor monitor tabs. There is one
 * row per device in each IP node of the page's building, where the node's type matches one of the
 * list's row kinds. Each row keeps the device ID, its kind and its IP node ID, so DeviceOf can
 * find the model device again. A user's post writes the editable values back to the device, marks
 * the project changed and emits OnChange; UpdateNode copies the other way. The online check posts
 * first, collects IP and address per row, and writes each result's state into both rows and
 * devices by ID.
 */
#include "views/building/BuildingDeviceListFrame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QStyle>
#include <QVBoxLayout>

#include <unordered_map>

#include "app/AppMessageUnit.h"
#include "app/DeviceLibrary.h"
#include "app/UiText.h"
#include "grid/DBGrid.h"
#include "project/ProjectText.h"
#include "views/project/ProjectViewFrame.h"

namespace kvz::ui {

namespace {

// Uni_Name exists only when hasUniName, which shifts every later field, so all access goes by name
// through FieldIndex. NodeType and IPNodeID get no grid column; they lead a row back to its model
// device.
std::vector<TMyField> ListFields(bool hasUniName) {
  std::vector<TMyField> fields{TMyField("ID", TFieldKind::fkString, 32),
                               TMyField("NodeID", TFieldKind::fkString).Locked(),
                               TMyField("IP", TFieldKind::fkString, 32).Locked(),
                               TMyField("Address", TFieldKind::fkString, 15).Locked(),
                               TMyField("Name", TFieldKind::fkWideString, 100)};
  if (hasUniName) fields.push_back(TMyField("Uni_Name", TFieldKind::fkWideString));
  for (TMyField field :
       {TMyField("ViewID", TFieldKind::fkString, 32), TMyField("Input", TFieldKind::fkString, 10),
        TMyField("State", TFieldKind::fkInteger).Locked(), TMyField("Brief", TFieldKind::fkWideString, 200),
        TMyField("NodeType", TFieldKind::fkString, 10), TMyField("IPNodeID", TFieldKind::fkString, 32)})
    fields.push_back(std::move(field));
  return fields;
}

}  // namespace

TBuildingDeviceListFrame::TBuildingDeviceListFrame(std::vector<TDeviceRowKind> kinds, bool hasUniName,
                                                   const char* captionKey, QWidget* parent)
    : TBaseContentFrame(parent), FKinds(std::move(kinds)), FHasUniName(hasUniName), FCaptionKey(captionKey) {
  MQuery.CreateDataSet(ListFields(FHasUniName));
  // This also runs for ReloadData's own posts, so it is guarded by FInternalEdit.
  MQuery.AfterPost = [this] { MQueryAfterPost(); };

  MGrid = new TDBGrid(MQuery);
  MGrid->setObjectName("MGrid");
  // The first callback posts any row being edited before the targets are read; the second receives
  // the outcomes.
  FCheckPanel = new TOnlineCheckPanel(
      [this] {
        MakePost();
        return CheckItems();
      },
      [this](const std::vector<TOnlineCheckResult>& results) { ShowCheckResults(results); });
  Edt_Filter = new QLineEdit;
  Edt_Filter->setObjectName("Edt_Filter");
  Edt_Filter->setClearButtonEnabled(true);
  Lbl_Filter = new QLabel;
  Lbl_Filter->setObjectName("Lbl_Filter");
  Lbl_Filter->setBuddy(Edt_Filter);

  auto* bar = new QHBoxLayout;
  bar->addWidget(FCheckPanel);
  bar->addStretch();
  bar->addWidget(Lbl_Filter);
  bar->addWidget(Edt_Filter);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(MGrid);

  connect(Edt_Filter, &QLineEdit::textChanged, MGrid, &TDBGrid::SetFilterText);
}

TBuildingDeviceListFrame::~TBuildingDeviceListFrame() {
  // The grid's model watches the record set, and its view column reads the choices: it goes first.
  delete MGrid;
}

void TBuildingDeviceListFrame::ApplyLanguage() {
  FCheckPanel->ApplyLanguage();
  Edt_Filter->setPlaceholderText(Tx("APP_Btn_Filter"));
  Lbl_Filter->setText(Tx("APP_Btn_Filter"));
  SetColumns();
}

// Called from ApplyLanguage, so it is rerun by SetProject. During construction FProject is null,
// so the Uni_Name column is left out until a project enabling Unicode is set.
void TBuildingDeviceListFrame::SetColumns() {
  std::vector<TGridColumn> columns{{"NodeID", Tx("DM_LABEL_NodeID")},
                                   {"IP", Tx("DM_LABEL_IP")},
                                   {"Address", Tx("DM_LABEL_Addr")},
                                   {"Name", Tx("DM_LABEL_Name")}};
  if (FHasUniName && FProject != nullptr && FProject->EnableUnicode)
    columns.emplace_back("Uni_Name", Tx("DM_LABEL_DSUniName"));
  TGridColumn viewColumn{"ViewID", Tx("DM_LABEL_DevType"), TColumnEditor::ceChoice};
  // Returns a reference into FViewChoices, which stays valid until BuildViewChoices clears the
  // map.
  viewColumn.RowChoices = [this](int recNo) -> const std::vector<TGridChoice>& {
    return ViewChoicesOfRow(recNo);
  };
  columns.push_back(std::move(viewColumn));
  columns.emplace_back("Input", Tx("DM_LABEL_Input"));
  columns.emplace_back("State", Tx("DM_LABEL_State"), TColumnEditor::ceState, OnlineStateChoices(*style()));
  columns.emplace_back("Brief", Tx("DM_LABEL_Brief"));
  MGrid->SetColumns(std::move(columns));
  MGrid->setAccessibleName(Tx(FCaptionKey));
}

// One choice list per row kind. For example, the "CS" kind offers the "CS" and "DS" views, while
// "DS" offers only "DS".
void TBuildingDeviceListFrame::BuildViewChoices() {
  FViewChoices.clear();
  for (const TDeviceRowKind& kind : FKinds) {
    std::vector<TGridChoice>& choices = FViewChoices[kind.Kind];
    for (const TViewChoice& view : GetViewChoiceList(ViewLibrary(), kind.ViewClasses))
      choices.emplace_back(view.Value, QString::fromStdString(view.Caption));
  }
}

// Looks up the row's NodeType; a kind without choices gets the static empty list, so the returned
// reference always outlives the call.
const std::vector<TGridChoice>& TBuildingDeviceListFrame::ViewChoicesOfRow(int recNo) const {
  static const std::vector<TGridChoice> none;
  const auto found =
      FViewChoices.find(ValueAsString(MQuery.RecordValue(recNo, MQuery.FieldIndex("NodeType"))));
  return found != FViewChoices.end() ? found->second : none;
}

const TBuilding* TBuildingDeviceListFrame::Building() const {
  // Null when the page's object is not a building, which leaves ReloadData with no rows.
  return std::holds_alternative<TBuilding*>(FRefObj) ? std::get<TBuilding*>(FRefObj) : nullptr;
}

const TDeviceRowKind* TBuildingDeviceListFrame::KindOf(const std::string& kind) const {
  for (const TDeviceRowKind& rowKind : FKinds)
    if (rowKind.Kind == kind) return &rowKind;
  return nullptr;
}

// Null when the kind is not one of this list's, the IP node is gone, the node has no such device
// list, or no device has the ID. For example, the door station list asked about an "IM" row gets
// null.
TBaseDeviceNode* TBuildingDeviceListFrame::DeviceOf(const std::string& ID, const std::string& kind,
                                                    const std::string& IPNodeID) const {
  const TDeviceRowKind* rowKind = KindOf(kind);
  const TIPNode* node = FProject->IPNodes.GetNodeByID(IPNodeID);
  if (rowKind == nullptr || node == nullptr) return nullptr;
  const TDeviceNodes* devices = (node->*rowKind->List)();
  return devices != nullptr ? devices->GetNodeByID(ID) : nullptr;
}

// The choices are built before ApplyLanguage sets the columns that read them, and the rows are
// filled last.
void TBuildingDeviceListFrame::SetProject(TProject* project) {
  TBaseContentFrame::SetProject(project);
  BuildViewChoices();
  ApplyLanguage();
  ReloadData();
}

void TBuildingDeviceListFrame::AppendRow(const TIPNode& node, const TBaseDeviceNode& device,
                                         const TDeviceRowKind& kind) {
  MQuery.Append();
  MQuery.SetValue("ID", device.ID);
  MQuery.SetValue("NodeID", std::to_string(node.NodeID));
  MQuery.SetValue("IP", node.IP);
  MQuery.SetValue("Address", device.Addr);
  MQuery.SetValue("Name", device.Name);
  if (FHasUniName) MQuery.SetValue("Uni_Name", device.Uni_Name);
  MQuery.SetValue("ViewID", device.ViewID);
  MQuery.SetValue("Input", device.Input);
  // State is stored as an int32_t; NodeID is stored as the decimal text of the node's number.
  MQuery.SetValue("State", int32_t{device.State});
  MQuery.SetValue("Brief", device.Brief);
  MQuery.SetValue("NodeType", kind.Kind);
  MQuery.SetValue("IPNodeID", node.ID);
  MQuery.Post();
}

void TBuildingDeviceListFrame::ReloadData() {
  // Makes MQueryAfterPost ignore the posts made by AppendRow; the rollback restores the earlier
  // value on every exit.
  const QScopedValueRollback internal(FInternalEdit, true);
  // One reset for the whole fill: a large building opens without the view following every row.
  MQuery.BeginUpdate();
  MQuery.EmptyDataSet();
  const TBuilding* building = Building();
  for (const TIPNode& node : FProject->IPNodes) {
    // Nodes of other buildings are skipped; with no building, no row is added.
    if (building == nullptr || node.Building != building->ID) continue;
    for (const TDeviceRowKind& kind : FKinds) {
      const TDeviceNodes* devices = (node.*kind.List)();
      // The node type must match the kind exactly. The kinds of each list have distinct node
      // types, so a node matches at most one kind and each device appears once; a combined node's
      // door stations, for example, come under "DSIM_DS".
      if (node.IPNodeType() != kind.NodeType || devices == nullptr) continue;
      for (const TBaseDeviceNode& device : *devices) AppendRow(node, device, kind);
    }
  }
  MQuery.EndUpdate();
}

void TBuildingDeviceListFrame::UpdateNode(const std::string& ID, const std::string& kind,
                                          const std::string& IPNodeID) {
  const TBaseDeviceNode* device = DeviceOf(ID, kind, IPNodeID);
  const TIPNode* node = FProject->IPNodes.GetNodeByID(IPNodeID);
  if (device == nullptr || node == nullptr) return;
  // A row is matched by ID alone. The first match is written and the method returns; IP, Address
  // and State are left as they were.
  const int idField = MQuery.FieldIndex("ID");
  for (int recNo = 0; recNo < MQuery.RecordCount(); ++recNo) {
    if (ValueAsString(MQuery.RecordValue(recNo, idField)) != ID) continue;
    auto write = [&](const char* field, std::string value) {
      MQuery.SetRecordValue(recNo, MQuery.FieldIndex(field), std::move(value));
    };
    write("Input", device->Input);
    write("Name", device->Name);
    write("ViewID", device->ViewID);
    write("Brief", device->Brief);
    if (FHasUniName) write("Uni_Name", device->Uni_Name);
    write("NodeID", std::to_string(node->NodeID));
    return;
  }
}

void TBuildingDeviceListFrame::MakePost() {
  MQuery.Post();
}

void TBuildingDeviceListFrame::MQueryAfterPost() {
  // The fill's own posts are skipped here.
  if (FInternalEdit) return;
  // Reads from the posted current row. If its device is no longer found, for example because its
  // IP node was deleted since the fill, nothing is written and nothing is reported.
  TBaseDeviceNode* device =
      DeviceOf(MQuery.AsString("ID"), MQuery.AsString("NodeType"), MQuery.AsString("IPNodeID"));
  if (device == nullptr) return;
  device->Name = MQuery.AsString("Name");
  device->Input = MQuery.AsString("Input");
  device->ViewID = MQuery.AsString("ViewID");
  device->Brief = MQuery.AsString("Brief");
  if (FHasUniName) device->Uni_Name = MQuery.AsString("Uni_Name");
  // The project is marked changed before the other tabs hear of the row.
  FProjectFrame->ProjectChange();
  ReportChange(MQuery.RecNo());
}

// Reads by record number, so it serves both the posted row and rows that were checked in the
// background.
void TBuildingDeviceListFrame::ReportChange(int recNo) {
  auto text = [&](const char* field) {
    return QString::fromStdString(ValueAsString(MQuery.RecordValue(recNo, MQuery.FieldIndex(field))));
  };
  emit OnChange(text("ID"), text("NodeType"), text("IPNodeID"));
}

// ---- online check ----

std::vector<device::TOnlineTarget> TBuildingDeviceListFrame::CheckItems() const {
  std::vector<device::TOnlineTarget> items;
  items.reserve(MQuery.RecordCount());
  auto text = [&](int recNo, const char* field) {
    return ValueAsString(MQuery.RecordValue(recNo, MQuery.FieldIndex(field)));
  };
  for (int recNo = 0; recNo < MQuery.RecordCount(); ++recNo) {
    const TDeviceRowKind* kind = KindOf(text(recNo, "NodeType"));
    // The address is parsed as decimal and the kind's offset is added. "12" becomes 12 +
    // kStationAddrOffset for the door station kinds, or 12 for the indoor monitor kinds. An
    // unparsable address or an unknown kind gives -1.
    const std::optional<int32_t> addr = ParseDecimal(text(recNo, "Address"));
    items.push_back(
        {text(recNo, "ID"), text(recNo, "IP"), kind != nullptr && addr ? *addr + kind->AddrOffset : -1});
  }
  return items;
}

// Each outcome goes to the row of its device, wherever the row is now; a row that left the list meanwhile
// is skipped. The state is the page's own write, so a row the user is editing keeps the typing.
void TBuildingDeviceListFrame::ShowCheckResults(const std::vector<TOnlineCheckResult>& results) {
  if (results.empty()) return;
  // If results repeat an ID, the map keeps the first; every row carrying that ID gets the state.
  const std::unordered_map<std::string, TDeviceState> states(results.begin(), results.end());
  const int idField = MQuery.FieldIndex("ID");
  const int stateField = MQuery.FieldIndex("State");
  for (int recNo = 0; recNo < MQuery.RecordCount(); ++recNo) {
    const auto found = states.find(ValueAsString(MQuery.RecordValue(recNo, idField)));
    if (found == states.end()) continue;
    MQuery.SetRecordValue(recNo, stateField, int32_t{found->second});
    auto text = [&](const char* field) {
      return ValueAsString(MQuery.RecordValue(recNo, MQuery.FieldIndex(field)));
    };
    // The model device gets the same state as the row; a row whose device is gone only changes on
    // screen.
    if (TBaseDeviceNode* device = DeviceOf(found->first, text("NodeType"), text("IPNodeID")))
      device->State = found->second;
    ReportChange(recNo);
  }
  // Runs once per non-empty batch, even when no row matched.
  FProjectFrame->ProjectChange();
}

// ---- the two lists ----

TBuildingDSListFrame::TBuildingDSListFrame(QWidget* parent)
    : TBuildingDeviceListFrame({{"CS", ipntCS, &TIPNode::CSNodes, kStationAddrOffset, {"CS", "DS"}},
                                {"DSIM_DS", ipntDSandIM, &TIPNode::DSNodes, kStationAddrOffset, {"DS"}},
                                {"DS", ipntDS, &TIPNode::DSNodes, kStationAddrOffset, {"DS"}}},
                               false, "DM_LABEL_DoorStations", parent) {
  setObjectName("BuildingDSListFrame");
  // FProject is still null here, so SetColumns builds the columns without Uni_Name.
  ApplyLanguage();
}

// Indoor monitors are addressed with offset 0 and keep a Uni_Name field.
TBuildingIMListFrame::TBuildingIMListFrame(QWidget* parent)
    : TBuildingDeviceListFrame({{"DSIM_IM", ipntDSandIM, &TIPNode::IMNodes, 0, {"IM"}},
                                {"IM", IpntIM, &TIPNode::IMNodes, 0, {"IM"}}},
                               true, "DM_LABEL_IndoorMonitors", parent) {
  setObjectName("BuildingIMListFrame");
  ApplyLanguage();
}

}  // namespace kvz::ui
