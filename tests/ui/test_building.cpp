// The building grid of the project page and the building page's device lists: posts with their messages,
// delete with its question, the reports that keep the tree in step, the lists' rows and edits, and their
// online check against simulated devices.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTreeWidget>

#include "UiTestSupport.h"
#include "grid/DBGrid.h"
#include "net/UDPCmdTransfer.h"
#include "sim/LoopbackSim.h"
#include "views/building/BuildingConfigFrame.h"
#include "views/building/BuildingContentFrame.h"
#include "views/building/BuildingDeviceListFrame.h"
#include "views/project/ProjectContentFrame.h"
#include "views/project/ProjectViewFrame.h"

using namespace kvz;
using namespace kvz::ui;

namespace {

// The ID is "B" plus the number, so building "3" becomes "B3", the value that AddNode's building
// argument refers to.
void AddBuilding(TProject& project, const std::string& no, const std::string& name) {
  auto building = std::make_unique<TBuilding>();
  building->BuildingNo = no;
  building->Name = name;
  building->ID = "B" + no;
  project.Buildings.SortAdd(std::move(building));
}

TIPNode& AddNode(TProject& project, int nodeID, TIPNodeType type, const std::string& building,
                 const std::string& IP) {
  auto node = std::make_unique<TIPNode>();
  node->ID = "N" + std::to_string(nodeID);
  node->NodeID = nodeID;
  node->IP = IP;
  node->Building = building;
  node->SetIPNodeType(type);
  return project.IPNodes.SortAdd(std::move(node));
}

// Device IDs are the node's ID, a dash and the address, for example "N4-02", which the tests look
// up with GetNodeByID.
template <typename T>
void AddDevice(TIPNode& node, TDeviceNodes* list, const std::string& addr) {
  auto device = std::make_unique<T>();
  device->Addr = addr;
  device->ID = node.ID + "-" + addr;
  device->Name = "Dev" + addr;
  list->SortAdd(std::move(device));
}

// Buildings 2, 3 and 5. Building 3 holds a common-station node (2), a door-station-and-monitor node (4) on
// simulated device 1, a door-station node (6) whose address cannot be sent to, a monitor node (7) on the
// silent simulated device 2 and a guard unit; building 2 a door-station node of its own.
std::unique_ptr<TProject> SampleProject() {
  // Devices are added out of order, "02" before "01", so the lists' rows also show that SortAdd
  // puts them in order.
  auto project = std::make_unique<TProject>();
  project->Name = "Site";
  project->EnableUnicode = true;
  AddBuilding(*project, "2", "North");
  AddBuilding(*project, "3", "Gamma");
  AddBuilding(*project, "5", "Echo");
  TIPNode& cs = AddNode(*project, 2, ipntCS, "B3", testing::DeviceIP(1));
  AddDevice<TCSNode>(cs, cs.CSNodes(), "02");
  AddDevice<TCSNode>(cs, cs.CSNodes(), "01");
  TIPNode& dsim = AddNode(*project, 4, ipntDSandIM, "B3", testing::DeviceIP(1));
  AddDevice<TDSNode>(dsim, dsim.DSNodes(), "01");
  AddDevice<TDSNode>(dsim, dsim.DSNodes(), "02");
  AddDevice<TIMNode>(dsim, dsim.IMNodes(), "05");
  // This node has an empty IP, so its station cannot be reached during the online check.
  TIPNode& ds = AddNode(*project, 6, ipntDS, "B3", "");
  AddDevice<TDSNode>(ds, ds.DSNodes(), "02");
  TIPNode& im = AddNode(*project, 7, IpntIM, "B3", testing::DeviceIP(2));
  AddDevice<TIMNode>(im, im.IMNodes(), "01");
  // The guard unit has no device lists, so it adds a node to building 3 but no rows.
  AddNode(*project, 9, ipntGL, "B3", "10.0.0.9");
  TIPNode& other = AddNode(*project, 8, ipntDS, "B2", "10.0.0.8");
  AddDevice<TDSNode>(other, other.DSNodes(), "01");
  return project;
}

// The text of every record of a grid's record set, field by field: "field=value field=value" per row.
QStringList Rows(const TDBGrid& grid, const std::vector<std::string>& fields) {
  // Rows reads the record set itself, not the grid's view, so sorting or filtering the view does
  // not change its order or count.
  const TMyADODataSet& set = grid.Model().DataSet();
  QStringList rows;
  for (int recNo = 0; recNo < set.RecordCount(); ++recNo) {
    QStringList values;
    for (const std::string& field : fields)
      values << QString::fromStdString(ValueAsString(set.RecordValue(recNo, set.FieldIndex(field))));
    rows << values.join(" ");
  }
  return rows;
}

class TFixture {
 public:
  TFixture() {
    // The view library is loaded before the project opens, so the ViewID column can offer VCS, VDS
    // and VIM.
    test::LoadStationViews(Installation.ProjectDir());
    Frame.SetViewType(pvtBuilding);
    Frame.NewProject(Installation.ProjectDir() + "/Site.pf", SampleProject());
    Frame.resize(1000, 600);
    Frame.show();
  }
  TProject& Project() { return *Frame.Project(); }
  // The captions under the root.
  QStringList TreeBuildings() const {
    const QTreeWidgetItem* root = Frame.ProjectTree()->topLevelItem(0);
    QStringList captions;
    for (int i = 0; i < root->childCount(); ++i) captions << root->child(i)->text(0);
    return captions;
  }

  // The project page's building grid.
  TBuildingConfigFrame& Buildings() {
    auto* page = qobject_cast<TProjectContentFrame*>(Frame.ContentFrame());
    // The building tab is made current before the config frame is looked up on it.
    page->PageControl()->setCurrentWidget(page->findChild<QWidget*>("Page_Building"));
    return *page->findChild<TBuildingConfigFrame*>();
  }
  TDBGrid& BuildingGrid() { return *Buildings().Grid(); }
  void Click(const char* button) { Buildings().findChild<QPushButton*>(button)->click(); }
  // Adds a row; the editor Add opens on it is left without writing, the test types through Type.
  int AddRow() {
    Click("Btn_Add");
    // Escape closes the editor that Add opened without writing anything into the new record.
    if (auto* editor = BuildingGrid().viewport()->findChild<QLineEdit*>())
      QTest::keyClick(editor, Qt::Key_Escape);
    // Deferred deletions are run so the closed editor is gone before the test continues.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The new row is last; with the three sample buildings this returns 3.
    return BuildingGrid().Model().rowCount() - 1;
  }
  // Types into a cell of the record, as the in-place editor does when it closes.
  static void Type(TDBGrid& grid, int recNo, const std::string& field, const QString& text) {
    // This writes through the grid's model, the same path an in-place editor takes when it closes.
    QVERIFY(grid.Model().setData(grid.Model().index(recNo, grid.Model().ColumnOf(field)), text));
  }
  bool Post() {
    // The tests expect this to be false exactly when committing the page showed a message.
    return RunAction([this] { Frame.CommitPage(); });
  }

  // The building page of building 3.
  TBuildingContentFrame& BuildingPage() {
    // The page is found by its tree caption "3-Gamma", searched through the whole tree; first()
    // assumes that caption exists.
    const auto items = Frame.ProjectTree()->findItems("3-Gamma", Qt::MatchExactly | Qt::MatchRecursive);
    Frame.ProjectTree()->setCurrentItem(items.first());
    return *qobject_cast<TBuildingContentFrame*>(Frame.ContentFrame());
  }

  // Installation and User are declared before Frame, so paths, language and answerers are in place
  // before Frame is built, and Frame is destroyed before them.
  test::TTestInstallation Installation;
  test::TScriptedUser User;
  TProjectViewFrame Frame;
};

}  // namespace

class TestBuilding : public QObject {
  Q_OBJECT
 private slots:
  void buildingGridPosts_data();
  void buildingGridPosts();
  void renumberingResortsTheListAndTheTree();
  void deleteAsksFirstAndKeepsTheNodes();
  void deviceListsShowTheBuildingsDevicesInProjectOrder();
  void editingADoorStationReachesTheModel();
  void deviceTypeColumnOffersTheViewsOfTheRowsClass();
  void onlineCheckAsksEveryDeviceAtItsAddress();
};

void TestBuilding::buildingGridPosts_data() {
  // Each row gives the grid row to edit (or -1 for a new one), the values to type, the one message
  // expected (empty when the post succeeds) and the building captions the tree should show.
  QTest::addColumn<int>("row");  // -1 adds a row
  QTest::addColumn<QString>("no");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("message");
  QTest::addColumn<QStringList>("tree");
  const QStringList unchanged{"2-North", "3-Gamma", "5-Echo"};
  QTest::newRow("empty number, before the page's own checks") << -1 << ""
                                                              << "Gamma"
                                                              << "Please input field [No.]" << unchanged;
  QTest::newRow("empty name") << -1 << "4"
                              << "  "
                              << "Please input field [Name]" << unchanged;
  QTest::newRow("number taken") << -1 << "3"
                                << "West"
                                << "This building No. alread exists!" << unchanged;
  QTest::newRow("name taken") << -1 << "4"
                              << "Gamma"
                              << "This building name alread exists!" << unchanged;
  // Row 1 is building 3; typing its own values back posts with no message, and the project is
  // still marked as modified.
  QTest::newRow("edit without change") << 1 << "3"
                                       << "Gamma"
                                       << "" << unchanged;
  QTest::newRow("new building") << -1 << "4"
                                << "West"
                                << "" << QStringList{"2-North", "3-Gamma", "4-West", "5-Echo"};
}

void TestBuilding::buildingGridPosts() {
  QFETCH(int, row);
  QFETCH(QString, no);
  QFETCH(QString, name);
  QFETCH(QString, message);
  QFETCH(QStringList, tree);
  // Each data row gets a fresh fixture, so messages and buildings do not carry over between rows.
  TFixture f;
  // The flag is cleared so the check below sees only what this post reported.
  f.Project().Modifyed = false;
  TDBGrid& grid = f.BuildingGrid();
  if (row < 0) row = f.AddRow();
  f.Type(grid, row, "BuildingNo", no);
  f.Type(grid, row, "BuildingName", name);
  QCOMPARE(f.Post(), message.isEmpty());
  QCOMPARE(f.User.MessageTexts(), message.isEmpty() ? QStringList() : QStringList{message});
  QCOMPARE(f.TreeBuildings(), tree);
  QCOMPARE(f.Project().Buildings.Count(), tree.size());
  QCOMPARE(f.Project().Modifyed, message.isEmpty());  // a posted edit is reported, changed or not
  // After a refused post the record set is still in editing state, with the typed values.
  QCOMPARE(grid.Model().DataSet().Editing(), !message.isEmpty());
}

void TestBuilding::renumberingResortsTheListAndTheTree() {
  TFixture f;
  TDBGrid& grid = f.BuildingGrid();
  // Row 1 is building 3, "Gamma"; renumbered to 1 it moves in front of "2-North".
  f.Type(grid, 1, "BuildingNo", "1");
  QVERIFY(f.Post());
  QCOMPARE(f.Project().Buildings[0].Name, std::string("Gamma"));
  QCOMPARE(f.Project().Buildings[1].Name, std::string("North"));
  QCOMPARE(f.TreeBuildings(), QStringList({"1-Gamma", "2-North", "5-Echo"}));
  // Child 0 is now 1-Gamma, which keeps its five nodes: 2, 4, 6, 7 and 9.
  QCOMPARE(f.Frame.ProjectTree()->topLevelItem(0)->child(0)->childCount(), 5);  // its nodes go along
}

void TestBuilding::deleteAsksFirstAndKeepsTheNodes() {
  TFixture f;
  TDBGrid& grid = f.BuildingGrid();
  // Row 1 selects building 3.
  grid.setCurrentIndex(grid.model()->index(1, 0));
  // The first delete is answered No and changes nothing; the second is answered Yes.
  f.User.Answers = {TMsgButton::No, TMsgButton::Yes};
  f.Click("Btn_Delete");
  QCOMPARE(f.Project().Buildings.Count(), 3);
  QCOMPARE(grid.model()->rowCount(), 3);
  f.Click("Btn_Delete");
  QCOMPARE(f.User.MessageTexts(),
           QStringList(2, "Deleted this node will lost all sub data,Do you want continue?"));
  QCOMPARE(grid.model()->rowCount(), 2);
  QVERIFY(f.Project().Buildings.GetByID("B3") == nullptr);
  // All six nodes stay in the project, and the five from building 3 lose their building.
  QCOMPARE(f.Project().IPNodes.Count(), 6);
  QCOMPARE(f.Project().IPNodes.GetNodeByID("N4")->Building, std::string());
  QCOMPARE(f.Project().IPNodes.GetNodeByID("N4")->DSNodes()->Count(), 2);
  QCOMPARE(f.TreeBuildings(), QStringList({"2-North", "5-Echo", "Unassigned"}));
  // The "Unassigned" entry, third under the root, holds the five nodes that belonged to building
  // 3.
  QCOMPARE(f.Frame.ProjectTree()->topLevelItem(0)->child(2)->childCount(), 5);
  QVERIFY(f.Project().Modifyed);
}

void TestBuilding::deviceListsShowTheBuildingsDevicesInProjectOrder() {
  TFixture f;
  TBuildingContentFrame& page = f.BuildingPage();
  const std::vector<std::string> fields{"NodeType", "NodeID", "Address", "Name"};
  // The common stations of node 2 come before the door stations of node 4: project order, then list order.
  QCOMPARE(Rows(*page.DSListFrame()->Grid(), fields),
           QStringList({"CS 2 01 Dev01", "CS 2 02 Dev02", "DSIM_DS 4 01 Dev01", "DSIM_DS 4 02 Dev02",
                        "DS 6 02 Dev02"}));
  // The monitor list has node 4's monitor 05, then node 7's monitor 01, in the same project order.
  QCOMPARE(Rows(*page.IMListFrame()->Grid(), fields), QStringList({"DSIM_IM 4 05 Dev05", "IM 7 01 Dev01"}));
  // The Unicode name column is there when the project uses Unicode names, and only in the monitor list.
  QVERIFY(page.IMListFrame()->Grid()->Model().ColumnOf("Uni_Name") >= 0);
  QVERIFY(page.DSListFrame()->Grid()->Model().ColumnOf("Uni_Name") < 0);
  // The filter box narrows the view, never the list.
  page.DSListFrame()->findChild<QLineEdit*>("Edt_Filter")->setText("02");
  // "02" matches the rows of CS 2 02, DSIM_DS 4 02 and DS 6 02, so the view shows 3 while the
  // model keeps all 5.
  QCOMPARE(page.DSListFrame()->Grid()->model()->rowCount(), 3);
  QCOMPARE(page.DSListFrame()->Grid()->Model().rowCount(), 5);
}

void TestBuilding::editingADoorStationReachesTheModel() {
  TFixture f;
  TBuildingContentFrame& page = f.BuildingPage();
  f.Project().Modifyed = false;
  TBuildingDSListFrame& list = *page.DSListFrame();
  QSignalSpy changes(&list, &TBuildingDeviceListFrame::OnChange);
  // Row 3 is DSIM_DS 4 02; the trailing space of "Gate " is dropped before the value reaches the
  // model.
  f.Type(*list.Grid(), 3, "Name", "Gate ");
  f.Type(*list.Grid(), 3, "Input", "A1");
  QVERIFY(f.Post());
  const TBaseDeviceNode* device = f.Project().IPNodes.GetNodeByID("N4")->DSNodes()->GetNodeByID("N4-02");
  QCOMPARE(device->Name, std::string("Gate"));
  QCOMPARE(device->Input, std::string("A1"));
  QVERIFY(f.Project().Modifyed);
  // Two edited cells posted once give a single OnChange, carrying the device ID, its kind and its
  // node ID.
  QCOMPARE(changes.count(), 1);
  QCOMPARE(changes.first(), QVariantList({"N4-02", "DSIM_DS", "N4"}));

  // A change made elsewhere comes back into the row; kinds of the other list are not this one's.
  TIPNode* node = f.Project().IPNodes.GetNodeByID("N4");
  node->DSNodes()->GetNodeByID("N4-01")->Name = "Side";
  // These changes are made on the model directly, without the list knowing, before it is told to
  // update.
  node->NodeID = 14;
  // DSIM_IM is a kind of the other list, so row 2, DSIM_DS 4 01, still shows "4 Dev01".
  list.UpdateNode("N4-01", "DSIM_IM", "N4");
  QCOMPARE(Rows(*list.Grid(), {"NodeID", "Name"}).at(2), QString("4 Dev01"));
  list.UpdateNode("N4-01", "DSIM_DS", "N4");
  QCOMPARE(Rows(*list.Grid(), {"NodeID", "Name"}).at(2), QString("14 Side"));
}

void TestBuilding::deviceTypeColumnOffersTheViewsOfTheRowsClass() {
  TFixture f;
  TBuildingContentFrame& page = f.BuildingPage();
  // The editor for a ViewID cell is expected to be a combo box; its item texts are the views
  // offered for that row.
  auto choices = [](TDBGrid& grid, int row) {
    const QModelIndex cell = grid.model()->index(row, grid.Model().ColumnOf("ViewID"));
    std::unique_ptr<QWidget> editor(grid.itemDelegate()->createEditor(grid.viewport(), {}, cell));
    auto* box = qobject_cast<QComboBox*>(editor.get());
    QStringList texts;
    for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
    return texts;
  };
  TDBGrid& stations = *page.DSListFrame()->Grid();
  // Row 0 is common station CS 2 01, which is offered both the CS and DS views; row 2, a door
  // station, only DS.
  QCOMPARE(choices(stations, 0), QStringList({"", "Lobby(CS1_1)", "Door(DS1_1)"}));  // a common station
  QCOMPARE(choices(stations, 2), QStringList({"", "Door(DS1_1)"}));
  QCOMPARE(choices(*page.IMListFrame()->Grid(), 0), QStringList({"", "Monitor(IM1_1)"}));
  // Storing the view ID VDS makes the cell show the view's caption, "Door(DS1_1)".
  f.Type(stations, 2, "ViewID", "VDS");
  QCOMPARE(stations.model()->index(2, stations.Model().ColumnOf("ViewID")).data().toString(),
           QString("Door(DS1_1)"));
}

void TestBuilding::onlineCheckAsksEveryDeviceAtItsAddress() {
  // Device 1 answers for door station 02 (321) and indoor monitor 05 (5) only; device 2 is silent.
  net::TransferManager().SetBindAddress(*ParseIPv4(testing::kToolIP));
  testing::TLoopbackSim sim({testing::DeviceIP(1) + " online=0,321,5", testing::DeviceIP(2) + " no-ack"});
  TFixture f;
  TBuildingContentFrame& page = f.BuildingPage();
  for (TBuildingDeviceListFrame* list :
       std::initializer_list<TBuildingDeviceListFrame*>{page.DSListFrame(), page.IMListFrame()}) {
    // Each list checks on the simulator's port instead of its usual one.
    list->SetUtilityPort(sim.Port());
    // The view is sorted by address descending, but Rows below still reads the record set in
    // project order.
    list->Grid()->sortByColumn(list->Grid()->Model().ColumnOf("Address"), Qt::DescendingOrder);
    list->findChild<QPushButton*>("Btn_CheckOnline")->click();
    list->ReloadData();  // the rows are made anew meanwhile: outcomes find them by ID
  }
  QVERIFY(page.IMListFrame()->Checking());  // the silent device's check waits for its time-out
  QTRY_VERIFY_WITH_TIMEOUT(!page.DSListFrame()->Checking() && !page.IMListFrame()->Checking(), 10000);
  // Station addresses map to device addresses by adding 319: DS 4 02 and CS 2 02, both at device
  // 1, ask 321 and get 1; CS 2 01 asks 320 and gets 2; node 6 has no IP and gets 2.
  QCOMPARE(Rows(*page.DSListFrame()->Grid(), {"NodeID", "Address", "State"}),
           QStringList({"2 01 2", "2 02 1", "4 01 2", "4 02 1", "6 02 2"}));
  // Monitor 05 asks 5 at device 1 and gets 1; node 7's device is silent, so it gets 2.
  QCOMPARE(Rows(*page.IMListFrame()->Grid(), {"NodeID", "Address", "State"}),
           QStringList({"4 05 1", "7 01 2"}));
  // The model gets the outcome too, and state 1 in the grid is dsOnline here.
  QCOMPARE(f.Project().IPNodes.GetNodeByID("N4")->IMNodes()->GetNodeByID("N4-05")->State, dsOnline);
  // Devices that cannot be reached or do not answer are shown only in the State column, with no
  // message box.
  QVERIFY(f.User.Messages.empty());
}

KVZ_UI_TEST_MAIN(TestBuilding)
#include "test_building.moc"
