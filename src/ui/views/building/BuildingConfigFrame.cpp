/*
 * Shows the project's buildings in an in-memory record set that is edited through a grid and three
 * buttons. Each posted or deleted record is mirrored into FProject->Buildings, and the content
 * frame is then told. SetProject fills the record set with FInternalEdit set, so the post handlers
 * skip that load. For a user's post, BeforePost records whether it inserts or edits, and AfterPost
 * adds or updates the building from that. A deletion keeps the ID before the record goes, because
 * AfterDelete needs it.
 */
#include "views/building/BuildingConfigFrame.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include "app/AppMessageUnit.h"
#include "app/UiText.h"
#include "app/WidgetParts.h"
#include "common/ObjectID.h"
#include "grid/DBGrid.h"
#include "views/project/ProjectContentFrame.h"

namespace kvz::ui {

TBuildingConfigFrame::TBuildingConfigFrame(QWidget* parent) : TBaseFrame(parent) {
  setObjectName("BuildingConfigFrame");
  // ID is a hidden key of the record; the grid's columns show only the other three fields.
  MQuery.CreateDataSet({TMyField("ID", TFieldKind::fkString, 32),
                        TMyField("BuildingNo", TFieldKind::fkWideString, 10).Required(),
                        TMyField("BuildingName", TFieldKind::fkWideString, 128).Required(),
                        TMyField("Brief", TFieldKind::fkWideString, 200)});
  MQuery.BeforePost = [this] { MQueryBeforePost(); };
  MQuery.AfterPost = [this] { MQueryAfterPost(); };
  MQuery.AfterDelete = [this] { MQueryAfterDelete(); };

  MGrid = new TDBGrid(MQuery);
  MGrid->setObjectName("MGrid");
  MGrid->setAccessibleName("Buildings");
  auto* buttons = new QHBoxLayout;
  Btn_Add = NewButton("Btn_Add", buttons);
  Btn_Delete = NewButton("Btn_Delete", buttons);
  Btn_Edit = NewButton("Btn_Edit", buttons);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(MGrid);

  connect(Btn_Add, &QPushButton::clicked, this, Guarded([this](bool) { Btn_AddClick(); }));
  connect(Btn_Delete, &QPushButton::clicked, this, Guarded([this](bool) { Btn_DeleteClick(); }));
  connect(Btn_Edit, &QPushButton::clicked, this, Guarded([this](bool) { Btn_EditClick(); }));
  // Any change in the row count, or a model reset, re-checks emptiness for the Edit and Delete
  // buttons.
  for (auto change : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
    connect(&MGrid->Model(), change, this, [this] { UpdateButtons(); });
  connect(&MGrid->Model(), &QAbstractItemModel::modelReset, this, [this] { UpdateButtons(); });
  ApplyLanguage();
  UpdateButtons();
}

TBuildingConfigFrame::~TBuildingConfigFrame() {
  // The grid's model watches the record set: it goes first.
  delete MGrid;
}

void TBuildingConfigFrame::ApplyLanguage() {
  // The labels are also the names the required-field message gives.
  MQuery.FieldByName("BuildingNo").DisplayLabel = LangText(langkey::DM_LABEL_BuildingNo);
  MQuery.FieldByName("BuildingName").DisplayLabel = LangText(langkey::DM_LABEL_BuildingName);
  MQuery.FieldByName("Brief").DisplayLabel = LangText(langkey::DM_LABEL_Brief);
  MGrid->SetColumns({{"BuildingNo", Tx("DM_LABEL_BuildingNo")},
                     {"BuildingName", Tx("DM_LABEL_BuildingName")},
                     {"Brief", Tx("DM_LABEL_Brief")}});
  Btn_Add->setText(Tx("DM_Btn_Add"));
  Btn_Delete->setText(Tx("DM_Btn_Delete"));
  Btn_Edit->setText(Tx("DM_Btn_Edit"));
}

void TBuildingConfigFrame::SetProject(TProject* project) {
  FProject = project;
  // The flag stays set until the function returns, after EndUpdate, so the posts of the load do
  // not add the buildings to the project a second time.
  const QScopedValueRollback internal(FInternalEdit, true);
  MQuery.BeginUpdate();
  MQuery.EmptyDataSet();
  for (const TBuilding& building : FProject->Buildings) {
    MQuery.Append();
    MQuery.SetValue("ID", building.ID);
    MQuery.SetValue("BuildingNo", building.BuildingNo);
    MQuery.SetValue("BuildingName", building.Name);
    MQuery.SetValue("Brief", building.Brief);
    MQuery.Post();
  }
  MQuery.EndUpdate();
}

void TBuildingConfigFrame::QueryLeave() {
  // Posts a pending edit, so a row still being inserted or edited reaches the project through the
  // post handlers.
  MQuery.Post();
}

void TBuildingConfigFrame::UpdateButtons() {
  const bool any = !MQuery.IsEmpty();
  Btn_Edit->setEnabled(any);
  Btn_Delete->setEnabled(any);
}

void TBuildingConfigFrame::EditCurrentRow() {
  MGrid->ShowCurrentRecord();
  // The grid's row for the current record can differ from its record number, so it is looked up;
  // the editor opens on the BuildingNo cell.
  const int row = MGrid->RowOfRecord(MQuery.RecNo());
  const QModelIndex cell = MGrid->model()->index(row, MGrid->Model().ColumnOf("BuildingNo"));
  MGrid->setCurrentIndex(cell);
  MGrid->setFocus();
  MGrid->edit(cell);
}

void TBuildingConfigFrame::Btn_AddClick() {
  MQuery.Append();
  // The appended record stays in insert state until it is posted; this fresh ID is the one
  // AddBuilding gives the new building.
  MQuery.SetValue("ID", NewObjectID());
  EditCurrentRow();
}

void TBuildingConfigFrame::Btn_EditClick() {
  if (MQuery.IsEmpty()) return;
  MQuery.Edit();
  EditCurrentRow();
}

void TBuildingConfigFrame::Btn_DeleteClick() {
  if (MQuery.IsEmpty()) return;
  if (!AskYesNo(Tx("DM_TIP_QueryDeleteBuilding"))) return;
  // Read before Delete, since afterwards the current record is a different one.
  FDeleteID = MQuery.AsString("ID");
  MQuery.Delete();
}

void TBuildingConfigFrame::MQueryBeforePost() {
  if (FInternalEdit) return;
  // The state is recorded now, because after the post the record set is no longer in insert or
  // edit state.
  FPostType = MQuery.State() == TDataSetState::dsInsert ? "Insert" : "Edit";
  const std::string ID = MQuery.AsString("ID");
  if (FProject->Buildings.CheckNo(MQuery.AsString("BuildingNo"), ID))
    ShowError(Tx("DM_ERR_BuildingNo_Exist"));
  if (FProject->Buildings.CheckName(MQuery.AsString("BuildingName"), ID))
    ShowError(Tx("DM_ERR_BuildingName_Exist"));
}

void TBuildingConfigFrame::MQueryAfterPost() {
  if (FInternalEdit) return;
  if (FPostType == "Insert")
    AddBuilding();
  else
    UpdateBuilding();
}

void TBuildingConfigFrame::AddBuilding() {
  auto building = std::make_unique<TBuilding>();
  building->ID = MQuery.AsString("ID");
  building->BuildingNo = MQuery.AsString("BuildingNo");
  building->Name = MQuery.AsString("BuildingName");
  building->Brief = MQuery.AsString("Brief");
  // SortAdd takes ownership of the building, and its result is handed to the content frame.
  FContentFrame->OnAddBuilding(FProject->Buildings.SortAdd(std::move(building)));
}

void TBuildingConfigFrame::UpdateBuilding() {
  TBuilding* building = FProject->Buildings.GetByID(MQuery.AsString("ID"));
  // An ID no longer in the project leaves the project unchanged, and nothing is notified.
  if (building == nullptr) return;
  building->BuildingNo = MQuery.AsString("BuildingNo");
  building->Name = MQuery.AsString("BuildingName");
  building->Brief = MQuery.AsString("Brief");
  // A changed number or name can move the building, so the list is sorted again before the content
  // frame hears of it.
  FProject->Buildings.Sort(TBuildingCompare);
  FContentFrame->OnUpdateBuilding(*building);
}

void TBuildingConfigFrame::MQueryAfterDelete() {
  // The model goes first, so whoever hears of the deletion sees the nodes without their building; the
  // nodes and their devices stay in the project.
  FProject->Buildings.DeleteByID(FDeleteID);
  FProject->IPNodes.RemoveBuildingRef(FDeleteID);
  FContentFrame->OnDeleteBuilding(FDeleteID);
}

}  // namespace kvz::ui
