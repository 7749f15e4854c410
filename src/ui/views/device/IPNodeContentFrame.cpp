/*
 * Extends the device page for an IP node: its target is the node's IP at the node's own property
 * address, and after the base tabs it adds one tab per station list and, when asked, a video
 * resource tab. SetProject, QueryLeave, ApplyLanguage and SetPorts run the base part first and
 * then pass on to the lists and the video grid. List changes are forwarded to the project frame,
 * and deleting a station also reloads the video grid; video resource changes are applied to the
 * project before the frame is told. The node-type classes differ only in device class, lists and
 * video tab.
 */
#include "views/device/IPNodeContentFrame.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "app/AppMessageUnit.h"
#include "app/WidgetParts.h"
#include "discovery/IPNodeSearch.h"
#include "views/project/ProjectViewFrame.h"

namespace kvz::ui {

namespace {

// The node itself is addressed as 0xFFFF by property commands.
constexpr int kIPNodePropertyAddr = 0xFFFF;

// Any node type other than CS and DS names the IM page.
const char* TabPageName(uint8_t nodeType) {
  switch (nodeType) {
    case kNodeTypeCS:
      return "Page_CSConfig";
    case kNodeTypeDS:
      return "Page_DSConfig";
    default:
      return "Page_IMConfig";
  }
}

}  // namespace

TIPNodeContentFrame::TIPNodeContentFrame(const char* devClass, std::vector<TStationListFrame*> lists,
                                         bool hasVideoResources, QWidget* parent)
    : TBaseDeviceContentFrame(parent), FDevClass(devClass), FLists(std::move(lists)) {
  for (TStationListFrame* list : FLists) {
    // Each list becomes a tab after the base tabs, in the order given, and its changes go to
    // NodeChange.
    AddTab(NewTabPage(TabPageName(list->NodeType()), list), list->CaptionKey());
    connect(list, &TStationListFrame::OnNodeChange, this,
            [this](TBaseDeviceNode* node, TDeviceNodeNotifyEventType event) { NodeChange(node, event); });
  }
  if (hasVideoResources) {
    FVResFrame = new TVResConfigFrame;
    FVResFrame->SetOnResChange(
        [this](TVideoResource& resource, TVResChangeKind kind) { ResChange(resource, kind); });
    AddTab(NewTabPage("Page_VideoRes", FVResFrame), "DM_LABEL_VideoRes");
  }
  QPushButton* Btn_Ring = NewButton("Btn_Ring");
  Btn_Ring->setText("Ring");  // the one caption that is the same in every language
  // Inserting at count() - 1 puts Ring after Reboot and Reset but before the Utility page's
  // trailing stretch.
  UtilityLayout()->insertWidget(UtilityLayout()->count() - 1, Btn_Ring);
  connect(Btn_Ring, &QPushButton::clicked, this, Guarded([this](bool) { Btn_RingClick(); }));
  // Restored only after all tabs exist, so a tab saved from a richer page can still be matched.
  RestoreLastTab();
}

TIPNode* TIPNodeContentFrame::Node() const {
  const auto* node = std::get_if<TIPNode*>(&FRefObj);
  return node != nullptr ? *node : nullptr;
}

TBaseDeviceContentFrame::TDeviceTarget TIPNodeContentFrame::Target() const {
  const TIPNode* node = Node();
  // Without an IP node the IP is empty; the address is always 0xFFFF and the only view class is
  // the given device class, "IPG" or "GL" in the shown classes.
  return {node != nullptr ? node->IP : std::string(), kIPNodePropertyAddr, {FDevClass}};
}

void TIPNodeContentFrame::ApplyLanguage() {
  TBaseDeviceContentFrame::ApplyLanguage();
  for (TStationListFrame* list : FLists) list->ApplyLanguage();
  if (FVResFrame != nullptr) FVResFrame->ApplyLanguage();
}

void TIPNodeContentFrame::SetPorts(uint16_t utilityPort, uint16_t propertyPort) {
  TBaseDeviceContentFrame::SetPorts(utilityPort, propertyPort);
  // The lists receive only the utility port.
  for (TStationListFrame* list : FLists) list->SetUtilityPort(utilityPort);
}

// Like TabPageName, any type other than CS and DS maps to the IM nodes.
TDeviceNodes* TIPNodeContentFrame::NodesOf(const TStationListFrame& list) const {
  TIPNode* node = Node();
  if (node == nullptr) return nullptr;
  switch (list.NodeType()) {
    case kNodeTypeCS:
      return node->CSNodes();
    case kNodeTypeDS:
      return node->DSNodes();
    default:
      return node->IMNodes();
  }
}

TStationListFrame* TIPNodeContentFrame::StationList(uint8_t nodeType) const {
  for (TStationListFrame* list : FLists)
    if (list->NodeType() == nodeType) return list;
  return nullptr;
}

void TIPNodeContentFrame::SetProject(TProject* project) {
  // The base part reads the target and starts the type read; the lists and video grid then get the
  // same node through Node().
  TBaseDeviceContentFrame::SetProject(project);
  for (TStationListFrame* list : FLists) {
    list->SetIPNode(Node(), NodesOf(*list));
    list->SetProject(project);
  }
  if (FVResFrame != nullptr) {
    FVResFrame->SetIPNode(Node());
    FVResFrame->SetProject(project);
  }
}

void TIPNodeContentFrame::QueryLeave() {
  TBaseDeviceContentFrame::QueryLeave();
  for (TStationListFrame* list : FLists) list->QueryLeave();
  if (FVResFrame != nullptr) FVResFrame->QueryLeave();
}

void TIPNodeContentFrame::NodeChange(TBaseDeviceNode* node, TDeviceNodeNotifyEventType event) {
  // With no project frame nothing is reported, and the video grid is not refreshed either.
  if (FProjectFrame == nullptr) return;
  ReportNodeChange(*FProjectFrame, *node, event);
  // The tree disables a removed station's video source; the video grid shows the node's sources anew.
  if (event != dnnetDelete || FVResFrame == nullptr) return;
  // QueryLeave stores the grid's pending values before SetProject reloads it.
  FVResFrame->QueryLeave();
  FVResFrame->SetProject(FProject);
}

void TIPNodeContentFrame::ResChange(TVideoResource& resource, TVResChangeKind kind) {
  // Without a project or node the change is not applied, but the frame is still told the project
  // changed.
  if (FProject != nullptr && Node() != nullptr) ApplyVResChange(*FProject, *Node(), resource, kind);
  if (FProjectFrame != nullptr) FProjectFrame->ProjectChange();
}

// Asks the node to ring through discovery, which reaches it by serial number, node ID and IP.
void TIPNodeContentFrame::Btn_RingClick() {
  discovery::TIPNodeSearchThread* search = discovery::NodeSearchThread();
  if (search == nullptr) ShowError(discovery::kBindSearchPortError);
  const TIPNode* node = Node();
  if (node == nullptr) return;
  discovery::TNetIPNode target;
  target.Fserialno = node->Serialno;
  // The node ID is narrowed to 16 bits for the discovery target.
  target.FNodeID = static_cast<uint16_t>(node->NodeID);
  target.FIP = node->IP;
  search->DevRing(target);
}

// ---- the node types ----

TIPNodeContent_CSFrame::TIPNodeContent_CSFrame(QWidget* parent)
    : TIPNodeContentFrame("IPG", {new TCSConfigFrame}, true, parent) {
  setObjectName("IPNodeContent_CSFrame");
  ApplyLanguage();
}

TIPNodeContent_DSFrame::TIPNodeContent_DSFrame(QWidget* parent)
    : TIPNodeContentFrame("IPG", {new TDSConfigFrame}, true, parent) {
  setObjectName("IPNodeContent_DSFrame");
  ApplyLanguage();
}

TIPNodeContent_DSIMFrame::TIPNodeContent_DSIMFrame(QWidget* parent)
    : TIPNodeContentFrame("IPG", {new TDSConfigFrame, new TIMConfigFrame}, true, parent) {
  setObjectName("IPNodeContent_DSIMFrame");
  ApplyLanguage();
}

TIPNodeContent_IMFrame::TIPNodeContent_IMFrame(QWidget* parent)
    : TIPNodeContentFrame("IPG", {new TIMConfigFrame}, true, parent) {
  setObjectName("IPNodeContent_IMFrame");
  ApplyLanguage();
}

// A GL node has no station lists and no video tab, so it shows only the base tabs, with Ring on
// the Utility tab.
TIPNodeContent_GLFrame::TIPNodeContent_GLFrame(QWidget* parent)
    : TIPNodeContentFrame("GL", {}, false, parent) {
  setObjectName("IPNodeContent_GLFrame");
  ApplyLanguage();
}

}  // namespace kvz::ui
