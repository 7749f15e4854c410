// The project tree: its shape in both views, how it follows the pages' changes, which page each item
// shows, and the project page's property and utility tabs.

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTreeWidget>

#include "UiTestSupport.h"
#include "views/PageTable.h"
#include "views/project/ProjectContentFrame.h"
#include "views/project/ProjectViewFrame.h"

using namespace kvz;
using namespace kvz::ui;

namespace {

// Tests for the project frame that build a small project in code, load it into a TProjectViewFrame
// and compare the tree, the selection and the page on show with what is expected. Each tree is
// compared as one string from Dump, so a single comparison checks captions, order and nesting
// together. Change tests follow one order: they change the project model directly and then call
// the frame's matching On… handler, which must find the model already in its new state.
// TFrameFixture holds the installation, the scripted user and the frame for one test. Its Select
// helper moves the tree's current item, which is what makes the frame swap its content page.
TBuilding& AddBuilding(TProject& project, const std::string& no, const std::string& name) {
  auto building = std::make_unique<TBuilding>();
  building->BuildingNo = no;
  building->Name = name;
  building->ID = "B" + no;
  return project.Buildings.SortAdd(std::move(building));
}

TIPNode& AddNode(TProject& project, int nodeID, TIPNodeType type, const std::string& building) {
  auto node = std::make_unique<TIPNode>();
  node->ID = "N" + std::to_string(nodeID);
  node->NodeID = nodeID;
  node->IP = "10.0.0." + std::to_string(nodeID);
  node->Building = building;
  node->SetIPNodeType(type);
  return project.IPNodes.SortAdd(std::move(node));
}

// The addresses double as captions. SampleProject adds "02" before "01", yet the expected tree
// reads [01,02], so the list's own sort sets the order.
template <typename T>
void AddDevice(TDeviceNodes* list, const std::string& addr) {
  auto device = std::make_unique<T>();
  device->Addr = addr;
  device->ID = "D" + addr;
  list->SortAdd(std::move(device));
}

// Resources start enabled so that the door-station deletion test can see them switched off.
TVideoResource& AddResource(TIPNode& node, int resID, const std::string& ID) {
  auto resource = std::make_unique<TVideoResource>();
  resource->ResID = resID;
  resource->ID = ID;
  resource->Enabled = true;
  return node.VideoResources.SortAdd(std::move(resource));
}

// Buildings 2 and 9; a common-station node and a door-station-and-monitor node in building 2, a
// door-station node in building 9, a guard unit without building and a monitor node whose building is gone.
std::unique_ptr<TProject> SampleProject() {
  // Building 9 is added before building 2 so that the order "2-North" before "9-South" has to come
  // from sorting, not from insertion. Node 8 names building "B-gone", which no building has, so in
  // the building view it belongs under Unassigned just like node 7 with its empty building.
  auto project = std::make_unique<TProject>();
  project->Name = "Site";
  AddBuilding(*project, "9", "South");
  AddBuilding(*project, "2", "North");
  TIPNode& cs = AddNode(*project, 1, ipntCS, "B2");
  AddDevice<TCSNode>(cs.CSNodes(), "02");
  AddDevice<TCSNode>(cs.CSNodes(), "01");
  TIPNode& ds = AddNode(*project, 2, ipntDS, "B9");
  AddDevice<TDSNode>(ds.DSNodes(), "01");
  AddDevice<TDSNode>(ds.DSNodes(), "02");
  TIPNode& dsim = AddNode(*project, 5, ipntDSandIM, "B2");
  AddDevice<TDSNode>(dsim.DSNodes(), "01");
  AddDevice<TIMNode>(dsim.IMNodes(), "03");
  AddNode(*project, 7, ipntGL, "");
  AddNode(*project, 8, IpntIM, "B-gone");
  return project;
}

// The tree as text: caption[children], siblings separated by commas.
QString Dump(const QTreeWidgetItem* item) {
  QString text = item->text(0);
  if (item->childCount() == 0) return text;
  QStringList children;
  for (int i = 0; i < item->childCount(); ++i) children << Dump(item->child(i));
  return text + "[" + children.join(",") + "]";
}

// Captions such as "Door Stations" occur under several nodes; only the first item Qt's recursive
// search returns is used.
QTreeWidgetItem* FindCaption(QTreeWidget* tree, const QString& caption) {
  const auto items = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
  return items.isEmpty() ? nullptr : items.first();
}

class TFrameFixture {
 public:
  // The view type is set before the project is handed over, which moves ownership of the project
  // into the frame.
  explicit TFrameFixture(TProjectViewType viewType) {
    Frame.SetViewType(viewType);
    Frame.NewProject(Installation.ProjectDir() + "/Site.pf", SampleProject());
    Frame.resize(900, 600);
  }
  // Only top-level item 0, the project root, is dumped.
  QString Tree() const { return Dump(Frame.ProjectTree()->topLevelItem(0)); }
  TProject& Project() { return *Frame.Project(); }
  void Select(const QString& caption) {
    QTreeWidgetItem* item = FindCaption(Frame.ProjectTree(), caption);
    // If this check fails, QVERIFY2 returns from Select only; the calling test goes on with the
    // old current item.
    QVERIFY2(item != nullptr, qPrintable(caption));
    Frame.ProjectTree()->setCurrentItem(item);
  }

  // These members are declared before Frame, so they are constructed before the frame and
  // destroyed after it.
  test::TTestInstallation Installation;
  test::TScriptedUser User;
  TProjectViewFrame Frame;
};

}  // namespace

class TestProjectFrame : public QObject {
  Q_OBJECT
 private slots:
  void treeByIPNode();
  void treeByBuilding();
  void buildingNumberEditMovesItsItem();
  void nodeIDEditMovesItsItemAndKeepsTheSelection();
  void nodeTypeChangeReplacesItsGroups();
  void deletedBuildingHandsItsNodesToUnassigned();
  void unassignedIsCreatedWhenFirstNeededAndStaysLast();
  void addedItemsTakeTheirSortedPlace();
  void deletingADoorStationTakesItsVideoAway();
  void itemsShowTheirPages();
  void pageTableDecidesWhatEachItemShows();
  void viewSwitchRebuildsOnlyOnChange();
  void propertyTabWritesBackWhenLeft();
  void nameListImportMarksTheProjectModified();
  void nameListExportKeepsNamesTheCodePageLacks();
  void projectPageReopensOnItsLastTab();
};

// In the IP view nodes hang directly under the root in NodeID order. Node 7, a guard unit, has no
// groups at all. Node 8 keeps an empty Indoor Monitors group.
void TestProjectFrame::treeByIPNode() {
  TFrameFixture f(pvtIP);
  QCOMPARE(
      f.Tree(),
      QString(
          "Site[1(10.0.0.1)[Common Stations[01,02]],2(10.0.0.2)[Door Stations[01,02]],"
          "5(10.0.0.5)[Door Stations[01],Indoor Monitors[03]],7(10.0.0.7),8(10.0.0.8)[Indoor Monitors]]"));
  // After loading, the root is expanded and is the current item.
  QVERIFY(f.Frame.ProjectTree()->topLevelItem(0)->isExpanded());
  QCOMPARE(f.Frame.ProjectTree()->currentItem(), f.Frame.ProjectTree()->topLevelItem(0));
}

// In the building view buildings are ordered by number and captioned "number-name". Nodes with no
// building or an unknown one gather under Unassigned, which comes last.
void TestProjectFrame::treeByBuilding() {
  TFrameFixture f(pvtBuilding);
  QCOMPARE(f.Tree(), QString("Site[2-North[1(10.0.0.1)[Common Stations[01,02]],"
                             "5(10.0.0.5)[Door Stations[01],Indoor Monitors[03]]],"
                             "9-South[2(10.0.0.2)[Door Stations[01,02]]],"
                             "Unassigned[7(10.0.0.7),8(10.0.0.8)[Indoor Monitors]]]"));
}

void TestProjectFrame::buildingNumberEditMovesItsItem() {
  TFrameFixture f(pvtBuilding);
  TBuilding* south = f.Project().Buildings.GetByID("B9");
  south->BuildingNo = "1";
  // Only the model has changed so far; the frame re-sorts the building's item when it is told.
  f.Frame.OnUpdateBuilding(*south);
  const QTreeWidgetItem* root = f.Frame.ProjectTree()->topLevelItem(0);
  QCOMPARE(root->child(0)->text(0), QString("1-South"));
  QCOMPARE(root->child(0)->child(0)->text(0), QString("2(10.0.0.2)"));  // its nodes go along
  QCOMPARE(root->child(1)->text(0), QString("2-North"));
  QCOMPARE(root->child(2)->text(0), QString("Unassigned"));

  south->BuildingNo = "99";  // ordinal order: "99" after "2", and Unassigned stays last
  f.Frame.OnUpdateBuilding(*south);
  QCOMPARE(root->child(1)->text(0), QString("99-South"));
  QCOMPARE(root->child(2)->text(0), QString("Unassigned"));
  QVERIFY(f.Project().Modifyed);
}

// The pointer taken here is compared after the update. So the test requires that the same item is
// moved, keeping its selection and its expanded state, rather than being replaced.
void TestProjectFrame::nodeIDEditMovesItsItemAndKeepsTheSelection() {
  TFrameFixture f(pvtIP);
  f.Select("2(10.0.0.2)");
  QTreeWidgetItem* item = f.Frame.ProjectTree()->currentItem();
  item->setExpanded(true);
  TIPNode* node = f.Project().IPNodes.GetNodeByID("N2");
  node->NodeID = 6;
  f.Frame.OnUpdateIPNode(*node);
  const QTreeWidgetItem* root = f.Frame.ProjectTree()->topLevelItem(0);
  QCOMPARE(root->child(1)->text(0), QString("5(10.0.0.5)"));
  QCOMPARE(root->child(2)->text(0), QString("6(10.0.0.2)"));
  // The moved node still carries its Door Stations group with both devices.
  QCOMPARE(root->child(2)->child(0)->childCount(), 2);
  QCOMPARE(f.Frame.ProjectTree()->currentItem(), item);
  QVERIFY(item->isExpanded());

  // Node IDs sort as numbers: 10 goes after 8 rather than between 1 and 2 as text would put it.
  node->NodeID = 10;
  f.Frame.OnUpdateIPNode(*node);
  QCOMPARE(root->child(root->childCount() - 1)->text(0), QString("10(10.0.0.2)"));
  node->NodeID = 0;
  f.Frame.OnUpdateIPNode(*node);
  QCOMPARE(root->child(0)->text(0), QString("0(10.0.0.2)"));
}

void TestProjectFrame::nodeTypeChangeReplacesItsGroups() {
  TFrameFixture f(pvtBuilding);
  TIPNode* node = f.Project().IPNodes.GetNodeByID("N2");
  node->SetIPNodeType(ipntCS);
  // The tree then shows an empty Common Stations group where Door Stations used to be.
  f.Frame.OnUpdateIPNode(*node);
  QVERIFY(f.Tree().contains("9-South[2(10.0.0.2)[Common Stations]]"));

  node->Building = "B2";  // a move to another building follows the node
  f.Frame.OnUpdateIPNode(*node);
  QVERIFY(f.Tree().contains("2-North[1(10.0.0.1)[Common Stations[01,02]],2(10.0.0.2)[Common Stations],5("));
}

void TestProjectFrame::deletedBuildingHandsItsNodesToUnassigned() {
  TFrameFixture f(pvtBuilding);
  // This is the caller's order: remove the building, clear the nodes' references to it, then
  // notify the frame.
  f.Project().Buildings.DeleteByID("B2");
  f.Project().IPNodes.RemoveBuildingRef("B2");
  f.Frame.OnDeleteBuilding("B2");
  QCOMPARE(
      f.Tree(),
      QString(
          "Site[9-South[2(10.0.0.2)[Door Stations[01,02]]],"
          "Unassigned[1(10.0.0.1)[Common Stations[01,02]],"
          "5(10.0.0.5)[Door Stations[01],Indoor Monitors[03]],7(10.0.0.7),8(10.0.0.8)[Indoor Monitors]]]"));
}

void TestProjectFrame::unassignedIsCreatedWhenFirstNeededAndStaysLast() {
  // A fixture is not used because this test needs a project of its own, with no node lacking a
  // building.
  test::TTestInstallation installation;
  test::TScriptedUser user;
  auto project = std::make_unique<TProject>();
  project->Name = "P";
  AddBuilding(*project, "1", "A");
  AddBuilding(*project, "3", "C");
  AddNode(*project, 4, ipntGL, "B1");
  TProjectViewFrame frame;
  frame.SetViewType(pvtBuilding);
  frame.NewProject(installation.ProjectDir() + "/P.pf", std::move(project));
  QCOMPARE(Dump(frame.ProjectTree()->topLevelItem(0)), QString("P[1-A[4(10.0.0.4)],3-C]"));

  frame.Project()->Buildings.DeleteByID("B3");  // a building without nodes leaves nobody to take in
  frame.OnDeleteBuilding("B3");
  QCOMPARE(Dump(frame.ProjectTree()->topLevelItem(0)), QString("P[1-A[4(10.0.0.4)]]"));

  frame.Project()->Buildings.DeleteByID("B1");
  frame.Project()->IPNodes.RemoveBuildingRef("B1");
  frame.OnDeleteBuilding("B1");
  // Unassigned appears only once building 1's node has lost its building.
  QCOMPARE(Dump(frame.ProjectTree()->topLevelItem(0)), QString("P[Unassigned[4(10.0.0.4)]]"));

  // The new building "5" goes in front of Unassigned even though it was added after it.
  frame.OnAddBuilding(AddBuilding(*frame.Project(), "5", "E"));
  QCOMPARE(Dump(frame.ProjectTree()->topLevelItem(0)), QString("P[5-E,Unassigned[4(10.0.0.4)]]"));
}

void TestProjectFrame::addedItemsTakeTheirSortedPlace() {
  TFrameFixture f(pvtBuilding);
  f.Frame.OnAddBuilding(AddBuilding(f.Project(), "3", "Middle"));
  // Node 3 in building 2 lands between nodes 1 and 5; node 4 goes under the building "3" added
  // just before.
  f.Frame.OnAddIPNode(AddNode(f.Project(), 3, ipntGL, "B2"));
  f.Frame.OnAddIPNode(AddNode(f.Project(), 4, ipntGL, "B3"));
  QVERIFY(f.Tree().contains("2-North[1(10.0.0.1)[Common Stations[01,02]],3(10.0.0.3),5(10.0.0.5)"));
  QVERIFY(f.Tree().contains("3-Middle[4(10.0.0.4)],9-South"));

  // A monitor added on the page of a door-station-and-monitor node goes into its second group.
  f.Select("5(10.0.0.5)");
  TIPNode* node = f.Project().IPNodes.GetNodeByID("N5");
  // Each device is put into the model first and then announced; the frame takes the device object
  // from the node's list.
  AddDevice<TIMNode>(node->IMNodes(), "01");
  f.Frame.OnAddIMNode(*node->IMNodes()->GetNodeByAddr("01"));
  AddDevice<TDSNode>(node->DSNodes(), "10");
  f.Frame.OnAddDSNode(*node->DSNodes()->GetNodeByAddr("10"));
  QVERIFY(f.Tree().contains("5(10.0.0.5)[Door Stations[01,10],Indoor Monitors[01,03]]"));
}

// Node 2 gets two resources of its own, ResID 2 and ResID 1, and node 7 gets a mapped resource
// that points at node 2's V2. Deleting door station "02" must disable V2 and the mapping while
// leaving ResID 1 enabled.
void TestProjectFrame::deletingADoorStationTakesItsVideoAway() {
  TFrameFixture f(pvtIP);
  TIPNode* doorNode = f.Project().IPNodes.GetNodeByID("N2");
  TVideoResource& own = AddResource(*doorNode, 2, "V2");
  AddResource(*doorNode, 1, "V1");
  TIPNode* watcher = f.Project().IPNodes.GetNodeByID("N7");
  TVideoResource& mapped = AddResource(*watcher, 1, "W1");
  mapped.ResProp = rpMap;
  mapped.MapNodeID = "N2";
  mapped.MapResID = "V2";

  f.Select("2(10.0.0.2)");
  f.Frame.ProjectTree()->currentItem()->setExpanded(true);
  // Node 2 is expanded first, and the next line checks that the "Door Stations" item found is node
  // 2's group.
  f.Select("Door Stations");
  QCOMPARE(f.Frame.ProjectTree()->currentItem()->parent()->text(0), QString("2(10.0.0.2)"));
  doorNode->DSNodes()->DeleteByAddr("02");
  f.Frame.OnDeleteDSNode("02");
  QVERIFY(f.Tree().contains("2(10.0.0.2)[Door Stations[01]]"));
  QVERIFY(!own.Enabled);
  QVERIFY(doorNode->VideoResources.FindByResID(1)->Enabled);
  QVERIFY(!mapped.Enabled);
  QVERIFY(mapped.MapResID.empty());
  // Deleting a door station must also mark the project modified.
  QVERIFY(f.Project().Modifyed);
}

// In the building view the root's page is the project page, tied to the fixture's project, while
// Unassigned shows no page at all.
void TestProjectFrame::itemsShowTheirPages() {
  TFrameFixture f(pvtBuilding);
  QVERIFY(qobject_cast<TProjectContentFrame*>(f.Frame.ContentFrame()) != nullptr);
  QCOMPARE(f.Frame.ContentFrame()->Project(), &f.Project());
  f.Select("Unassigned");
  QVERIFY(f.Frame.ContentFrame() == nullptr);
  f.Select("Site");
  QVERIFY(qobject_cast<TProjectContentFrame*>(f.Frame.ContentFrame()) != nullptr);
}

// A page that keeps what it was made for.
class TSubjectPage : public TBaseContentFrame {
 public:
  explicit TSubjectPage(const TPageSubject& subject) : Subject(subject) {}
  TPageSubject Subject;
};

void TestProjectFrame::pageTableDecidesWhatEachItemShows() {
  TFrameFixture f(pvtIP);
  const auto subjectPage = [](const TPageSubject& subject) {
    return std::make_unique<TSubjectPage>(subject);
  };
  // Only Door Stations groups and single door stations have entries in this table; every other
  // item kind shows no page.
  const TPageTable pages{{titDSGroup, subjectPage}, {titDS, subjectPage}};
  f.Frame.SetPageTable(pages);
  // In the IP view the root's children are nodes 1, 2, 5, 7 and 8, so index 1 is node 2.
  QTreeWidgetItem* node = f.Frame.ProjectTree()->topLevelItem(0)->child(1);  // door-station node 2
  TIPNode* nodeTwo = f.Project().IPNodes.GetNodeByID("N2");
  QVERIFY(nodeTwo != nullptr);

  // A group's page gets the list and the node it belongs to; a device's page the device and the node.
  f.Frame.ProjectTree()->setCurrentItem(node->child(0));
  auto* page = dynamic_cast<TSubjectPage*>(f.Frame.ContentFrame());
  QVERIFY(page != nullptr);
  QCOMPARE(page->Subject.ItemType, titDSGroup);
  QVERIFY(std::get<TDeviceNodes*>(page->RefObj()) == nodeTwo->DSNodes());
  QCOMPARE(page->Subject.IPNode, nodeTwo);
  QCOMPARE(page->Project(), &f.Project());
  QCOMPARE(page->ProjectFrame(), &f.Frame);

  // Child 1 of the group is door station "02", which is entry 1 of the node's DSNodes list.
  f.Frame.ProjectTree()->setCurrentItem(node->child(0)->child(1));
  page = dynamic_cast<TSubjectPage*>(f.Frame.ContentFrame());
  QVERIFY(page != nullptr);
  QVERIFY(std::get<TBaseDeviceNode*>(page->RefObj()) == &(*nodeTwo->DSNodes())[1]);
  QCOMPARE(page->Subject.IPNode, nodeTwo);

  // Kinds without an entry show no page: the IP node itself, and the root of this table.
  f.Frame.ProjectTree()->setCurrentItem(node);
  QVERIFY(f.Frame.ContentFrame() == nullptr);
  f.Select("Site");
  QVERIFY(f.Frame.ContentFrame() == nullptr);
}

void TestProjectFrame::viewSwitchRebuildsOnlyOnChange() {
  TFrameFixture f(pvtIP);
  f.Select("7(10.0.0.7)");
  // Setting the view type that is already in use leaves the tree and its selection alone.
  f.Frame.SetViewType(pvtIP);
  QCOMPARE(f.Frame.ProjectTree()->currentItem()->text(0), QString("7(10.0.0.7)"));
  // A real change rebuilds the tree, selects the root again and reopens the project page.
  f.Frame.SetViewType(pvtBuilding);
  QCOMPARE(f.Frame.ProjectTree()->currentItem(), f.Frame.ProjectTree()->topLevelItem(0));
  QVERIFY(qobject_cast<TProjectContentFrame*>(f.Frame.ContentFrame()) != nullptr);
  QVERIFY(f.Tree().startsWith("Site[2-North["));
}

void TestProjectFrame::propertyTabWritesBackWhenLeft() {
  TFrameFixture f(pvtIP);
  // The flag is cleared so that only the edits below can set it again.
  f.Project().Modifyed = false;
  // Counts the frame's OnProjectChange emissions: one when the first edit is made, one more when
  // the values are written back.
  QSignalSpy changes(&f.Frame, &TBaseProjectFrame::OnProjectChange);
  TBaseContentFrame* page = f.Frame.ContentFrame();
  page->findChild<QLineEdit*>("Edit_Name")->setText("Renamed");
  page->findChild<QCheckBox*>("CheckBox_UnicodeEnable")->setChecked(true);
  QCOMPARE(f.Project().Name, std::string("Site"));  // nothing written while the tab is shown
  QVERIFY(f.Project().Modifyed);                    // but Save is offered from the first edit
  QCOMPARE(changes.count(), 1);

  // A group page: it changes nothing itself (an IP node's page gives a node without video sources its 24).
  f.Select("Common Stations");
  QCOMPARE(f.Project().Name, std::string("Renamed"));
  QVERIFY(f.Project().EnableUnicode);
  QCOMPARE(changes.count(), 2);
  QCOMPARE(f.Frame.ProjectTree()->topLevelItem(0)->text(0), QString("Renamed"));

  f.Project().Modifyed = false;
  f.Select("Renamed");  // showing the values again is no change
  f.Select("Common Stations");
  QCOMPARE(changes.count(), 2);
  QVERIFY(!f.Project().Modifyed);
}

void TestProjectFrame::nameListImportMarksTheProjectModified() {
  TFrameFixture f(pvtIP);
  auto* page = qobject_cast<TProjectContentFrame*>(f.Frame.ContentFrame());
  const QString nameList = f.Installation.ProjectDir() + "/NameList.csv";
  f.User.FileNames = {nameList};
  // Export writes every current name, including node 1's empty one, into the file that the
  // scripted user picks.
  page->findChild<QPushButton*>("Btn_ExportNameList")->click();
  QCOMPARE(f.User.FileDialogs[0].FileName, QString("NameList.csv"));
  QCOMPARE(f.User.FileDialogs[0].Filter, QString("csv file|*.csv|all file|*.*"));
  QFile exported(nameList);
  QVERIFY(exported.open(QIODevice::ReadOnly));
  QVERIFY(exported.readLine().startsWith("ID,TYPE,IP,GATEWAY_SN,ADDR,INPUT,NAME"));
  exported.close();

  // A name changed after the export is set back by the import, which proves the import read the
  // file.
  f.Project().IPNodes.GetNodeByID("N1")->Name = "changed";
  f.Project().Modifyed = false;
  f.User.FileNames = {nameList};
  page->findChild<QPushButton*>("Btn_ImportNameList")->click();
  QVERIFY(f.Project().Modifyed);
  QCOMPARE(f.Project().IPNodes.GetNodeByID("N1")->Name, std::string());
  QVERIFY(f.User.Messages.empty());

  // A file that is not a name list changes nothing and says so.
  f.Project().Modifyed = false;
  QFile other(f.Installation.ProjectDir() + "/other.csv");
  QVERIFY(other.open(QIODevice::WriteOnly));
  other.write("just,some,columns\r\n");
  other.close();
  f.User.FileNames = {other.fileName()};
  page->findChild<QPushButton*>("Btn_ImportNameList")->click();
  QCOMPARE(f.User.Messages.size(), size_t(1));
  QVERIFY(f.User.Messages[0].Text.contains("other.csv"));
  QVERIFY(!f.Project().Modifyed);
}

void TestProjectFrame::nameListExportKeepsNamesTheCodePageLacks() {
  TFrameFixture f(pvtIP);
  auto* page = qobject_cast<TProjectContentFrame*>(f.Frame.ContentFrame());
  const QString nameList = f.Installation.ProjectDir() + "/NameList.csv";
  // The name mixes Cyrillic, CJK and accented Latin letters; the export and import round trip must
  // give it back byte for byte.
  const std::string name = "Вход 北 Ü";
  f.Project().IPNodes.GetNodeByID("N1")->Name = name;
  f.User.FileNames = {nameList};
  page->findChild<QPushButton*>("Btn_ExportNameList")->click();

  f.Project().IPNodes.GetNodeByID("N1")->Name = "lost";
  f.User.FileNames = {nameList};
  page->findChild<QPushButton*>("Btn_ImportNameList")->click();
  QCOMPARE(f.Project().IPNodes.GetNodeByID("N1")->Name, name);
  QVERIFY(f.User.Messages.empty());
}

void TestProjectFrame::projectPageReopensOnItsLastTab() {
  TFrameFixture f(pvtIP);
  // The project page opens on its property tab.
  auto* tabs = f.Frame.ContentFrame()->findChild<QTabWidget*>("PageControl");
  QCOMPARE(tabs->currentWidget()->objectName(), QString("Page_Property"));
  tabs->setCurrentWidget(tabs->findChild<QWidget*>("Page_Utility"));
  f.Select("1(10.0.0.1)");
  f.Select("Site");
  // The page was rebuilt after the other selection, so the tab widget is looked up again; it still
  // opens on the tab that was left.
  tabs = f.Frame.ContentFrame()->findChild<QTabWidget*>("PageControl");
  QCOMPARE(tabs->currentWidget()->objectName(), QString("Page_Utility"));
  tabs->setCurrentIndex(0);  // leave the memory as the other tests expect it
  f.Select("1(10.0.0.1)");
}

KVZ_UI_TEST_MAIN(TestProjectFrame)
#include "test_projectframe.moc"
