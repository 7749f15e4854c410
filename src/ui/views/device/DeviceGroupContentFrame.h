#pragma once

// The pages of the tree's group items: one tab with the station list of the group's device list. The
// list's device changes go to the tree through the project frame.

#include "app/BaseContentFrameUnit.h"
#include "views/device/StationListFrame.h"

class QTabWidget;

namespace kvz::ui {

class TDeviceGroupContentFrame : public TBaseContentFrame {
  Q_OBJECT
 public:
  void ApplyLanguage() override;
  // Hands the list the IP node, the group's list (the page's object) and the project, which fills it.
  void SetProject(TProject* project) override;
  void QueryLeave() override { FList->QueryLeave(); }

  TStationListFrame* StationList() const { return FList; }
  QTabWidget* PageControl() const { return FPageControl; }

 protected:
  // The page takes ownership of the list.
  TDeviceGroupContentFrame(TIPNode* IPNode, TStationListFrame* list, const char* captionKey, QWidget* parent);

 private:
  TIPNode* FIPNode;
  TStationListFrame* FList;
  const char* FCaptionKey;
  QTabWidget* FPageControl = nullptr;
};

class TCSGroupContentFrame : public TDeviceGroupContentFrame {
  Q_OBJECT
 public:
  explicit TCSGroupContentFrame(TIPNode* IPNode, QWidget* parent = nullptr);
};

class TDSGroupContentFrame : public TDeviceGroupContentFrame {
  Q_OBJECT
 public:
  explicit TDSGroupContentFrame(TIPNode* IPNode, QWidget* parent = nullptr);
};

class TIMGroupContentFrame : public TDeviceGroupContentFrame {
  Q_OBJECT
 public:
  explicit TIMGroupContentFrame(TIPNode* IPNode, QWidget* parent = nullptr);
};

}  // namespace kvz::ui
