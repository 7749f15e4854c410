#pragma once

// The name-list export windows: the door-station or indoor-monitor name list of the whole project and of
// each building, one file each in the chosen folder, one file per timer tick so the window stays live
// and can be stopped. Files already written stay when it is stopped.

#include <QStringList>
#include <QTimer>

#include "app/BaseFormUnit.h"
#include "project/DeviceTables.h"

class QProgressBar;
class QPushButton;

namespace kvz {
class TProject;
}

namespace kvz::ui {

class TNameListExportForm : public TBaseForm {
  Q_OBJECT
 public:
  // The project (not owned) and the folder the files go into; writing starts when the window shows.
  void SetProject(TProject* project) { FProject = project; }
  void SetFolder(const QString& folder) { FFolder = folder; }

  // The file of the whole project ("All"), then one per building in the project's order.
  int FileCount() const;
  QString FileName(int index) const;

 protected:
  TNameListExportForm(TTableKind kind, const QString& prefix, const QString& caption, QWidget* parent);
  void showEvent(QShowEvent* event) override;

 private:
  void TimerTick();
  void WriteFile(int index);
  // Shows every file that could not be written in one message, then closes.
  void Finish();

  TTableKind FKind;
  QString FPrefix;
  TProject* FProject = nullptr;
  QString FFolder;
  int FNext = 0;
  QStringList FFailures;
  QProgressBar* FProgress = nullptr;
  QPushButton* Btn_Stop = nullptr;
  QTimer FTimer;
};

// The door-station list is always the 8-bit one, whatever the project's Unicode option.
class TDSNLExportForm : public TNameListExportForm {
 public:
  explicit TDSNLExportForm(QWidget* parent = nullptr)
      : TNameListExportForm(tkDSNameList, "DSNameList_", "Export DS Name List", parent) {}
};

class TIMNLExportForm : public TNameListExportForm {
 public:
  explicit TIMNLExportForm(QWidget* parent = nullptr)
      : TNameListExportForm(tkIMNameList, "IMNameList_", "Export IM Name List ", parent) {}
};

}  // namespace kvz::ui
