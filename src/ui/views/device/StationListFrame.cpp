/*
 * Shows a fixed grid of address slots for one device kind behind an IP node and keeps it in step
 * with the project's device list. FillSlots builds a row per slot under an internal-edit flag;
 * after that, each posted row creates, updates or deletes the device at its address and emits
 * OnNodeChange, which ReportNodeChange routes to the project tree. The online check panel takes
 * the enabled rows as targets and writes each result back to the matching row and node by ID.
 * Monitor lists carry extra fields and columns, and their slot count grows with the node's extend
 * mode.
 */
#include "views/device/StationListFrame.h"

#include <QHBoxLayout>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include "app/AppMessageUnit.h"
#include "app/DeviceLibrary.h"
#include "app/UiText.h"
#include "common/MyUtilityUnit.h"
#include "common/ObjectID.h"
#include "grid/DBGrid.h"
#include "project/ProjectText.h"
#include "views/project/ProjectViewFrame.h"

namespace kvz::ui {

namespace {

// Stations get four slots; monitors get 32, or 128 when the IP node is in the 128 extend mode.
constexpr int kStationSlots = 4;
constexpr int kMonitorSlots = 32;
constexpr int kMonitorSlotsExt128 = 128;

// Slot 7 is "07", slot 100 is "100".
std::string SlotText(int slot) {
  return ZeroPad(slot, 2);
}

}  // namespace

// A delete is reported by address, and any event other than add or update counts as a delete; node
// types other than the three are ignored.
void ReportNodeChange(TProjectViewFrame& frame, TBaseDeviceNode& node, TDeviceNodeNotifyEventType event) {
  switch (node.NodeType()) {
    case kNodeTypeCS:
      if (event == dnnetAdd) return frame.OnAddCSNode(node);
      if (event == dnnetUpdate) return frame.OnUpdateCSNode(node);
      return frame.OnDeleteCSNode(node.Addr);
    case kNodeTypeDS:
      if (event == dnnetAdd) return frame.OnAddDSNode(node);
      if (event == dnnetUpdate) return frame.OnUpdateDSNode(node);
      return frame.OnDeleteDSNode(node.Addr);
    case kNodeTypeIM:
      if (event == dnnetAdd) return frame.OnAddIMNode(node);
      if (event == dnnetUpdate) return frame.OnUpdateIMNode(node);
      return frame.OnDeleteIMNode(node.Addr);
    default:
      return;
  }
}

TStationListFrame::TStationListFrame(TStationKind kind, QWidget* parent)
    : TBaseFrame(parent), FKind(std::move(kind)) {
  // The record set must exist before the grid is built on it.
  MQuery.CreateDataSet(Fields());
  MQuery.AfterPost = [this] { MQueryAfterPost(); };

  MGrid = new TDBGrid(MQuery);
  MGrid->setObjectName("MGrid");
  // The panel asks for targets through CheckItems and hands back results that are applied row by
  // row through their IDs.
  FCheckPanel = new TOnlineCheckPanel([this] { return CheckItems(); },
                                      [this](const std::vector<TOnlineCheckResult>& results) {
                                        for (const auto& [ID, state] : results) ShowState(ID, state);
                                      });

  auto* bar = new QHBoxLayout;
  bar->addWidget(FCheckPanel);
  bar->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(MGrid);

  // Any cell change in the model may post the row at once; see PostEnabledAtOnce.
  connect(&MGrid->Model(), &QAbstractItemModel::dataChanged, this,
          [this] { RunAction([this] { PostEnabledAtOnce(); }); });
}

TStationListFrame::~TStationListFrame() {
  // The grid's model watches the record set: it goes first.
  delete MGrid;
}

std::vector<TMyField> TStationListFrame::Fields() const {
  // ID holds the device's object ID for a filled slot and the slot number otherwise; Address and
  // State are locked against editing.
  std::vector<TMyField> fields{TMyField("ID", TFieldKind::fkString, 32),
                               TMyField("Enabled", TFieldKind::fkBoolean),
                               TMyField("Address", TFieldKind::fkString, 15).Locked(),
                               TMyField("Name", TFieldKind::fkWideString, 100),
                               TMyField("ViewID", TFieldKind::fkString, 32),
                               TMyField("Input", TFieldKind::fkString, 10),
                               TMyField("State", TFieldKind::fkInteger).Locked(),
                               TMyField("Brief", TFieldKind::fkWideString, 200)};
  // Only monitor lists add the Unicode name, button number and virtual address fields.
  if (!IsIM()) return fields;
  fields.emplace_back("Uni_Name", TFieldKind::fkWideString, 100);
  fields.emplace_back("Btn_Num", TFieldKind::fkInteger);
  fields.emplace_back("VirtualAddr", TFieldKind::fkString);
  return fields;
}

void TStationListFrame::ApplyLanguage() {
  FCheckPanel->ApplyLanguage();
  SetColumns();
}

void TStationListFrame::SetColumns() {
  std::vector<TGridColumn> columns{{"Enabled", Tx("DM_LABEL_Enabled"), TColumnEditor::ceCheck},
                                   {"Address", Tx("DM_LABEL_Addr")},
                                   {"Name", Tx("DM_LABEL_Name")}};
  // The Unicode name column shows only for monitors in a project with Unicode enabled.
  if (IsIM() && FProject != nullptr && FProject->EnableUnicode)
    columns.emplace_back("Uni_Name", Tx("DM_LABEL_DSUniName"));
  // ViewID and VirtualAddr edit through the choice lists from BuildChoices, which SetProject
  // builds before ApplyLanguage calls this.
  columns.emplace_back("ViewID", Tx("DM_LABEL_DevType"), TColumnEditor::ceChoice, FViewChoices);
  columns.emplace_back("Input", Tx("DM_LABEL_Input"));
  if (IsIM()) {
    columns.emplace_back("Btn_Num", Tx("DM_LABEL_Btn_NUM"));
    columns.emplace_back("VirtualAddr", Tx("DM_LABEL_VirtualAddr"), TColumnEditor::ceChoice,
                         FVirtualAddrChoices);
  }
  // ID and Brief are fields but never columns.
  columns.emplace_back("State", Tx("DM_LABEL_State"), TColumnEditor::ceState, OnlineStateChoices(*style()));
  MGrid->SetColumns(std::move(columns));
  MGrid->setAccessibleName(Tx(FKind.CaptionKey));
}

void TStationListFrame::BuildChoices() {
  FViewChoices.clear();
  for (const TViewChoice& view : GetViewChoiceList(ViewLibrary(), FKind.ViewClasses))
    FViewChoices.emplace_back(view.Value, QString::fromStdString(view.Caption));
  // The first virtual address choice is empty so it can be cleared; then one entry per GL node,
  // valued by its NodeID and captioned with the three-digit ID and name, e.g. node 7 named Gate
  // gives "007-Gate".
  FVirtualAddrChoices = {{std::string(), QString()}};
  // FProject must not be null here.
  for (const TIPNode& node : FProject->IPNodes) {
    if (node.IPNodeType() != ipntGL) continue;
    FVirtualAddrChoices.emplace_back(std::to_string(node.NodeID),
                                     QString::fromStdString(ZeroPad(node.NodeID, 3) + "-" + node.Name));
  }
}

// Stores both without refilling; SetProject does the fill.
void TStationListFrame::SetIPNode(TIPNode* node, TDeviceNodes* nodes) {
  FIPNode = node;
  FNodes = nodes;
}

void TStationListFrame::SetProject(TProject* project) {
  FProject = project;
  BuildChoices();
  ApplyLanguage();
  // Choices, then columns, then rows, in that order.
  FillSlots();
}

int TStationListFrame::SlotCount() const {
  if (!IsIM()) return kStationSlots;
  // With no IP node, monitors get the standard 32 slots.
  return FIPNode != nullptr && FIPNode->ExtendMode == ipemExt_128 ? kMonitorSlotsExt128 : kMonitorSlots;
}

void TStationListFrame::FillSlots() {
  // The flag keeps these appends and posts from becoming node creations in MQueryAfterPost, and
  // the rollback clears it on return.
  const QScopedValueRollback internal(FInternalEdit, true);
  const TDataSetUpdate update(MQuery);
  MQuery.EmptyDataSet();
  for (int slot = 1; slot <= SlotCount(); ++slot) AppendSlot(slot);
  // The cursor is left on the first slot.
  if (!MQuery.IsEmpty()) MQuery.First();
}

// A slot shows its device when the list has one at its address; a device at an address beyond the slots
// stays in the project unlisted.
void TStationListFrame::AppendSlot(int slot) {
  const std::string addr = SlotText(slot);
  const TBaseDeviceNode* node = FNodes != nullptr ? FNodes->GetNodeByAddr(addr) : nullptr;
  MQuery.Append();
  // An empty slot's ID is its number, e.g. slot 3 gives "3", so check results can still find the
  // row.
  MQuery.SetValue("ID", node != nullptr ? node->ID : std::to_string(slot));
  MQuery.SetValue("Enabled", node != nullptr);
  MQuery.SetValue("Address", addr);
  // An empty slot defaults Name and Input to the address text, and a monitor's Btn_Num to the slot
  // number.
  MQuery.SetValue("Name", node != nullptr ? node->Name : addr);
  MQuery.SetValue("ViewID", node != nullptr ? node->ViewID : std::string());
  MQuery.SetValue("Input", node != nullptr ? node->Input : addr);
  MQuery.SetValue("State", int32_t{dsUnknown});
  MQuery.SetValue("Brief", node != nullptr ? node->Brief : std::string());
  if (IsIM()) {
    // The cast gives null for an empty slot and for a node that is not a monitor.
    const auto* monitor = dynamic_cast<const TIMNode*>(node);
    MQuery.SetValue("Uni_Name", monitor != nullptr ? monitor->Uni_Name : std::string());
    MQuery.SetValue("Btn_Num", int32_t{monitor != nullptr ? monitor->Btn_Num : slot});
    MQuery.SetValue("VirtualAddr", monitor != nullptr ? monitor->VirtualAddr : std::string());
  }
  MQuery.Post();
}

void TStationListFrame::MakePost() {
  MQuery.Post();
}

// The Enabled box takes effect when it is clicked, not when the row is left: a slot being edited whose box
// no longer matches whether its device exists is posted at once.
void TStationListFrame::PostEnabledAtOnce() {
  // Skipped during FillSlots, outside an edit, and with no device list.
  if (FInternalEdit || !MQuery.Editing() || FNodes == nullptr) return;
  const bool exists = FNodes->GetNodeByAddr(MQuery.AsString("Address")) != nullptr;
  // E.g. ticking Enabled on empty slot 05 posts at once and creates the device; other cell edits
  // wait for the row post.
  if (MQuery.AsBoolean("Enabled") != exists) MakePost();
}

void TStationListFrame::MQueryAfterPost() {
  // Internal writes and a frame without a device list never change the project.
  if (FInternalEdit || FNodes == nullptr) return;
  TBaseDeviceNode* node = FNodes->GetNodeByAddr(MQuery.AsString("Address"));
  const bool enabled = MQuery.AsBoolean("Enabled");
  if (enabled && node != nullptr) {
    CopyRecordTo(*node);
    emit OnNodeChange(node, dnnetUpdate);
  } else if (enabled) {
    CreateNode();
  } else if (node != nullptr) {
    DeleteNode(*node);
  }
}

void TStationListFrame::CopyRecordTo(TBaseDeviceNode& node) const {
  node.Name = MQuery.AsString("Name");
  node.Brief = MQuery.AsString("Brief");
  node.Input = MQuery.AsString("Input");
  node.ViewID = MQuery.AsString("ViewID");
  auto* monitor = dynamic_cast<TIMNode*>(&node);
  if (monitor == nullptr) return;
  monitor->VirtualAddr = MQuery.AsString("VirtualAddr");
  monitor->Uni_Name = MQuery.AsString("Uni_Name");
  monitor->Btn_Num = MQuery.AsInteger("Btn_Num");
}

void TStationListFrame::CreateNode() {
  // The new node gets a fresh object ID and the slot's address.
  std::unique_ptr<TBaseDeviceNode> created = NewDeviceNode(FKind.NodeType);
  created->ID = NewObjectID();
  created->Addr = MQuery.AsString("Address");
  CopyRecordTo(*created);
  TBaseDeviceNode& node = FNodes->SortAdd(std::move(created));
  // The row's ID is rewritten to the new object ID, so online results and ID lookups find the
  // device.
  MQuery.SetRecordValue(MQuery.RecNo(), MQuery.FieldIndex("ID"), node.ID);
  emit OnNodeChange(&node, dnnetAdd);
}

void TStationListFrame::DeleteNode(TBaseDeviceNode& node) {
  const std::string addr = node.Addr;
  // The signal goes out before removal so receivers still see the node; afterwards it must not be
  // touched, so the address is copied above.
  emit OnNodeChange(&node, dnnetDelete);
  FNodes->DeleteByAddr(addr);
  const std::optional<int32_t> slot = ParseDecimal(addr);
  // The row's ID returns to the slot number, e.g. "07" becomes "7"; an address that does not parse
  // stays as it is.
  MQuery.SetRecordValue(MQuery.RecNo(), MQuery.FieldIndex("ID"), slot ? std::to_string(*slot) : addr);
}

// ---- online check ----

std::vector<device::TOnlineTarget> TStationListFrame::CheckItems() {
  // Posting first makes a pending edit, such as an Enabled tick, part of the set checked.
  MakePost();
  std::vector<device::TOnlineTarget> items;
  const std::string IP = FIPNode != nullptr ? FIPNode->IP : std::string();
  auto text = [&](int recNo, const char* field) {
    return ValueAsString(MQuery.RecordValue(recNo, MQuery.FieldIndex(field)));
  };
  for (int recNo = 0; recNo < MQuery.RecordCount(); ++recNo) {
    if (!ValueAsBoolean(MQuery.RecordValue(recNo, MQuery.FieldIndex("Enabled")))) continue;
    const std::optional<int32_t> addr = ParseDecimal(text(recNo, "Address"));
    // Each enabled row becomes a target at the node's IP and its address plus the kind's offset;
    // an address that does not parse gives -1.
    items.push_back({text(recNo, "ID"), IP, addr ? *addr + FKind.AddrOffset : -1});
  }
  return items;
}

// The outcome goes to the row of its device wherever that row is now; the state is the list's own write,
// so a row the user is editing keeps the typing.
void TStationListFrame::ShowState(const std::string& ID, TDeviceState state) {
  const int idField = MQuery.FieldIndex("ID");
  for (int recNo = 0; recNo < MQuery.RecordCount(); ++recNo) {
    if (ValueAsString(MQuery.RecordValue(recNo, idField)) != ID) continue;
    MQuery.SetRecordValue(recNo, MQuery.FieldIndex("State"), int32_t{state});
    // The node's state changes only when the list holds a device with that ID; an empty slot
    // updates only its row.
    if (TBaseDeviceNode* node = FNodes != nullptr ? FNodes->GetNodeByID(ID) : nullptr) node->State = state;
    return;
  }
}

// ---- the three lists ----

TCSConfigFrame::TCSConfigFrame(QWidget* parent)
    : TStationListFrame({kNodeTypeCS, {"CS", "DS"}, kStationAddrOffset, "DM_LABEL_CSConfig"}, parent) {
  // The kind sets node type, view classes, address offset and caption key; a CS list offers views
  // of both CS and DS classes.
  setObjectName("CSConfigFrame");
  ApplyLanguage();
}

TDSConfigFrame::TDSConfigFrame(QWidget* parent)
    : TStationListFrame({kNodeTypeDS, {"DS"}, kStationAddrOffset, "DM_LABEL_DSConfig"}, parent) {
  setObjectName("DSConfigFrame");
  ApplyLanguage();
}

TIMConfigFrame::TIMConfigFrame(QWidget* parent)
    : TStationListFrame({kNodeTypeIM, {"IM"}, 0, "DM_LABEL_IMConfig"}, parent) {
  // Monitors use no address offset, so the slot number is the device address.
  setObjectName("IMConfigFrame");
  ApplyLanguage();
}

}  // namespace kvz::ui
