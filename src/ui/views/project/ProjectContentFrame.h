#pragma once

#include "app/BaseContentFrameUnit.h"

class QPushButton;
class QTabWidget;

namespace kvz::ui {

class TProjectPropertyFrame;

// The page of the project item: the project's properties and the utilities that work on the whole
// project (name-list export and import).
class TProjectContentFrame : public TBaseContentFrame {
  Q_OBJECT
 public:
  explicit TProjectContentFrame(QWidget* parent = nullptr);
  ~TProjectContentFrame() override;

  void ApplyLanguage() override;
  void SetProject(TProject* project) override;
  void QueryLeave() override;

  QTabWidget* PageControl() const { return FPageControl; }

 private:
  void TabChanging(int index);
  void Btn_ExportNameListClick();
  void Btn_ImportNameListClick();
  QString NameListFolder() const;

  QTabWidget* FPageControl = nullptr;
  QWidget* Page_Property = nullptr;
  QWidget* Page_Utility = nullptr;
  TProjectPropertyFrame* FPropertyFrame = nullptr;
  QPushButton* Btn_ExportNameList = nullptr;
  QPushButton* Btn_ImportNameList = nullptr;
  int FActiveTab = 0;
};

}  // namespace kvz::ui
