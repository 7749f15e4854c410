/*
 * Fills a read-only grid with the library views whose device type matches and whose class is one
 * of those given. SelView returns a view ID without asking when at most one view fits, and
 * otherwise opens the window for the user to pick. OK or a double click accepts, and FocusedViewID
 * reads the focused row.
 */
#include "forms/library/DevViewSelForm.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/DeviceLibrary.h"
#include "app/UiText.h"
#include "app/WidgetParts.h"
#include "forms/library/LibraryRows.h"
#include "grid/DBGrid.h"

namespace kvz::ui {

TDevViewSelForm::TDevViewSelForm(QWidget* parent) : TBaseForm(parent) {
  setObjectName("DevViewSelForm");
  MQuery.CreateDataSet(LibraryFields());
  MGrid = new TDBGrid(MQuery);
  MGrid->setObjectName("MGrid");
  MGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  Btn_OK = NewButton("Btn_OK", buttons);
  Btn_OK->setDefault(true);
  connect(Btn_OK, &QPushButton::clicked, this, &QDialog::accept);
  connect(MGrid, &QAbstractItemView::doubleClicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(MGrid);
  layout->addLayout(buttons);
  resize(520, 320);
  ApplyLanguage();
}

TDevViewSelForm::~TDevViewSelForm() {
  // The grid's model watches the record set: it goes first.
  delete MGrid;
}

void TDevViewSelForm::ApplyLanguage() {
  setWindowTitle(Tx("DM_LABEL_SelDeviceVersion"));
  MGrid->setAccessibleName(Tx("DM_LABEL_SelDeviceVersion"));
  MGrid->SetColumns({{"ViewName", Tx("DM_LABEL_ViewName")}, {"Version", Tx("DM_LABEL_Version")}});
  Btn_OK->setText(Tx("APP_Btn_OK"));
}

void TDevViewSelForm::FillFitting(const std::string& devType, const std::vector<std::string>& devClasses) {
  {
    TDataSetUpdate update(MQuery);
    MQuery.EmptyDataSet();
    // Views are added class by class, in the order the classes are given.
    for (const std::string& devClass : devClasses)
      for (const TViewFile* entry : ViewLibrary().GetViewListByClass(devClass))
        if (entry->DeviceType == devType) AppendLibraryRow(MQuery, *entry);
  }
  if (!MQuery.IsEmpty()) MQuery.First();
}

std::string TDevViewSelForm::SelView(const std::string& devType, const std::vector<std::string>& devClasses) {
  FillFitting(devType, devClasses);
  if (MQuery.IsEmpty()) return {};
  // A single fit is read from the current row, which First set.
  if (MQuery.RecordCount() == 1) return MQuery.AsString("ViewID");
  if (Execute() != QDialog::Accepted) return {};
  return FocusedViewID(*MGrid);
}

}  // namespace kvz::ui
