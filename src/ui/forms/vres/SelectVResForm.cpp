/*
 * Lists the public video sources of every node except the asking one in a grid, and accepts the
 * dialog on OK or a double click. SetLimitNodeID must come before SetProject, which refills the
 * record set. GetSelID reads the current grid row back through the grid's record mapping, so a
 * sorted or filtered view still gives the right source.
 */
#include "forms/vres/SelectVResForm.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/UiText.h"

namespace kvz::ui {

namespace {

// These field names are the ones AppendSource writes, ApplyLanguage titles and GetSelID reads; a
// column naming a field missing here makes the grid's SetColumns throw.
std::vector<TMyField> SelectFields() {
  using enum TFieldKind;
  return {TMyField("NodeID", fkInteger),           TMyField("IP", fkString, 15),
          TMyField("NodeName", fkWideString, 100), TMyField("ResID", fkInteger),
          TMyField("ResName", fkWideString, 100),  TMyField("ResType", fkInteger),
          TMyField("IPNodeObjID", fkString, 32),   TMyField("VResObjID", fkString, 32)};
}

// Each call appends and posts one row, so rows follow the order in which SetProject visits nodes
// and resources. The braced int32_t{} conversions reject any narrowing of the integer values at
// compile time.
void AppendSource(TMyADODataSet& dataSet, const TIPNode& node, const TVideoResource& resource) {
  dataSet.Append();
  dataSet.SetValue("NodeID", int32_t{node.NodeID});
  dataSet.SetValue("IP", TextValue(node.IP));
  dataSet.SetValue("NodeName", TextValue(node.Name));
  dataSet.SetValue("ResID", int32_t{resource.ResID});
  dataSet.SetValue("ResName", TextValue(resource.Name));
  dataSet.SetValue("ResType", int32_t{resource.ResType});
  dataSet.SetValue("IPNodeObjID", TextValue(node.ID));
  dataSet.SetValue("VResObjID", TextValue(resource.ID));
  dataSet.Post();
}

}  // namespace

TSelectVResForm::TSelectVResForm(QWidget* parent) : TBaseForm(parent) {
  setObjectName("SelectVResForm");
  MQuery.CreateDataSet(SelectFields());
  MGrid = new TDBGrid(MQuery);
  MGrid->setObjectName("MGrid");
  Btn_OK = new QPushButton;
  Btn_OK->setObjectName("Btn_OK");
  Btn_OK->setDefault(true);
  connect(Btn_OK, &QPushButton::clicked, this, &QDialog::accept);
  connect(MGrid, &QAbstractItemView::doubleClicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Btn_OK);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(MGrid);
  layout->addLayout(buttons);
  resize(720, 400);
  ApplyLanguage();
}

TSelectVResForm::~TSelectVResForm() {
  // The grid's model watches the record set: it goes first.
  delete MGrid;
}

void TSelectVResForm::ApplyLanguage() {
  setWindowTitle(Tx("DM_LABEL_SelectVideoRes"));
  Btn_OK->setText(Tx("APP_Btn_OK"));
  MGrid->setAccessibleName(Tx("DM_LABEL_SelectVideoRes"));
  MGrid->SetColumns({{"NodeID", Tx("DM_LABEL_NodeID")},
                     {"IP", Tx("DM_LABEL_IP")},
                     {"NodeName", Tx("DM_LABEL_Name")},
                     {"ResID", Tx("DM_LABEL_ResID")},
                     {"ResName", Tx("DM_LABEL_ResName")},
                     {"ResType",
                      Tx("DM_LABEL_ResType"),
                      TColumnEditor::ceChoice,
                      {{int32_t{rtCS}, Tx("DM_LABEL_CS")},
                       {int32_t{rtDS}, Tx("DM_LABEL_DS")},
                       {int32_t{rtCAM}, Tx("DM_LABEL_ResType_Camera")},
                       {int32_t{rtQSW}, Tx("DM_LABEL_ResType_QSW")}}}});
}

// A node maps the sources of others: its own are never offered.
void TSelectVResForm::SetProject(const TProject* project) {
  {
    // The update object lives only to the end of this block, so the emptying and the refill both
    // happen within its scope. The early return on a null project leaves the block too, keeping
    // the list empty and skipping First.
    TDataSetUpdate update(MQuery);
    MQuery.EmptyDataSet();
    if (project == nullptr) return;
    for (const TIPNode& node : project->IPNodes) {
      // The limit is compared with the node's object ID (the IPNodeObjID column), not its integer
      // NodeID.
      if (node.ID == FLimitNodeID) continue;
      for (const TVideoResource& resource : node.VideoResources)
        if (resource.ResProp == rpPublic) AppendSource(MQuery, node, resource);
    }
  }
  MQuery.First();
}

std::optional<TSelectedVRes> TSelectVResForm::GetSelID() const {
  const QModelIndex current = MGrid->currentIndex();
  if (!current.isValid()) return std::nullopt;
  // Sorting by a header or filtering reorders or hides view rows, so the view row is mapped back
  // to its record number; record 0 may show as row 3.
  const int recNo = MGrid->RecordOfRow(current.row());
  const auto text = [&](std::string_view field) {
    return ValueAsString(MQuery.RecordValue(recNo, MQuery.FieldIndex(field)));
  };
  return TSelectedVRes{text("VResObjID"), text("ResName"), text("IPNodeObjID"), text("NodeName")};
}

}  // namespace kvz::ui
