/*
 * Lets the user tick IP nodes of a project and pick a firmware package for them. SetProject fills
 * the record set with one unticked row per node. The Select column is the only field left
 * unlocked, and SelectAll writes it straight into every record. Browse checks the chosen package
 * and stores its path, device type and version, which the upgrade window reads together with
 * SelectedIDs once Execute returns Accepted.
 */
#include "forms/upgrade/UpgradeSelForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/AppMessageUnit.h"
#include "app/FileDialogUnit.h"
#include "app/UiText.h"
#include "app/WidgetParts.h"
#include "transfer/FirmDownloader.h"
#include "views/ipnode/IPNodeGridFrame.h"

namespace kvz::ui {

namespace {

std::vector<TMyField> SelectionFields() {
  using enum TFieldKind;
  // Only Select is not locked, so ticking a row is the one edit the grid allows.
  return {TMyField("Select", fkBoolean),
          TMyField("NodeID", fkInteger).Locked(),
          TMyField("IP", fkString, 15).Locked(),
          TMyField("Name", fkWideString, 100).Locked(),
          TMyField("NodeType", fkInteger).Locked(),
          TMyField("DevType", fkString, 32).Locked(),
          TMyField("ID", fkString, 32).Locked()};
}

void AppendNode(TMyADODataSet& dataSet, const TIPNode& node) {
  dataSet.Append();
  dataSet.SetValue("Select", false);
  dataSet.SetValue("NodeID", int32_t{node.NodeID});
  dataSet.SetValue("IP", TextValue(node.IP));
  dataSet.SetValue("Name", TextValue(node.Name));
  dataSet.SetValue("NodeType", int32_t{node.IPNodeType()});
  // DevType holds the node's ViewID, which is shown through the view choices that SetColumns
  // builds.
  dataSet.SetValue("DevType", TextValue(node.ViewID));
  dataSet.SetValue("ID", TextValue(node.ID));
  dataSet.Post();
}

}  // namespace

TUpgradeSelForm::TUpgradeSelForm(QWidget* parent) : TBaseForm(parent) {
  setObjectName("UpgradeSelForm");
  MQuery.CreateDataSet(SelectionFields());
  MGrid = new TDBGrid(MQuery);
  MGrid->setObjectName("MGrid");
  auto* buttons = new QHBoxLayout;
  Btn_SelAll = NewButton("Btn_SelAll", buttons);
  Btn_UnSelAll = NewButton("Btn_UnSelAll", buttons);
  buttons->addStretch();
  Btn_OK = NewButton("Btn_OK", buttons);
  // OK is the default button, so Enter in the window triggers it.
  Btn_OK->setDefault(true);
  auto* firmware = new QHBoxLayout;
  Label_Firmware = new QLabel;
  Label_Firmware->setObjectName("Label_Firmware");
  Edit_Firmware = new QLineEdit;
  Edit_Firmware->setObjectName("Edit_Firmware");
  Edit_Firmware->setReadOnly(true);
  Label_Firmware->setBuddy(Edit_Firmware);
  Btn_Browse = NewButton("Btn_Browse");
  Btn_Browse->setText("...");
  firmware->addWidget(Label_Firmware);
  firmware->addWidget(Edit_Firmware, 1);
  firmware->addWidget(Btn_Browse);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(MGrid);
  layout->addLayout(buttons);
  layout->addLayout(firmware);
  connect(Btn_SelAll, &QPushButton::clicked, this, [this] { SelectAll(true); });
  connect(Btn_UnSelAll, &QPushButton::clicked, this, [this] { SelectAll(false); });
  connect(Btn_Browse, &QPushButton::clicked, this, Guarded([this](bool) { Btn_BrowseClick(); }));
  connect(Btn_OK, &QPushButton::clicked, this, Guarded([this](bool) { Btn_OKClick(); }));
  resize(820, 480);
  ApplyLanguage();
}

TUpgradeSelForm::~TUpgradeSelForm() {
  // The grid's model watches the record set: it goes first.
  delete MGrid;
}

void TUpgradeSelForm::SetColumns() {
  TGridColumn select{"Select", Tx("DM_LABEL_Select"), TColumnEditor::ceCheck};
  select.DirectWrite = true;
  // The list starts with an empty entry, so a node whose ViewID is empty still matches a choice.
  std::vector<TGridChoice> views{{std::string(), QString()}};
  for (TGridChoice& view : TIPNodeGridFrame::ViewChoices()) views.push_back(std::move(view));
  MGrid->SetColumns(
      {select,
       {"NodeID", Tx("DM_LABEL_NodeID")},
       {"IP", Tx("DM_LABEL_IP")},
       {"Name", Tx("DM_LABEL_Name")},
       {"NodeType", Tx("DM_LABEL_NodeType"), TColumnEditor::ceChoice, TIPNodeGridFrame::NodeTypeChoices()},
       {"DevType", Tx("DM_LABEL_DevType"), TColumnEditor::ceChoice, views}});
}

void TUpgradeSelForm::ApplyLanguage() {
  setWindowTitle(Tx("DM_LABEL_SelUpgradeNode"));
  // SetColumns runs on each language change and rebuilds the choice lists with the current texts.
  SetColumns();
  MGrid->setAccessibleName(Tx("DM_LABEL_SelUpgradeNode"));
  Btn_SelAll->setText(Tx("DM_Btn_SelAll"));
  Btn_UnSelAll->setText(Tx("DM_Btn_UnSelAll"));
  Btn_OK->setText(Tx("APP_Btn_OK"));
  Label_Firmware->setText(Tx("DM_LABEL_Firmware"));
  Btn_Browse->setAccessibleName(Tx("DM_LABEL_Firmware"));
}

void TUpgradeSelForm::SetProject(const TProject* project) {
  FProject = project;
  {
    // Rows are rebuilt under one update guard, and a null project leaves the set empty.
    TDataSetUpdate update(MQuery);
    MQuery.EmptyDataSet();
    if (FProject != nullptr)
      for (const TIPNode& node : FProject->IPNodes) AppendNode(MQuery, node);
  }
  MQuery.First();
}

void TUpgradeSelForm::SelectAll(bool selected) {
  // The field index is looked up once, and values are then written by record number, so the
  // current record does not move.
  const int field = MQuery.FieldIndex("Select");
  for (int recNo = 0; recNo < MQuery.RecordCount(); ++recNo) MQuery.SetRecordValue(recNo, field, selected);
}

std::vector<std::string> TUpgradeSelForm::SelectedIDs() const {
  std::vector<std::string> IDs;
  const int select = MQuery.FieldIndex("Select");
  const int ID = MQuery.FieldIndex("ID");
  // IDs come out in record order, and an empty list means nothing is ticked.
  for (int recNo = 0; recNo < MQuery.RecordCount(); ++recNo)
    if (ValueAsBoolean(MQuery.RecordValue(recNo, select)))
      IDs.push_back(ValueAsString(MQuery.RecordValue(recNo, ID)));
  return IDs;
}

QString TUpgradeSelForm::FirmwareFile() const {
  return Edit_Firmware->text();
}

void TUpgradeSelForm::Btn_BrowseClick() {
  const QString file =
      AskFileName({TFileDialogKind::Open, QString(), QString(), "Firmware|*.zip|All File|*.*", {}});
  // A cancelled dialog keeps the earlier path and check results.
  if (file.isEmpty()) return;
  const transfer::TFirmwareCheck check = transfer::CheckFirmwarePackage(file.toStdString());
  if (!check.Valid) ShowError(Tx("DM_ERR_BadFirmware"));
  // The path, device type and version are stored even when the check fails. The upgrade window
  // checks the bytes again when it loads them.
  Edit_Firmware->setText(file);
  FDevType = check.DevType;
  FFirmversion = check.Version;
}

void TUpgradeSelForm::Btn_OKClick() {
  // The path is tested on the edit's text, which only Browse can set because the edit is
  // read-only.
  if (Edit_Firmware->text().isEmpty()) ShowError(Tx("DM_ERR_QuerySelFirmware"));
  if (SelectedIDs().empty()) ShowError(Tx("DM_ERR_SelUpgradeNode"));
  accept();
}

}  // namespace kvz::ui
