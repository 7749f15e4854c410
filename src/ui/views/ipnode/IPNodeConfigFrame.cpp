/*
 * The project page's IP node grid, listing every node with all its settings, plus buttons that act
 * on the rows whose Selected tick is set. Each click handler calls QueryLeave before it reads
 * rows. Update IP builds one target per ticked row from that row's fields, hands them to a
 * TIPNodeUpdateIP, and writes each report's state, MAC and serial back into its row, showing busy
 * until Finished. Batch IP takes an assignment from the batch window and writes the new IP, mask
 * and gateway into both the row and the project's node, then reports the node.
 */
#include "views/ipnode/IPNodeConfigFrame.h"

#include <QPushButton>

#include "app/AppMessageUnit.h"
#include "app/UiText.h"
#include "discovery/IPNodeSearch.h"
#include "views/ipnode/IPNodeBatch.h"

namespace kvz::ui {

TIPNodeConfigFrame::TIPNodeConfigFrame(QWidget* parent)
    : TIPNodeGridFrame(TIPNodeGridVariant::Project, parent) {
  setObjectName("IPNodeConfigFrame");
  // The buttons must exist before the connects below and before ApplyLanguage, which sets their
  // texts.
  Btn_Discovery = NewButton("Btn_Discovery");
  Btn_UpdateIP = NewButton("Btn_UpdateIP");
  Btn_BatchIPAssign = NewButton("Btn_BatchIPAssign");
  Btn_SelAll = NewButton("Btn_SelAll");
  Btn_UnSelAll = NewButton("Btn_UnSelAll");
  connect(Btn_Discovery, &QPushButton::clicked, this, Guarded([this](bool) { Btn_DiscoveryClick(); }));
  connect(Btn_UpdateIP, &QPushButton::clicked, this, Guarded([this](bool) { Btn_UpdateIPClick(); }));
  connect(Btn_BatchIPAssign, &QPushButton::clicked, this,
          Guarded([this](bool) { Btn_BatchIPAssignClick(); }));
  connect(Btn_SelAll, &QPushButton::clicked, this, Guarded([this](bool) { SetAllTicks(true); }));
  connect(Btn_UnSelAll, &QPushButton::clicked, this, Guarded([this](bool) { SetAllTicks(false); }));
  // Applies the Update IP rule in SetButtonsEnabled as soon as the frame is built.
  SetButtonsEnabled(true);
  ApplyLanguage();
}

TIPNodeConfigFrame::~TIPNodeConfigFrame() = default;

void TIPNodeConfigFrame::ApplyLanguage() {
  TIPNodeGridFrame::ApplyLanguage();
  Btn_Discovery->setText(Tx("DM_Btn_Discovery"));
  Btn_UpdateIP->setText(Tx("DM_Btn_UpdateIP"));
  Btn_BatchIPAssign->setText(Tx("DM_Btn_BatchIPConfiguration"));
  Btn_SelAll->setText(Tx("DM_Btn_SelAll"));
  Btn_UnSelAll->setText(Tx("DM_Btn_UnSelAll"));
}

std::vector<TGridColumn> TIPNodeConfigFrame::Columns() const {
  TGridColumn selected{"Selected", Tx("DM_LABEL_Select"), TColumnEditor::ceCheck};
  selected.DirectWrite = true;
  return {selected,
          {"NodeID", Tx("DM_LABEL_NodeID")},
          {"IP", Tx("DM_LABEL_IP")},
          {"NodeName", Tx("DM_LABEL_Name")},
          {"Uni_Name", Tx("DM_LABEL_DSUniName")},
          {"NodeType", Tx("DM_LABEL_NodeType"), TColumnEditor::ceChoice, NodeTypeChoices()},
          {"ViewID", Tx("DM_LABEL_DevType"), TColumnEditor::ceChoice, ViewChoices()},
          {"Building", Tx("DM_LABEL_Building"), TColumnEditor::ceChoice, BuildingChoices()},
          {"Input", Tx("DM_LABEL_Input")},
          {"State", Tx("DM_LABEL_State"), TColumnEditor::ceState, StateChoices()},
          {"MacAddr", Tx("DM_LABEL_MacAddr")},
          {"ExtendMode", Tx("DM_LABEL_ExtendMode"), TColumnEditor::ceChoice, ExtendModeChoices()},
          {"Mask", Tx("DM_LABEL_NetMask")},
          {"Gateway", Tx("DM_LABEL_Gateway")},
          {"MFGSN", Tx("DM_LABEL_MfgSN")},
          {"sip_server", Tx("DM_Label_SipServer")},
          {"sip_port", Tx("DM_Label_SipPort")},
          {"sip_username", Tx("DM_Label_SipUserName")},
          {"sip_pass", Tx("DM_Label_SipPassword")},
          {"Brief", Tx("DM_LABEL_Brief")}};
}

std::vector<TGridChoice> TIPNodeConfigFrame::BuildingChoices() const {
  // The leading empty choice lets a node have no building. Without a project, it is the only
  // choice.
  std::vector<TGridChoice> choices{{std::string(), QString()}};
  if (FProject == nullptr) return choices;
  for (const TBuilding& building : FProject->Buildings)
    choices.emplace_back(building.ID, QString::fromStdString(building.Name));
  return choices;
}

void TIPNodeConfigFrame::OnBuildingChange() {
  // Only the Building column's choices are rebuilt; the rows are left as they are.
  MGrid->Model().SetChoices("Building", BuildingChoices());
}

std::vector<int> TIPNodeConfigFrame::TickedRecords() const {
  std::vector<int> records;
  // The column index is looked up once and then used for every record.
  const int selected = MQuery.FieldIndex("Selected");
  for (int recNo = 0; recNo < MQuery.RecordCount(); ++recNo)
    if (ValueAsBoolean(MQuery.RecordValue(recNo, selected))) records.push_back(recNo);
  return records;
}

void TIPNodeConfigFrame::SetAllTicks(bool ticked) {
  // Writes the tick into every record, whether or not it is already set.
  for (int recNo = 0; recNo < MQuery.RecordCount(); ++recNo) WriteRow(recNo, "Selected", ticked);
}

std::vector<device::TOnlineTarget> TIPNodeConfigFrame::CheckTargets() const {
  std::vector<device::TOnlineTarget> targets;
  const int ID = MQuery.FieldIndex("ID");
  const int IP = MQuery.FieldIndex("IP");
  for (int recNo : TickedRecords())
    targets.push_back(
        {ValueAsString(MQuery.RecordValue(recNo, ID)), ValueAsString(MQuery.RecordValue(recNo, IP)), 0});
  return targets;
}

// The state lives in the row only: a check is no edit of the project.
void TIPNodeConfigFrame::WriteCheckResult(int recNo, TIPNodeRowState state) {
  SetRowState(recNo, state);
}

void TIPNodeConfigFrame::SetButtonsEnabled(bool enabled) {
  TIPNodeGridFrame::SetButtonsEnabled(enabled);
  // All five buttons of this frame follow the base class buttons.
  for (QPushButton* button : {Btn_Discovery, Btn_UpdateIP, Btn_BatchIPAssign, Btn_SelAll, Btn_UnSelAll})
    button->setEnabled(enabled);
  // Without the search thread (its port could not be bound) there is no Update IP.
  if (enabled) Btn_UpdateIP->setEnabled(discovery::NodeSearchThread() != nullptr);
}

void TIPNodeConfigFrame::Btn_DiscoveryClick() {
  QueryLeave();
  // Does nothing when no project is set or no discovery window opener is registered.
  if (FProject == nullptr || !DiscoveryWindowOpener()) return;
  DiscoveryWindowOpener()(*FProject);
  // The window may have added nodes or changed their settings.
  FillGrid();
}

void TIPNodeConfigFrame::Btn_UpdateIPClick() {
  QueryLeave();
  discovery::TIPNodeSearchThread* search = discovery::NodeSearchThread();
  if (search == nullptr || FProject == nullptr) return;
  std::vector<TIPNodeUpdateIP::TTarget> targets;
  for (int recNo : TickedRecords()) {
    // Reads the named field of the current record as text.
    auto text = [&](std::string_view field) {
      return ValueAsString(MQuery.RecordValue(recNo, MQuery.FieldIndex(field)));
    };
    discovery::TNetIPNode settings;
    settings.FIP = text("IP");
    settings.FMask = text("Mask");
    settings.FGateway = text("Gateway");
    settings.Fmac = text("MacAddr");
    settings.Fserialno = text("MFGSN");
    // The NodeID is narrowed to 16 bits; for example, 70000 becomes 4464.
    settings.FNodeID =
        static_cast<uint16_t>(ValueAsInteger(MQuery.RecordValue(recNo, MQuery.FieldIndex("NodeID"))));
    targets.push_back({text("ID"), settings});
  }
  // The new updater replaces any earlier one. Finished is connected before Start so that busy is
  // always switched off.
  FUpdateIP =
      std::make_unique<TIPNodeUpdateIP>(*search, [this](const auto& report) { WriteUpdateReport(report); });
  connect(FUpdateIP.get(), &TIPNodeUpdateIP::Finished, this, [this] { ShowBusy(false); });
  ShowBusy(true);
  FUpdateIP->Start(std::move(targets));
}

void TIPNodeConfigFrame::WriteUpdateReport(const TIPNodeUpdateIP::TRowReport& report) {
  // A report for a node that is no longer in the grid is dropped.
  const int recNo = RecordOfNode(MQuery, report.ID);
  if (recNo < 0) return;
  SetRowState(recNo, report.State);
  // MAC and serial are written only when the report carries them; otherwise the row keeps its
  // values.
  if (report.Mac) WriteRow(recNo, "MacAddr", *report.Mac);
  if (report.Serialno) WriteRow(recNo, "MFGSN", *report.Serialno);
}

void TIPNodeConfigFrame::Btn_BatchIPAssignClick() {
  QueryLeave();
  if (FProject == nullptr || !BatchIPWindowOpener()) return;
  // When the window yields no assignment, nothing is applied.
  if (std::optional<TBatchIPAssignment> assignment = BatchIPWindowOpener()(*FProject))
    ApplyBatch(*assignment);
}

// Refused as a whole when a new address is one another node keeps; otherwise every numbered node gets
// its address in its row and in the model, and is reported so the project is marked modified.
void TIPNodeConfigFrame::ApplyBatch(const TBatchIPAssignment& assignment) {
  // Only nodes that fit below host 255 get an address, so the others keep their settings.
  const std::vector<TBatchAddress> addresses = BatchAddresses(assignment);
  if (BatchCollision(*FProject, addresses)) ShowError(Tx("DM_TIP_IPExists"));
  // Every node in the batch shares the same mask and gateway text.
  const std::string mask = OctetsText(assignment.Mask);
  const std::string gateway = OctetsText(assignment.Gateway);
  for (const TBatchAddress& address : addresses) {
    TIPNode* node = FProject->IPNodes.GetNodeByID(address.ID);
    const int recNo = RecordOfNode(MQuery, address.ID);
    // IDs that are missing from the project or from the grid are skipped.
    if (node == nullptr || recNo < 0) continue;
    // The row and the node are both written so that the grid and the project agree.
    WriteRow(recNo, "IP", address.IP);
    WriteRow(recNo, "Mask", mask);
    WriteRow(recNo, "Gateway", gateway);
    node->IP = address.IP;
    node->Netmask = mask;
    node->gateway = gateway;
    // The report is made only when an OnUpdateIPNode handler is set.
    if (FReports.OnUpdateIPNode) FReports.OnUpdateIPNode(*node);
  }
}

}  // namespace kvz::ui
