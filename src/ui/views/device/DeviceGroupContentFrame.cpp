/*
 * Hosts one station list in a single tab for a group item of the tree; the list is filled from the
 * group's device list once SetProject runs. The list's add, update and delete signals are
 * forwarded through ReportNodeChange to the project frame. The three page classes only choose the
 * list kind and the caption key.
 */
#include "views/device/DeviceGroupContentFrame.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "app/UiText.h"
#include "views/project/ProjectViewFrame.h"

namespace kvz::ui {

TDeviceGroupContentFrame::TDeviceGroupContentFrame(TIPNode* IPNode, TStationListFrame* list,
                                                   const char* captionKey, QWidget* parent)
    : TBaseContentFrame(parent), FIPNode(IPNode), FList(list), FCaptionKey(captionKey) {
  FPageControl = new QTabWidget;
  FPageControl->setObjectName("PageControl");
  // The tab caption starts empty and is set by ApplyLanguage from FCaptionKey.
  FPageControl->addTab(FList, QString());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FPageControl);
  connect(FList, &TStationListFrame::OnNodeChange, this,
          [this](TBaseDeviceNode* node, TDeviceNodeNotifyEventType event) {
            // Changes are dropped while no project frame is set.
            if (FProjectFrame != nullptr) ReportNodeChange(*FProjectFrame, *node, event);
          });
}

void TDeviceGroupContentFrame::ApplyLanguage() {
  FPageControl->setTabText(0, Tx(FCaptionKey));
  FList->ApplyLanguage();
}

void TDeviceGroupContentFrame::SetProject(TProject* project) {
  TBaseContentFrame::SetProject(project);
  // When the page's object is not a device list, the list gets null and every slot shows unfilled.
  TDeviceNodes* nodes =
      std::holds_alternative<TDeviceNodes*>(FRefObj) ? std::get<TDeviceNodes*>(FRefObj) : nullptr;
  FList->SetIPNode(FIPNode, nodes);
  FList->SetProject(project);
  ApplyLanguage();
}

TCSGroupContentFrame::TCSGroupContentFrame(TIPNode* IPNode, QWidget* parent)
    : TDeviceGroupContentFrame(IPNode, new TCSConfigFrame, "DM_LABEL_CSConfig", parent) {
  setObjectName("CSGroupContentFrame");
  ApplyLanguage();
}

TDSGroupContentFrame::TDSGroupContentFrame(TIPNode* IPNode, QWidget* parent)
    : TDeviceGroupContentFrame(IPNode, new TDSConfigFrame, "DM_LABEL_DSConfig", parent) {
  setObjectName("DSGroupContentFrame");
  ApplyLanguage();
}

TIMGroupContentFrame::TIMGroupContentFrame(TIPNode* IPNode, QWidget* parent)
    : TDeviceGroupContentFrame(IPNode, new TIMConfigFrame, "DM_LABEL_IMConfig", parent) {
  setObjectName("IMGroupContentFrame");
  ApplyLanguage();
}

}  // namespace kvz::ui
