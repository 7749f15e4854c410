#include "forms/library/DeviceLiberayForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include "app/AppMessageUnit.h"
#include "app/DeviceLibrary.h"
#include "app/FileDialogUnit.h"
#include "app/UiText.h"
#include "app/WidgetParts.h"
#include "forms/library/LibraryRows.h"
#include "grid/DBGrid.h"

namespace kvz::ui {

TDeviceLiberayForm::TDeviceLiberayForm(QWidget* parent) : TBaseForm(parent) {
  setObjectName("DeviceLiberayForm");
  MQuery.CreateDataSet(LibraryFields());
  MGrid = new TDBGrid(MQuery);
  MGrid->setObjectName("MGrid");
  MGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  LB_LoadWarnings = new QLabel;
  LB_LoadWarnings->setObjectName("LB_LoadWarnings");
  LB_LoadWarnings->setWordWrap(true);
  LB_LoadWarnings->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* buttons = new QHBoxLayout;
  Btn_Import = NewButton("Btn_Import", buttons);
  Btn_Remove = NewButton("Btn_Remove", buttons);
  buttons->addStretch();
  Btn_Close = NewButton("Btn_Close", buttons);
  connect(Btn_Import, &QPushButton::clicked, this, Guarded([this](bool) { Btn_ImportClick(); }));
  connect(Btn_Remove, &QPushButton::clicked, this, Guarded([this](bool) { Btn_RemoveClick(); }));
  connect(Btn_Close, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(MGrid);
  layout->addWidget(LB_LoadWarnings);
  layout->addLayout(buttons);
  resize(760, 460);
  ApplyLanguage();
  // After the columns are set, so that the first row takes the focus.
  FillLibrary();
  ShowLoadWarnings();
}

TDeviceLiberayForm::~TDeviceLiberayForm() {
  // The grid's model watches the record set: it goes first.
  delete MGrid;
}

void TDeviceLiberayForm::ApplyLanguage() {
  setWindowTitle(Tx("DM_LABEL_DevLib"));
  MGrid->setAccessibleName(Tx("DM_LABEL_DevLib"));
  MGrid->SetColumns({{"DeviceClass", Tx("DM_LABEL_DevClass")},
                     {"DeviceType", Tx("DM_LABEL_DevType")},
                     {"Version", Tx("DM_LABEL_Version")},
                     {"ViewName", Tx("DM_LABEL_ViewName")}});
  Btn_Import->setText(Tx("DM_Btn_Import"));
  Btn_Remove->setText(Tx("DM_Btn_Remove"));
  Btn_Close->setText(Tx("DM_Btn_Close"));
}

void TDeviceLiberayForm::FillLibrary() {
  {
    TDataSetUpdate update(MQuery);
    MQuery.EmptyDataSet();
    for (const auto& entry : ViewLibrary()) AppendLibraryRow(MQuery, *entry);
  }
  if (!MQuery.IsEmpty()) MQuery.First();
}

void TDeviceLiberayForm::ShowLoadWarnings() {
  QStringList lines;
  for (const std::string& warning : ViewLibrary().LoadWarnings()) lines << QString::fromStdString(warning);
  LB_LoadWarnings->setText(lines.join('\n'));
  LB_LoadWarnings->setVisible(!lines.isEmpty());
}

// A refused file (not a view, or a damaged one) raises its error before the library changes: the message
// shows and the list stays as it is.
void TDeviceLiberayForm::Btn_ImportClick() {
  const QString fileName = AskFileName(
      {TFileDialogKind::Open, QString(), QString(), "Device View File|*.dvf|All File|*.*", "dvf"});
  if (fileName.isEmpty()) return;
  const TViewFile& entry = ViewLibrary().ImportViewFile(fileName.toStdString());
  AppendLibraryRow(MQuery, entry);
  MGrid->ShowCurrentRecord();
}

// The library refuses an entry whose file is not its own; its message shows and the row stays.
void TDeviceLiberayForm::Btn_RemoveClick() {
  const std::string viewID = FocusedViewID(*MGrid);
  if (viewID.empty()) return;
  if (!AskYesNo(Tx("DM_TIP_QueryDeleteView"))) return;
  ViewLibrary().DeleteByID(viewID);
  if (MQuery.Locate("ViewID", viewID)) MQuery.Delete();
}

}  // namespace kvz::ui
