#pragma once

#include <QString>

#include <memory>
#include <string>

#include "app/BaseContentFrameUnit.h"
#include "app/BaseFrameUnit.h"
#include "project/ProjectData.h"

class QScrollArea;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

namespace kvz::ui {

class TPageTable;
struct TPageSubject;

enum TProjectViewType { pvtIP = 0, pvtBuilding = 1 };

enum TTreeItemType {
  titProject = 0,
  titIPNode_None = 1,
  titIPNode_GL = 2,
  titIPNode_CS = 3,
  titIPNode_DS = 4,
  titIPNode_IM = 5,
  titIPNode_DSIM = 6,
  titBuilding = 7,
  titDSGroup = 8,
  titDS = 9,
  titCSGroup = 10,
  titCS = 11,
  titIMGroup = 12,
  titIM = 13,
  titNone = 14,
};

// What a tree item shows. ID keeps the object ID of an IP node, building or device, so the item is found
// again after its object left the model.
struct TTreeItem {
  TTreeItemType ItemType = titNone;
  TRefObj RefObj;
  std::string ID;
};

// Owns the open project and the name of its file; the main window talks to the project through it.
class TBaseProjectFrame : public TBaseFrame {
  Q_OBJECT
 public:
  explicit TBaseProjectFrame(QWidget* parent = nullptr) : TBaseFrame(parent) {}

  TProject* Project() const { return FProject.get(); }
  const QString& FileName() const { return FFileName; }
  bool Modifyed() const { return FProject != nullptr && FProject->Modifyed; }

  TProjectViewType ViewType() const { return FViewType; }
  void SetViewType(TProjectViewType value);

  // Takes the new project, remembers the file name and saves the project there at once.
  virtual void NewProject(const QString& fileName, std::unique_ptr<TProject> project);
  // Loads the file. A file that is not a project or holds a wrong value ends the action with an error that
  // names the file and the problem; the frame then holds no project.
  virtual void LoadProject(const QString& fileName);
  virtual void SaveProject();
  virtual void SaveAs(const QString& fileName);
  // Lets the shown page finish its pending edits before the project is saved or closed.
  virtual void CommitPage() {}

  // Every change of the model ends here: the project is marked modified and the main window told.
  void ProjectChange();

 signals:
  void OnProjectChange();

 protected:
  virtual void ClearView() {}
  virtual void RebuildView() {}

  std::unique_ptr<TProject> FProject;
  QString FFileName;
  TProjectViewType FViewType = pvtIP;
};

// The open project: the tree on the left, the page of the selected item on the right. Pages report their
// changes through the On... operations, which keep the tree in step and mark the project modified.
class TProjectViewFrame : public TBaseProjectFrame {
  Q_OBJECT
 public:
  explicit TProjectViewFrame(QWidget* parent = nullptr);
  ~TProjectViewFrame() override;

  void ApplyLanguage() override;
  void CommitPage() override;

  void OnAddIPNode(TIPNode& node);
  void OnUpdateIPNode(TIPNode& node);
  void OnDeleteIPNode(const std::string& ID);
  void OnAddBuilding(TBuilding& building);
  void OnUpdateBuilding(TBuilding& building);
  void OnDeleteBuilding(const std::string& ID);
  // Device notifications act on the group of the selected item (a group page or an IP node page is
  // shown). The delete notifications come after the device left the model and name it by its address.
  void OnAddCSNode(TBaseDeviceNode& device);
  void OnAddDSNode(TBaseDeviceNode& device);
  void OnAddIMNode(TBaseDeviceNode& device);
  void OnUpdateCSNode(TBaseDeviceNode& device);
  void OnUpdateDSNode(TBaseDeviceNode& device);
  void OnUpdateIMNode(TBaseDeviceNode& device);
  void OnDeleteCSNode(const std::string& addr);
  void OnDeleteDSNode(const std::string& addr);
  void OnDeleteIMNode(const std::string& addr);
  // The project's own values changed (name, description, ticks): the root caption follows.
  void OnUpdateProject();
  // Names and inputs came in from outside (name-list import): every caption is set again.
  void RefreshCaptions();

  // Selects the item of the IP node with that node ID, which shows its page.
  void ShowIPNode(int nodeID);
  QTreeWidget* ProjectTree() const { return FProjectTree; }
  TBaseContentFrame* ContentFrame() const { return FContentFrame; }
  // The pages the tree items show (StandardPages() unless set); the table must outlive the frame.
  void SetPageTable(const TPageTable& pages) { FPages = &pages; }
  static const TTreeItem& ItemData(const QTreeWidgetItem* item);

 protected:
  void ClearView() override;
  void RebuildView() override;

 private:
  QTreeWidgetItem* Root() const;
  QTreeWidgetItem* NewItem(QTreeWidgetItem* parent, int index, TTreeItemType type, const TRefObj& refObj,
                           const std::string& ID);
  void SetCaption(QTreeWidgetItem* item);
  QTreeWidgetItem* AddIPNodeItem(TIPNode& node);
  void AddGroupItems(QTreeWidgetItem* nodeItem, TIPNode& node);
  QTreeWidgetItem* AddBuildingItem(TBuilding& building);
  QTreeWidgetItem* ParentOfIPNode(const TIPNode& node);
  QTreeWidgetItem* UnassignedItem();
  QTreeWidgetItem* FindItem(TTreeItemType type, const std::string& ID) const;
  QTreeWidgetItem* FindIPNodeItem(const std::string& ID) const;
  QTreeWidgetItem* DeviceGroup(TTreeItemType groupType) const;
  void AddDeviceItem(TTreeItemType groupType, TTreeItemType deviceType, TBaseDeviceNode& device);
  void DeleteDeviceItem(TTreeItemType groupType, const std::string& addr);
  void RemoveItem(QTreeWidgetItem* item);
  void MoveItem(QTreeWidgetItem* item, QTreeWidgetItem* parent, int index);
  void MoveToKeyPlace(QTreeWidgetItem* item);
  void DisableVideoResourceOf(QTreeWidgetItem* groupItem, const std::string& addr);

  void TreeCurrentChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
  void ShowPage(QTreeWidgetItem* item);
  static TPageSubject SubjectOf(const QTreeWidgetItem* item);
  void DestroyPage();

  QSplitter* FSplitter = nullptr;
  QTreeWidget* FProjectTree = nullptr;
  QScrollArea* FContentBox = nullptr;
  TBaseContentFrame* FContentFrame = nullptr;
  const TPageTable* FPages = nullptr;
  QTreeWidgetItem* FUnknownBuildingNode = nullptr;
  bool FInClear = false;
};

}  // namespace kvz::ui
