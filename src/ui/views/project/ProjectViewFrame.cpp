/*
 * Keeps a tree of the open project in step with its model, and shows one content page for the
 * selected item. TBaseProjectFrame owns the project and its file name. RebuildView fills the tree
 * from the project: in the IP view every node sits flat under the root, and in the building view
 * nodes sit under their buildings. Each item carries a TTreeItem holding its type, reference and
 * object ID. Pages call the On... operations after they change the model; these add, move,
 * recaption or delete items and then call ProjectChange. Selecting an item commits the old page
 * before ShowPage builds the new one, and FInClear suppresses that while the tree is cleared or
 * filled.
 */
#include "views/project/ProjectViewFrame.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTreeWidget>

#include <functional>
#include <optional>
#include <vector>

#include "app/AppMessageUnit.h"
#include "app/UiText.h"
#include "project/ProjectText.h"
#include "views/PageTable.h"

namespace kvz::ui {

// ---- TBaseProjectFrame ----

void TBaseProjectFrame::SetViewType(TProjectViewType value) {
  // An unchanged view type keeps the tree and the shown page as they are.
  if (value == FViewType) return;
  // Without a project there is no tree to rebuild; the stored type is used by the next
  // RebuildView.
  if (FProject == nullptr) {
    FViewType = value;
    return;
  }
  // The page commits its edits before ClearView destroys it, and the type switches only after the
  // old tree is gone, so RebuildView lays the items out for the new type.
  CommitPage();
  ClearView();
  FViewType = value;
  RebuildView();
}

void TBaseProjectFrame::NewProject(const QString& fileName, std::unique_ptr<TProject> project) {
  FProject = std::move(project);
  FFileName = fileName;
  // RebuildView reads FProject, so the project must be in place first.
  RebuildView();
  // Modified until the first save succeeds: should it fail, Save stays offered and closing still asks
  // before the data goes.
  ProjectChange();
  SaveProject();
}

void TBaseProjectFrame::LoadProject(const QString& fileName) {
  auto project = std::make_unique<TProject>();
  std::string reason;
  bool loaded = false;
  try {
    // LoadFromFile can fail by returning false with a reason or by throwing; both paths leave the
    // text in reason.
    loaded = project->LoadFromFile(fileName.toStdString(), &reason);
  } catch (const std::exception& error) {
    reason = error.what();
  }
  // Nothing half-read stays open, so nothing can be saved over the file that failed.
  if (!loaded) ShowError(QString::fromStdString(reason));
  FProject = std::move(project);
  FFileName = fileName;
  RebuildView();
}

void TBaseProjectFrame::SaveProject() {
  FProject->SaveToFile(FFileName.toStdString());
  emit OnProjectChange();
}

void TBaseProjectFrame::SaveAs(const QString& fileName) {
  FProject->SaveToFile(fileName.toStdString());
  // The name changes only after SaveToFile returns, so a write that throws keeps the old file
  // name.
  FFileName = fileName;
  emit OnProjectChange();
}

void TBaseProjectFrame::ProjectChange() {
  FProject->Modifyed = true;
  emit OnProjectChange();
}

// ---- tree items ----

namespace {

// Every item in the tree is made by NewItem as this class, and ItemData relies on that because it
// casts without checking.
class TProjectTreeItem : public QTreeWidgetItem {
 public:
  explicit TProjectTreeItem(TTreeItem data) : QTreeWidgetItem(UserType), Data(std::move(data)) {}
  TTreeItem Data;
};

// Relies on the six IP node item types being contiguous in TTreeItemType, from 1 to 6.
bool IsIPNodeItem(TTreeItemType type) {
  return type >= titIPNode_None && type <= titIPNode_DSIM;
}

// OnUpdateIPNode compares this with the item's stored type to notice a node whose class changed;
// unlisted types fall to titIPNode_None.
TTreeItemType ItemTypeOf(TIPNodeType type) {
  switch (type) {
    case ipntGL:
      return titIPNode_GL;
    case ipntCS:
      return titIPNode_CS;
    case ipntDS:
      return titIPNode_DS;
    case IpntIM:
      return titIPNode_IM;
    case ipntDSandIM:
      return titIPNode_DSIM;
    default:
      return titIPNode_None;
  }
}

template <typename T>
T* RefOf(const QTreeWidgetItem* item) {
  const TRefObj& ref = TProjectViewFrame::ItemData(item).RefObj;
  return std::holds_alternative<T*>(ref) ? std::get<T*>(ref) : nullptr;
}

// Ordering of sibling items: IP nodes by NodeID, buildings by number; the Unassigned item has no key and
// never moves. Returns -1, 0 or 1, or nothing when the two cannot be compared.
std::optional<int> CompareKeys(const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
  // An IP node compared with a non-node, such as the Unassigned item, gives no answer;
  // MoveToKeyPlace then treats the pair as equal and stops.
  if (const TIPNode* nodeA = RefOf<TIPNode>(a)) {
    const TIPNode* nodeB = RefOf<TIPNode>(b);
    if (nodeB == nullptr) return std::nullopt;
    return TIPNodeCompare(*nodeA, *nodeB);
  }
  const TBuilding* buildingA = RefOf<TBuilding>(a);
  const TBuilding* buildingB = RefOf<TBuilding>(b);
  if (buildingA == nullptr || buildingB == nullptr) return std::nullopt;
  return TBuildingCompare(*buildingA, *buildingB);
}

// Where a new child goes: before the first sibling whose key is greater.
int SortedIndex(QTreeWidgetItem* parent, const std::function<bool(QTreeWidgetItem*)>& isGreater) {
  // Linear scan. With sibling keys 1, 3, 5 and a new key 4, isGreater first holds at index 2, so
  // the item goes between 3 and 5; when no sibling is greater, it is appended.
  for (int i = 0; i < parent->childCount(); ++i)
    if (isGreater(parent->child(i))) return i;
  return parent->childCount();
}

// Expansion belongs to the view, so it is lost when an item is taken out; these keep it over a move.
void CollectExpanded(QTreeWidgetItem* item, std::vector<QTreeWidgetItem*>& expanded) {
  // Pre-order walk over the item and all of its descendants.
  if (item->isExpanded()) expanded.push_back(item);
  for (int i = 0; i < item->childCount(); ++i) CollectExpanded(item->child(i), expanded);
}

}  // namespace

const TTreeItem& TProjectViewFrame::ItemData(const QTreeWidgetItem* item) {
  // Unchecked cast; this is valid only for items made by NewItem.
  return static_cast<const TProjectTreeItem*>(item)->Data;
}

// ---- TProjectViewFrame ----

TProjectViewFrame::TProjectViewFrame(QWidget* parent) : TBaseProjectFrame(parent), FPages(&StandardPages()) {
  setObjectName("ProjectViewFrame");
  FProjectTree = new QTreeWidget;
  FProjectTree->setObjectName("ProjectTree");
  FProjectTree->setAccessibleName("ProjectTree");
  FProjectTree->setHeaderHidden(true);
  FProjectTree->setColumnCount(1);
  // Captions come from the model, so editing in place is off.
  FProjectTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FContentBox = new QScrollArea;
  FContentBox->setObjectName("ContentBox");
  FContentBox->setWidgetResizable(true);
  FSplitter = new QSplitter(Qt::Horizontal);
  FSplitter->setObjectName("Splitter");
  FSplitter->addWidget(FProjectTree);
  FSplitter->addWidget(FContentBox);
  // The content pane takes any extra width; 260 and 860 are only the starting split.
  FSplitter->setStretchFactor(1, 1);
  FSplitter->setSizes({260, 860});
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FSplitter);
  // Each selection change goes to TreeCurrentChanged, which commits the old page and then shows
  // the new one.
  connect(
      FProjectTree, &QTreeWidget::currentItemChanged, this,
      [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) { TreeCurrentChanged(current, previous); });
  ApplyLanguage();
}

TProjectViewFrame::~TProjectViewFrame() {
  // The page goes before the project it edits.
  FInClear = true;
  DestroyPage();
  FProjectTree->clear();
}

void TProjectViewFrame::ApplyLanguage() {
  // Root() is null on an empty tree, so captions are refreshed only when items exist.
  if (FProjectTree->topLevelItemCount() > 0) RefreshCaptions();
  if (FContentFrame != nullptr) FContentFrame->ApplyLanguage();
}

void TProjectViewFrame::CommitPage() {
  // TreeCurrentChanged runs this through RunAction and puts the selection back when RunAction
  // reports failure.
  if (FContentFrame != nullptr) FContentFrame->QueryLeave();
}

QTreeWidgetItem* TProjectViewFrame::Root() const {
  // The project item is the only top-level item; RebuildView inserts it first.
  return FProjectTree->topLevelItem(0);
}

QTreeWidgetItem* TProjectViewFrame::NewItem(QTreeWidgetItem* parent, int index, TTreeItemType type,
                                            const TRefObj& refObj, const std::string& ID) {
  // The item gets its data before insertion, so SetCaption can read it as soon as the item sits in
  // the tree.
  auto* item = new TProjectTreeItem({type, refObj, ID});
  if (parent == nullptr)
    FProjectTree->insertTopLevelItem(index, item);
  else
    parent->insertChild(index, item);
  SetCaption(item);
  return item;
}

void TProjectViewFrame::SetCaption(QTreeWidgetItem* item) {
  const TTreeItem& data = ItemData(item);
  QString caption;
  switch (data.ItemType) {
    case titProject:
      caption = QString::fromStdString(FProject->Name);
      break;
    case titBuilding:
      if (const TBuilding* building = RefOf<TBuilding>(item))
        caption = QString::fromStdString(building->BuildingNo + "-" + building->Name);
      else
        caption = Tx("DM_LABEL_UnAssigned");
      break;
    case titDSGroup:
      caption = Tx("DM_LABEL_DSGroup");
      break;
    case titCSGroup:
      caption = Tx("DM_LABEL_CSGroup");
      break;
    case titIMGroup:
      caption = Tx("DM_LABEL_IMGroup");
      break;
    case titDS:
    case titCS:
    case titIM:
      // Device items always hold a TBaseDeviceNode reference, because AddGroupItems and
      // AddDeviceItem store one, so there is no null check.
      caption = QString::fromStdString(RefOf<TBaseDeviceNode>(item)->Addr);
      break;
    default:
      if (const TIPNode* node = RefOf<TIPNode>(item))
        caption = QString("%1(%2)").arg(node->NodeID).arg(QString::fromStdString(node->IP));
  }
  item->setText(0, caption);
}

void TProjectViewFrame::RefreshCaptions() {
  for (QTreeWidgetItemIterator it(FProjectTree); *it != nullptr; ++it) SetCaption(*it);
}

void TProjectViewFrame::OnUpdateProject() {
  // Only the root shows project values, so only its caption is set again.
  SetCaption(Root());
  ProjectChange();
}

// ---- building the tree ----

void TProjectViewFrame::ClearView() {
  // FInClear stays on while clearing, so losing the current item does not start a commit or a page
  // change.
  FInClear = true;
  DestroyPage();
  FProjectTree->clear();
  // The Unassigned item was deleted with the rest; the pointer is dropped so that UnassignedItem
  // makes a new one when needed.
  FUnknownBuildingNode = nullptr;
  FInClear = false;
}

void TProjectViewFrame::RebuildView() {
  ClearView();
  FInClear = true;  // the items arrive before the page may be shown
  NewItem(nullptr, 0, titProject, FProject.get(), std::string());
  // In the building view every building gets its item first, so ParentOfIPNode can find it as the
  // nodes arrive; buildings keep the project's order here.
  if (FViewType == pvtBuilding)
    for (TBuilding& building : FProject->Buildings)
      NewItem(Root(), Root()->childCount(), titBuilding, &building, building.ID);
  // Each node is sorted into place. Nodes with no known building gather under Unassigned, which is
  // created only then, after all the buildings.
  for (TIPNode& node : FProject->IPNodes) AddIPNodeItem(node);
  FInClear = false;
  // Any current item picked up while FInClear was set is dropped first, so choosing the root is a
  // real change and its page is shown.
  FProjectTree->setCurrentItem(nullptr);
  FProjectTree->setCurrentItem(Root());
  Root()->setExpanded(true);
}

QTreeWidgetItem* TProjectViewFrame::UnassignedItem() {
  // Created lazily as the last child of the root; AddBuildingItem keeps it after every building.
  if (FUnknownBuildingNode == nullptr)
    FUnknownBuildingNode =
        NewItem(Root(), Root()->childCount(), titBuilding, std::monostate(), std::string());
  return FUnknownBuildingNode;
}

QTreeWidgetItem* TProjectViewFrame::ParentOfIPNode(const TIPNode& node) {
  // In the building view, a node whose building is empty or has no item goes under Unassigned. The
  // empty check matters because FindItem with an empty ID would match Unassigned itself.
  if (FViewType == pvtIP) return Root();
  if (!node.Building.empty())
    if (QTreeWidgetItem* building = FindItem(titBuilding, node.Building)) return building;
  return UnassignedItem();
}

QTreeWidgetItem* TProjectViewFrame::AddIPNodeItem(TIPNode& node) {
  QTreeWidgetItem* parent = ParentOfIPNode(node);
  // Only sibling IP nodes are compared; any other sibling never counts as greater.
  const int index = SortedIndex(parent, [&](QTreeWidgetItem* sibling) {
    const TIPNode* other = RefOf<TIPNode>(sibling);
    return other != nullptr && TIPNodeCompare(*other, node) > 0;
  });
  QTreeWidgetItem* item = NewItem(parent, index, ItemTypeOf(node.IPNodeType()), &node, node.ID);
  AddGroupItems(item, node);
  return item;
}

void TProjectViewFrame::AddGroupItems(QTreeWidgetItem* nodeItem, TIPNode& node) {
  // A node class without a list of some kind gets null, so it gets no group item for that kind.
  // Groups are added CS, DS, IM in that order.
  auto addGroup = [&](TDeviceNodes* devices, TTreeItemType groupType, TTreeItemType deviceType) {
    if (devices == nullptr) return;
    QTreeWidgetItem* group = NewItem(nodeItem, nodeItem->childCount(), groupType, devices, std::string());
    for (TBaseDeviceNode& device : *devices)
      NewItem(group, group->childCount(), deviceType, &device, device.ID);
  };
  addGroup(node.CSNodes(), titCSGroup, titCS);
  addGroup(node.DSNodes(), titDSGroup, titDS);
  addGroup(node.IMNodes(), titIMGroup, titIM);
}

QTreeWidgetItem* TProjectViewFrame::FindItem(TTreeItemType type, const std::string& ID) const {
  // Walks the whole tree. Matching on type and ID keeps a building and a node that share an ID
  // apart.
  for (QTreeWidgetItemIterator it(FProjectTree); *it != nullptr; ++it)
    if (ItemData(*it).ItemType == type && ItemData(*it).ID == ID) return *it;
  return nullptr;
}

QTreeWidgetItem* TProjectViewFrame::FindIPNodeItem(const std::string& ID) const {
  // Matches any of the six IP node item types, so the item is found even if the node's class has
  // since changed.
  for (QTreeWidgetItemIterator it(FProjectTree); *it != nullptr; ++it)
    if (IsIPNodeItem(ItemData(*it).ItemType) && ItemData(*it).ID == ID) return *it;
  return nullptr;
}

void TProjectViewFrame::ShowIPNode(int nodeID) {
  // Does nothing without a project, for an unknown node ID, or when the node has no item.
  const TIPNode* node = FProject != nullptr ? FProject->IPNodes.GetNodeByNodeID(nodeID) : nullptr;
  if (QTreeWidgetItem* item = node != nullptr ? FindIPNodeItem(node->ID) : nullptr)
    FProjectTree->setCurrentItem(item);
}

// ---- keeping the tree in step ----

void TProjectViewFrame::RemoveItem(QTreeWidgetItem* item) {
  // Deleting a QTreeWidgetItem takes it out of the tree together with its children, so the
  // Unassigned pointer must not outlive it.
  if (item == FUnknownBuildingNode) FUnknownBuildingNode = nullptr;
  delete item;
}

void TProjectViewFrame::MoveItem(QTreeWidgetItem* item, QTreeWidgetItem* parent, int index) {
  // An item already in place is left alone. The parent must not be null, so the top-level root is
  // never moved here.
  if (item->parent() == parent && parent->indexOfChild(item) == index) return;
  std::vector<QTreeWidgetItem*> expanded;
  CollectExpanded(item, expanded);
  QTreeWidgetItem* current = FProjectTree->currentItem();
  // A move is no change of selection: the shown page stays.
  const QSignalBlocker blocker(FProjectTree);
  // takeChild detaches the item without deleting it, so its subtree survives the move.
  item->parent()->takeChild(item->parent()->indexOfChild(item));
  parent->insertChild(index, item);
  for (QTreeWidgetItem* e : expanded) e->setExpanded(true);
  // Restored while the signals are still blocked, so the selection and the shown page stay as they
  // were.
  FProjectTree->setCurrentItem(current);
}

// Moves the item left past siblings with greater keys and, only if it did not move left, right
// past smaller ones. Example: with keys 2, 5, 9, 7 and the item at index 3 holding 7, the 9 moves
// it to index 2 and the 5 stops it. A sibling without a comparable key stops the walk.
void TProjectViewFrame::MoveToKeyPlace(QTreeWidgetItem* item) {
  QTreeWidgetItem* parent = item->parent();
  int index = parent->indexOfChild(item);
  auto keyOf = [&](int i) { return CompareKeys(parent->child(i), item); };
  int target = index;
  while (target > 0 && keyOf(target - 1).value_or(0) > 0) --target;
  if (target == index)
    while (target + 1 < parent->childCount() && keyOf(target + 1).value_or(0) < 0) ++target;
  MoveItem(item, parent, target);
}

void TProjectViewFrame::OnAddIPNode(TIPNode& node) {
  AddIPNodeItem(node);
  ProjectChange();
}

void TProjectViewFrame::OnUpdateIPNode(TIPNode& node) {
  QTreeWidgetItem* item = FindIPNodeItem(node.ID);
  // A node whose class changed needs another item type and other groups, so its item is rebuilt
  // instead of updated.
  if (item != nullptr && ItemData(item).ItemType != ItemTypeOf(node.IPNodeType())) {
    RemoveItem(item);
    item = nullptr;
  }
  if (item == nullptr) {
    AddIPNodeItem(node);
  } else {
    SetCaption(item);
    QTreeWidgetItem* parent = ParentOfIPNode(node);
    // After a change of building the item first goes to the end of its new parent; MoveToKeyPlace
    // then walks it left into order.
    if (item->parent() != parent) MoveItem(item, parent, parent->childCount());
    MoveToKeyPlace(item);
  }
  ProjectChange();
}

void TProjectViewFrame::OnDeleteIPNode(const std::string& ID) {
  // The item may already be gone; RemoveVResIPMap still runs with the ID.
  if (QTreeWidgetItem* item = FindIPNodeItem(ID)) RemoveItem(item);
  FProject->RemoveVResIPMap(ID);
  ProjectChange();
}

QTreeWidgetItem* TProjectViewFrame::AddBuildingItem(TBuilding& building) {
  // Treating Unassigned as greater keeps it after every building.
  const int index = SortedIndex(Root(), [&](QTreeWidgetItem* sibling) {
    if (sibling == FUnknownBuildingNode) return true;
    const TBuilding* other = RefOf<TBuilding>(sibling);
    return other != nullptr && TBuildingCompare(*other, building) > 0;
  });
  return NewItem(Root(), index, titBuilding, &building, building.ID);
}

void TProjectViewFrame::OnAddBuilding(TBuilding& building) {
  // The IP view shows no buildings, but the project is still marked changed.
  if (FViewType == pvtBuilding) AddBuildingItem(building);
  ProjectChange();
}

void TProjectViewFrame::OnUpdateBuilding(TBuilding& building) {
  if (FViewType == pvtBuilding) {
    if (QTreeWidgetItem* item = FindItem(titBuilding, building.ID)) {
      SetCaption(item);
      // A new number can change the building's place among its siblings.
      MoveToKeyPlace(item);
    }
  }
  ProjectChange();
}

void TProjectViewFrame::OnDeleteBuilding(const std::string& ID) {
  if (FViewType == pvtBuilding) {
    if (QTreeWidgetItem* item = FindItem(titBuilding, ID)) {
      // Each pass moves the first child away, so the loop ends when the building item is empty;
      // each node is sorted into Unassigned.
      while (item->childCount() > 0) {
        QTreeWidgetItem* child = item->child(0);
        // Unassigned appears only when a node needs it.
        QTreeWidgetItem* unassigned = UnassignedItem();
        const TIPNode* node = RefOf<TIPNode>(child);
        MoveItem(child, unassigned, SortedIndex(unassigned, [&](QTreeWidgetItem* sibling) {
                   const TIPNode* other = RefOf<TIPNode>(sibling);
                   return other != nullptr && TIPNodeCompare(*other, *node) > 0;
                 }));
      }
      RemoveItem(item);
    }
  }
  ProjectChange();
}

// The group comes from the selection, not from the device: the selected item must be the group
// itself or the IP node that holds it. Any other selection gives null.
QTreeWidgetItem* TProjectViewFrame::DeviceGroup(TTreeItemType groupType) const {
  QTreeWidgetItem* selected = FProjectTree->currentItem();
  if (selected == nullptr) return nullptr;
  const TTreeItemType type = ItemData(selected).ItemType;
  if (type == groupType) return selected;
  // An IP node page is shown: its groups stand in the order common stations, door stations, monitors.
  for (int i = 0; i < selected->childCount(); ++i)
    if (ItemData(selected->child(i)).ItemType == groupType) return selected->child(i);
  return nullptr;
}

void TProjectViewFrame::AddDeviceItem(TTreeItemType groupType, TTreeItemType deviceType,
                                      TBaseDeviceNode& device) {
  // Without a matching group the tree is left alone, but the change is still reported.
  if (QTreeWidgetItem* group = DeviceGroup(groupType)) {
    const int index = SortedIndex(group, [&](QTreeWidgetItem* sibling) {
      // Siblings are ordered by their captions, which are device addresses, through CompareAddr.
      return CompareAddr(sibling->text(0).toStdString(), device.Addr) > 0;
    });
    NewItem(group, index, deviceType, &device, device.ID);
  }
  ProjectChange();
}

void TProjectViewFrame::DeleteDeviceItem(TTreeItemType groupType, const std::string& addr) {
  QTreeWidgetItem* group = DeviceGroup(groupType);
  if (group == nullptr) return;
  for (int i = 0; i < group->childCount(); ++i) {
    // Matches the caption text, which is the address set by SetCaption; only the first match is
    // removed.
    if (group->child(i)->text(0).toStdString() == addr) {
      RemoveItem(group->child(i));
      return;
    }
  }
}

void TProjectViewFrame::DisableVideoResourceOf(QTreeWidgetItem* groupItem, const std::string& addr) {
  // A group's parent is its IP node item. The address is read as a decimal video resource ID, and
  // an address that ParseDecimal rejects does nothing.
  TIPNode* node = groupItem != nullptr ? RefOf<TIPNode>(groupItem->parent()) : nullptr;
  const std::optional<int32_t> resID = ParseDecimal(addr);
  if (node == nullptr || !resID) return;
  // The station's video goes away with it, and so does every mapping onto that video.
  if (TVideoResource* resource = node->VideoResources.FindByResID(*resID)) {
    resource->Enabled = false;
    FProject->RemoveVResMap(node->ID, resource->ID);
  }
}

void TProjectViewFrame::OnAddCSNode(TBaseDeviceNode& device) {
  AddDeviceItem(titCSGroup, titCS, device);
}
void TProjectViewFrame::OnAddDSNode(TBaseDeviceNode& device) {
  AddDeviceItem(titDSGroup, titDS, device);
}
void TProjectViewFrame::OnAddIMNode(TBaseDeviceNode& device) {
  AddDeviceItem(titIMGroup, titIM, device);
}
void TProjectViewFrame::OnUpdateCSNode(TBaseDeviceNode&) {
  ProjectChange();
}
void TProjectViewFrame::OnUpdateDSNode(TBaseDeviceNode&) {
  ProjectChange();
}
void TProjectViewFrame::OnUpdateIMNode(TBaseDeviceNode&) {
  ProjectChange();
}

void TProjectViewFrame::OnDeleteCSNode(const std::string& addr) {
  DeleteDeviceItem(titCSGroup, addr);
  // The group is looked up again after the device item went; it is still found through the
  // selection, which is the group or the node.
  DisableVideoResourceOf(DeviceGroup(titCSGroup), addr);
  ProjectChange();
}

void TProjectViewFrame::OnDeleteDSNode(const std::string& addr) {
  DeleteDeviceItem(titDSGroup, addr);
  DisableVideoResourceOf(DeviceGroup(titDSGroup), addr);
  ProjectChange();
}

void TProjectViewFrame::OnDeleteIMNode(const std::string& addr) {
  DeleteDeviceItem(titIMGroup, addr);
  // Unlike the other two deletes, no video resource is disabled here.
  ProjectChange();
}

// ---- pages ----

void TProjectViewFrame::TreeCurrentChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
  // Ignored while the tree is cleared or filled, so no page is committed or built for half-made
  // items.
  if (FInClear) return;
  // The page being left finishes its edits first; when it refuses, the selection goes back to it.
  if (!RunAction([this] { CommitPage(); })) {
    const QSignalBlocker blocker(FProjectTree);
    // The blocker keeps this revert from coming back into this handler.
    FProjectTree->setCurrentItem(previous);
    return;
  }
  // ShowPage destroys the old page first, so if building the new one fails the content area stays
  // empty.
  RunAction([&] { ShowPage(current); });
}

void TProjectViewFrame::DestroyPage() {
  if (FContentFrame == nullptr) return;
  // The pointer is cleared and the widget taken back from the scroll area before delete, so
  // neither one still holds the deleted page.
  TBaseContentFrame* page = FContentFrame;
  FContentFrame = nullptr;
  FContentBox->takeWidget();
  delete page;
}

TPageSubject TProjectViewFrame::SubjectOf(const QTreeWidgetItem* item) {
  const TTreeItem& data = ItemData(item);
  TPageSubject subject{data.ItemType, data.RefObj, nullptr};
  // Walks up from the item, itself included, to the nearest IP node, so group and device pages
  // learn their node; items above any node leave it null.
  for (const QTreeWidgetItem* up = item; up != nullptr && subject.IPNode == nullptr; up = up->parent())
    subject.IPNode = RefOf<TIPNode>(up);
  return subject;
}

void TProjectViewFrame::ShowPage(QTreeWidgetItem* item) {
  DestroyPage();
  if (item == nullptr) return;
  const TPageSubject subject = SubjectOf(item);
  std::unique_ptr<TBaseContentFrame> page = FPages->CreatePage(subject);
  // The table may have no page for this subject; the content area then stays empty.
  if (page == nullptr) return;
  // The reference is set before the project because device table pages take their building scope
  // from it.
  page->SetRefObj(subject.RefObj);
  page->SetProjectFrame(this);
  page->SetProject(FProject.get());
  // From here the frame holds the page as a raw pointer, and DestroyPage deletes it.
  FContentFrame = page.release();
  FContentBox->setWidget(FContentFrame);
  FContentFrame->show();
}

}  // namespace kvz::ui
