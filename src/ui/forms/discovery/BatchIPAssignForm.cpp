/*
 * A dialog that lists the project's IP nodes in a grid, lets the user tick rows by hand or by node
 * type, and takes a start address, a mask and a gateway for the ticked nodes. Each change
 * recomputes, through BatchAddresses, the address every ticked row would get and marks the ones a
 * kept node already holds. OK checks the batch and closes, and Assignment() then gives the caller
 * the chosen IDs and address parts. FShowingAddresses makes bulk edits, and the recomputation's
 * own writes, run it only once.
 */
#include "forms/discovery/BatchIPAssignForm.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <map>

#include "app/AppMessageUnit.h"
#include "app/UiText.h"
#include "app/WidgetParts.h"
#include "grid/DBGrid.h"

namespace kvz::ui {

namespace {

// Values of NewIPState: Free shows nothing in the state column, while Taken shows the warning icon
// and tip that SetColumns sets up.
constexpr int32_t kNewIPFree = 0;
constexpr int32_t kNewIPTaken = 1;

std::vector<TMyField> NodeFields() {
  // Only Selected is left unlocked, so the tick is the one cell the user can edit; fields without
  // a column, such as ID, are carried along so that each row can be matched to its node by ID.
  return {TMyField("Selected", TFieldKind::fkBoolean),
          TMyField("NodeID", TFieldKind::fkInteger, 4).Locked(),
          TMyField("NodeName", TFieldKind::fkWideString, 100).Locked(),
          TMyField("NodeType", TFieldKind::fkInteger).Locked(),
          TMyField("IP", TFieldKind::fkString, 15).Locked(),
          TMyField("Mask", TFieldKind::fkString, 15).Locked(),
          TMyField("Gateway", TFieldKind::fkString, 15).Locked(),
          TMyField("Building", TFieldKind::fkString, 32).Locked(),
          TMyField("ID", TFieldKind::fkString, 32).Locked(),
          TMyField("Input", TFieldKind::fkString, 10).Locked(),
          TMyField("State", TFieldKind::fkInteger).Locked(),
          TMyField("MacAddr", TFieldKind::fkString, 12).Locked(),
          TMyField("Brief", TFieldKind::fkWideString, 100).Locked(),
          TMyField("ViewID", TFieldKind::fkString, 32).Locked(),
          TMyField("ExtendMode", TFieldKind::fkPlainInteger).Locked(),
          TMyField("MFGSN", TFieldKind::fkString, 12).Locked(),
          TMyField("NewIP", TFieldKind::fkString, 15).Locked(),
          TMyField("NewIPState", TFieldKind::fkInteger).Locked()};
}

// The node types in the order of the type choice, with their names.
std::vector<TGridChoice> NodeTypeChoices() {
  // The first entry, none, names untyped nodes in the grid; ApplyLanguage leaves it out of the
  // selection list.
  return {{int32_t{ipntNone}, Tx("DM_LABEL_None")}, {int32_t{ipntGL}, Tx("DM_LABEL_GardUnit")},
          {int32_t{ipntCS}, Tx("DM_LABEL_CS")},     {int32_t{ipntDSandIM}, Tx("DM_LABEL_DSIM")},
          {int32_t{ipntDS}, Tx("DM_LABEL_DS")},     {int32_t{IpntIM}, Tx("DM_LABEL_IM")}};
}

std::string DottedText(const std::initializer_list<const QSpinBox*> octets) {
  std::string text;
  for (const QSpinBox* octet : octets) text += (text.empty() ? "" : ".") + std::to_string(octet->value());
  return text;
}

// A screen reader names each number field of an address; only the first has a label.
void NameOctets(const QString& label, std::initializer_list<QSpinBox*> octets) {
  int number = 1;
  // Each field gets the label, a space and a number from 1 to 4, in field order.
  for (QSpinBox* octet : octets) octet->setAccessibleName(label + " " + QString::number(number++));
}

}  // namespace

TBatchIPAssignForm::TBatchIPAssignForm(QWidget* parent) : TBaseForm(parent) {
  setObjectName("BatchIPAssignForm");
  MQuery.CreateDataSet(NodeFields());
  MGrid = new TDBGrid(MQuery);
  MGrid->setObjectName("MGrid");
  MGrid->setMinimumSize(900, 360);

  Label_SelByType = new QLabel;
  Cmb_SelByType = new QComboBox;
  Cmb_SelByType->setObjectName("Cmb_SelByType");
  Label_SelByType->setBuddy(Cmb_SelByType);
  Btn_Select = NewButton("Btn_Select");
  Btn_UnSelect = NewButton("Btn_UnSelect");
  auto* byType = new QHBoxLayout;
  byType->addWidget(Label_SelByType);
  byType->addWidget(Cmb_SelByType);
  byType->addWidget(Btn_Select);
  byType->addWidget(Btn_UnSelect);
  byType->addStretch();

  Edit_IP1 = NewSpin("Edit_IP1", 0, kBatchLastHost, 192);
  Edit_IP2 = NewSpin("Edit_IP2", 0, kBatchLastHost, 168);
  Edit_IP3 = NewSpin("Edit_IP3", 0, kBatchLastHost, 243);
  Edit_IP4 = NewSpin("Edit_IP4", 0, kBatchLastHost, 1);
  Edit_Mask1 = NewSpin("Edit_Mask1", 0, 255, 255);
  Edit_Mask2 = NewSpin("Edit_Mask2", 0, 255, 255);
  Edit_Mask3 = NewSpin("Edit_Mask3", 0, 255, 255);
  Edit_Mask4 = NewSpin("Edit_Mask4", 0, 255, 0);
  Edit_Gateway1 = NewSpin("Edit_Gateway1", 0, 255, 192);
  Edit_Gateway2 = NewSpin("Edit_Gateway2", 0, 255, 168);
  Edit_Gateway3 = NewSpin("Edit_Gateway3", 0, 255, 243);
  Edit_Gateway4 = NewSpin("Edit_Gateway4", 0, 255, 200);
  Label_Start = new QLabel;
  Label_IP = new QLabel;
  Label_Mask = new QLabel;
  Label_Gateway = new QLabel;
  auto* address = new QGridLayout;
  const std::pair<QLabel*, std::array<QSpinBox*, 4>> rows[] = {
      {Label_IP, {Edit_IP1, Edit_IP2, Edit_IP3, Edit_IP4}},
      {Label_Mask, {Edit_Mask1, Edit_Mask2, Edit_Mask3, Edit_Mask4}},
      {Label_Gateway, {Edit_Gateway1, Edit_Gateway2, Edit_Gateway3, Edit_Gateway4}}};
  // Each row puts its label in column 0 and its four octets in columns 1 to 4; the label's buddy
  // is the first octet, so the label's shortcut moves focus there.
  for (int row = 0; row < 3; ++row) {
    address->addWidget(rows[row].first, row, 0);
    rows[row].first->setBuddy(rows[row].second[0]);
    int column = 1;
    for (QSpinBox* octet : rows[row].second) address->addWidget(octet, row, column++);
  }
  // A stretch in the empty column 5 keeps the octet fields packed at the left.
  address->setColumnStretch(5, 1);

  QHBoxLayout* buttons = NewOKCancelRow(Btn_OK, Btn_Cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(byType);
  layout->addWidget(MGrid);
  layout->addWidget(Label_Start);
  layout->addLayout(address);
  layout->addLayout(buttons);

  connect(Btn_Select, &QPushButton::clicked, this, Guarded([this](bool) { Btn_SelectClick(true); }));
  connect(Btn_UnSelect, &QPushButton::clicked, this, Guarded([this](bool) { Btn_SelectClick(false); }));
  connect(Btn_OK, &QPushButton::clicked, this, Guarded([this](bool) { Btn_OKClick(); }));
  connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  // A tick or another starting address changes the addresses the rows will get.
  connect(&MGrid->Model(), &QAbstractItemModel::dataChanged, this, [this] { ShowNewAddresses(); });
  for (QSpinBox* octet : {Edit_IP1, Edit_IP2, Edit_IP3, Edit_IP4})
    connect(octet, &QSpinBox::valueChanged, this, [this] { ShowNewAddresses(); });
  // Fills in every text, the columns and the type choices, which the code above leaves empty.
  ApplyLanguage();
}

TBatchIPAssignForm::~TBatchIPAssignForm() {
  // The grid follows MQuery, which is gone before the base class deletes the child widgets.
  delete MGrid;
}

void TBatchIPAssignForm::SetColumns() {
  // The leading empty entry shows a node without a building as a blank cell, and it is the only
  // entry when there is no project.
  std::vector<TGridChoice> buildings{{std::string(), QString()}};
  if (FProject != nullptr) {
    for (const TBuilding& building : FProject->Buildings)
      buildings.emplace_back(building.ID, QString::fromStdString(building.Name));
  }
  TGridColumn selected{"Selected", Tx("DM_LABEL_Select"), TColumnEditor::ceCheck};
  selected.DirectWrite = true;
  const QIcon taken = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
  // NewIP and NewIPState show what ShowNewAddresses computes; the other stored fields that have no
  // column here stay hidden.
  MGrid->SetColumns({selected,
                     {"NodeID", Tx("DM_LABEL_NodeID")},
                     {"NodeName", Tx("DM_LABEL_Name")},
                     {"NodeType", Tx("DM_LABEL_NodeType"), TColumnEditor::ceChoice, NodeTypeChoices()},
                     {"IP", Tx("DM_LABEL_IP")},
                     {"Mask", Tx("DM_LABEL_NetMask")},
                     {"Gateway", Tx("DM_LABEL_Gateway")},
                     {"Building", Tx("DM_LABEL_Building"), TColumnEditor::ceChoice, buildings},
                     {"NewIP", Tx("DM_LABEL_NewIP")},
                     {"NewIPState",
                      Tx("DM_LABEL_State"),
                      TColumnEditor::ceState,
                      {{kNewIPFree, QString()}, {kNewIPTaken, Tx("DM_TIP_IPExists"), taken}}}});
  MGrid->setAccessibleName(Tx("DM_LABEL_BatchIPConfiguration"));
}

void TBatchIPAssignForm::ApplyLanguage() {
  setWindowTitle(Tx("DM_LABEL_BatchIPConfiguration"));
  SetColumns();
  // The box is still empty on the first call, so its index of -1 becomes 0; clearing drops the
  // choice, which is put back once the entries are rebuilt in the new language.
  const int chosen = std::max(0, Cmb_SelByType->currentIndex());
  Cmb_SelByType->clear();
  for (const TGridChoice& choice : NodeTypeChoices()) {
    // Selecting rows of type none is not offered.
    if (ValueAsInteger(choice.Value) != ipntNone)
      Cmb_SelByType->addItem(choice.Text, ValueAsInteger(choice.Value));
  }
  Cmb_SelByType->setCurrentIndex(chosen);
  Label_SelByType->setText(Tx("DM_LABEL_SelByType"));
  Btn_Select->setText(Tx("DM_Btn_Select"));
  Btn_UnSelect->setText(Tx("DM_Btn_UnSelect"));
  Label_Start->setText(Tx("DM_LABEL_BatchIPAssign_Start"));
  Label_IP->setText(Tx("DM_LABEL_IP"));
  Label_Mask->setText(Tx("DM_LABEL_NetMask"));
  Label_Gateway->setText(Tx("DM_LABEL_Gateway"));
  // Named again on every language change, so that the octet names follow the labels' text.
  NameOctets(Label_IP->text(), {Edit_IP1, Edit_IP2, Edit_IP3, Edit_IP4});
  NameOctets(Label_Mask->text(), {Edit_Mask1, Edit_Mask2, Edit_Mask3, Edit_Mask4});
  NameOctets(Label_Gateway->text(), {Edit_Gateway1, Edit_Gateway2, Edit_Gateway3, Edit_Gateway4});
  Btn_OK->setText(Tx("APP_Btn_OK"));
  Btn_Cancel->setText(Tx("APP_Btn_Cancel"));
}

void TBatchIPAssignForm::SetProject(TProject* project) {
  FProject = project;
  SetColumns();
  // Raised while the dataset is emptied and refilled, so the grid changes of each appended row do
  // not recompute addresses; one call at the end does it for all rows.
  FShowingAddresses = true;
  MQuery.EmptyDataSet();
  if (FProject != nullptr) {
    for (const TIPNode& node : FProject->IPNodes) AppendNodeRow(node);
  }
  // First is called only on a dataset that has rows.
  if (!MQuery.IsEmpty()) MQuery.First();
  FShowingAddresses = false;
  ShowNewAddresses();
}

void TBatchIPAssignForm::AppendNodeRow(const TIPNode& node) {
  MQuery.Append();
  // Every row starts unticked, so a newly set project proposes no addresses.
  MQuery.SetValue("Selected", false);
  MQuery.SetValue("NodeID", int32_t{node.NodeID});
  MQuery.SetValue("NodeName", node.Name);
  MQuery.SetValue("NodeType", int32_t{node.IPNodeType()});
  MQuery.SetValue("IP", node.IP);
  MQuery.SetValue("Mask", node.Netmask);
  MQuery.SetValue("Gateway", node.gateway);
  MQuery.SetValue("Building", node.Building);
  MQuery.SetValue("ID", node.ID);
  MQuery.SetValue("Input", node.Input);
  MQuery.SetValue("State", int32_t{node.State});
  MQuery.SetValue("MacAddr", node.Mac);
  MQuery.SetValue("Brief", node.Brief);
  MQuery.SetValue("ViewID", node.ViewID);
  MQuery.SetValue("ExtendMode", int32_t{node.ExtendMode});
  MQuery.SetValue("MFGSN", node.Serialno);
  MQuery.Post();
}

bool TBatchIPAssignForm::IsSelected(int recNo) const {
  return ValueAsBoolean(MQuery.RecordValue(recNo, MQuery.FieldIndex("Selected")));
}

int TBatchIPAssignForm::SelectedCount() const {
  int count = 0;
  for (int recNo = 0; recNo < MQuery.RecordCount(); ++recNo) count += IsSelected(recNo) ? 1 : 0;
  return count;
}

std::vector<std::string> TBatchIPAssignForm::SelectedNodeIDs() const {
  std::vector<std::string> IDs;
  for (int recNo = 0; recNo < MQuery.RecordCount(); ++recNo) {
    // A node is named by its ID text, not its NodeID number.
    if (IsSelected(recNo)) IDs.push_back(ValueAsString(MQuery.RecordValue(recNo, MQuery.FieldIndex("ID"))));
  }
  return IDs;
}

std::string TBatchIPAssignForm::StartIP() const {
  return DottedText({Edit_IP1, Edit_IP2, Edit_IP3, Edit_IP4});
}

std::string TBatchIPAssignForm::Mask() const {
  return DottedText({Edit_Mask1, Edit_Mask2, Edit_Mask3, Edit_Mask4});
}

std::string TBatchIPAssignForm::Gateway() const {
  return DottedText({Edit_Gateway1, Edit_Gateway2, Edit_Gateway3, Edit_Gateway4});
}

std::string TBatchIPAssignForm::AssignedIP(int k) const {
  return DottedText({Edit_IP1, Edit_IP2, Edit_IP3}) + "." + std::to_string(Edit_IP4->value() + k);
}

TBatchIPAssignment TBatchIPAssignForm::Assignment() const {
  TBatchIPAssignment assignment;
  assignment.NodeIDs = SelectedNodeIDs();
  // Only the first three octets form the prefix; the fourth is the first host the batch counts
  // from.
  assignment.Prefix = {Edit_IP1->value(), Edit_IP2->value(), Edit_IP3->value()};
  assignment.FirstHost = Edit_IP4->value();
  assignment.Mask = {Edit_Mask1->value(), Edit_Mask2->value(), Edit_Mask3->value(), Edit_Mask4->value()};
  assignment.Gateway = {Edit_Gateway1->value(), Edit_Gateway2->value(), Edit_Gateway3->value(),
                        Edit_Gateway4->value()};
  return assignment;
}

// Only nodes that keep their address can collide: the other ticked rows are given new ones. A row beyond
// what the starting address leaves room for (its host plus the count may not pass 254) gets nothing: OK
// refuses such a batch.
void TBatchIPAssignForm::ShowNewAddresses() {
  // Returns at once while a bulk change runs or before a project is set; the guard is raised
  // during its own writes, so the grid changes they cause do not run it again.
  if (FShowingAddresses || FProject == nullptr) return;
  FShowingAddresses = true;
  std::vector<TBatchAddress> addresses = BatchAddresses(Assignment());
  // Keeps only as many addresses as there are hosts left after the start: if kBatchLastHost is 254
  // and the start host is 250, four rows get an address and a fifth ticked row gets none. A start
  // at or above the limit leaves none.
  addresses.resize(std::min<size_t>(addresses.size(), std::max(0, kBatchLastHost - Edit_IP4->value())));
  std::map<std::string, std::string> newIPs;
  // Keyed by node ID, so each row finds its proposal with one lookup.
  for (const TBatchAddress& address : addresses) newIPs[address.ID] = address.IP;
  for (int recNo = 0; recNo < MQuery.RecordCount(); ++recNo) {
    const auto found = newIPs.find(ValueAsString(MQuery.RecordValue(recNo, MQuery.FieldIndex("ID"))));
    // A row that is not ticked, or lies past the limit, gets an empty new address.
    const std::string newIP = found != newIPs.end() ? found->second : std::string();
    MQuery.SetRecordValue(recNo, MQuery.FieldIndex("NewIP"), newIP);
    // An empty address is never marked as taken.
    const bool taken = !newIP.empty() && KeptByOtherNode(*FProject, addresses, newIP);
    MQuery.SetRecordValue(recNo, MQuery.FieldIndex("NewIPState"), taken ? kNewIPTaken : kNewIPFree);
  }
  FShowingAddresses = false;
}

void TBatchIPAssignForm::Btn_SelectClick(bool selected) {
  // The item data holds the node type's number, not the shown name.
  const int type = Cmb_SelByType->currentData().toInt();
  // The ticks change as one batch, and the addresses are recomputed once afterwards.
  FShowingAddresses = true;
  for (int recNo = 0; recNo < MQuery.RecordCount(); ++recNo) {
    if (ValueAsInteger(MQuery.RecordValue(recNo, MQuery.FieldIndex("NodeType"))) == type)
      MQuery.SetRecordValue(recNo, MQuery.FieldIndex("Selected"), selected);
  }
  FShowingAddresses = false;
  ShowNewAddresses();
}

void TBatchIPAssignForm::Btn_OKClick() {
  // The checks run in order: nothing ticked, then too few hosts after the start (start host plus
  // count must not pass kBatchLastHost), then any proposed address that a kept node holds.
  const int count = SelectedCount();
  if (count == 0) ShowError(Tx("DM_TIP_SelectNode"));
  if (Edit_IP4->value() + count > kBatchLastHost) ShowError(Tx("DM_ERR_NoEnoughIP"));
  // The states are recomputed first, so the check below sees the current start address and ticks.
  ShowNewAddresses();
  for (int recNo = 0; recNo < MQuery.RecordCount(); ++recNo) {
    if (ValueAsInteger(MQuery.RecordValue(recNo, MQuery.FieldIndex("NewIPState"))) == kNewIPTaken)
      ShowError(Tx("DM_TIP_IPExists"));
  }
  accept();
}

}  // namespace kvz::ui
