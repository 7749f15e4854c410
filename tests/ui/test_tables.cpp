// The room-table, name-list and gateway-table tabs of the project page (and the room table and name list
// restricted to a building): what the rows show, how an edit on one tab shows on the others, in the IP node
// grid and in the generated tables, the collision marks, the filter box and the reload flags.

#include <QLineEdit>
#include <QTabWidget>
#include <QTreeWidget>

#include "UiTestSupport.h"
#include "views/building/BuildingContentFrame.h"
#include "views/building/BuildingDeviceListFrame.h"
#include "views/ipnode/IPNodeConfigFrame.h"
#include "views/project/ProjectContentFrame.h"
#include "views/project/ProjectViewFrame.h"
#include "views/tables/GatewayTableFrame.h"
#include "views/tables/NameListFrame.h"
#include "views/tables/RoomTableFrame.h"

using namespace kvz;
using namespace kvz::ui;

namespace {

// Unlike the station test's helper, every value is set explicitly. The name equals the ID, so rows
// can be found and compared by ID alone.
template <typename T>
T& AddDevice(TDeviceNodes* list, const std::string& ID, const std::string& addr, const std::string& input) {
  auto device = std::make_unique<T>();
  device->ID = ID;
  device->Addr = addr;
  device->Input = input;
  device->Name = ID;
  // The reference returned by SortAdd is cast back to T, so callers can set T's own fields, such
  // as VirtualAddr on IM6.
  return static_cast<T&>(list->SortAdd(std::move(device)));
}

// The node's ID and name become "N<nodeID>" and its input the node ID as text. Node 9 therefore
// shows Name=N9 and Input=9 in the gateway table.
TIPNode& AddNode(TProject& project, int nodeID, TIPNodeType type, const std::string& building) {
  auto node = std::make_unique<TIPNode>();
  node->ID = "N" + std::to_string(nodeID);
  node->NodeID = nodeID;
  node->Name = node->ID;
  node->Input = std::to_string(nodeID);
  node->Building = building;
  node->SetIPNodeType(type);
  return project.IPNodes.SortAdd(std::move(node));
}

// Buildings B1 and B2. Guard units 1 (B1) and 3 (B2); door station node 5 (B1: DS5 at 01, input 02);
// door station and indoor monitor node 6 (B1: DS6 at 01, IM6 at 01 virtual device of node 5, input 02);
// indoor monitor node 9 (B2: IM9 at 02); common station node 12 without building (CS12 at 01).
std::unique_ptr<TProject> MakeProject() {
  auto project = std::make_unique<TProject>();
  project->Name = "Site";
  // Building numbers are "1" and "2", with IDs "B1", "B2" and names "House 1", "House 2". The tree
  // by building shows the caption "1-House 1" that BuildingPage searches for.
  for (const char* no : {"1", "2"}) {
    auto building = std::make_unique<TBuilding>();
    building->BuildingNo = no;
    building->Name = std::string("House ") + no;
    building->ID = std::string("B") + no;
    project->Buildings.SortAdd(std::move(building));
  }
  AddNode(*project, 1, ipntGL, "B1");
  AddNode(*project, 3, ipntGL, "B2");
  AddDevice<TDSNode>(AddNode(*project, 5, ipntDS, "B1").DSNodes(), "DS5", "01", "02");
  TIPNode& dsim = AddNode(*project, 6, ipntDSandIM, "B1");
  AddDevice<TDSNode>(dsim.DSNodes(), "DS6", "01", "11");
  AddDevice<TIMNode>(dsim.IMNodes(), "IM6", "01", "02").VirtualAddr = "5";
  AddDevice<TIMNode>(AddNode(*project, 9, IpntIM, "B2").IMNodes(), "IM9", "02", "21");
  // CS12 has input 02 like DS5 and IM6, but no building. collidingInputsAreMarked relies on it
  // staying unmarked.
  AddDevice<TCSNode>(AddNode(*project, 12, ipntCS, "").CSNodes(), "CS12", "01", "02");
  return project;
}

// This is a linear search over the records by ID and returns -1 when no record matches. Tests use
// a negative result to mean the row is absent.
int Row(TTableGridFrame& frame, const std::string& ID) {
  TMyADODataSet& set = frame.DataSet();
  for (int recNo = 0; recNo < set.RecordCount(); ++recNo)
    if (ValueAsString(set.RecordValue(recNo, set.FieldIndex("ID"))) == ID) return recNo;
  return -1;
}

QModelIndex Cell(TDBGrid& grid, int recNo, const std::string& field) {
  return grid.Model().index(recNo, grid.Model().ColumnOf(field));
}

QString Shown(TTableGridFrame& frame, const std::string& ID, const std::string& field) {
  return Cell(*frame.Grid(), Row(frame, ID), field).data().toString();
}

// IDs are read from field 0 in record order, not view order. A filter on the grid therefore does
// not change the result.
QStringList IDs(TTableGridFrame& frame) {
  QStringList ids;
  for (int recNo = 0; recNo < frame.DataSet().RecordCount(); ++recNo)
    ids << QString::fromStdString(ValueAsString(frame.DataSet().RecordValue(recNo, 0)));
  return ids;
}

// Types into the cell and leaves the row, as the user does.
void Edit(TTableGridFrame& frame, const std::string& ID, const std::string& field, const QString& text) {
  QVERIFY(frame.Grid()->Model().setData(Cell(*frame.Grid(), Row(frame, ID), field), text, Qt::EditRole));
  // QueryLeave posts the edited row. RunAction must report success for the edit to count.
  QVERIFY(RunAction([&] { frame.QueryLeave(); }));
}

// The program's project view with the project page shown.
class TPageFixture {
 public:
  TPageFixture() {
    Frame.NewProject(Installation.ProjectDir() + "/Site.pf", MakeProject());
    Frame.resize(1200, 600);
    // A new project opens on the project page, and Page is used unchecked by every test. Unlike
    // the station fixture, the frame is never shown.
    Page = qobject_cast<TProjectContentFrame*>(Frame.ContentFrame());
  }
  TProject& Project() { return *Frame.Project(); }
  void ShowTab(const char* name) {
    // Tabs are found by object name, such as "Page_RoomTable".
    Page->PageControl()->setCurrentWidget(Page->PageControl()->findChild<QWidget*>(name));
  }
  TTableGridFrame& Table(const QString& name) {
    if (name == "room") return *Page->RoomTableFrame();
    if (name == "names") return *Page->NameListFrame();
    // Any name other than "room" or "names" gives the gateway table.
    return *Page->GatewayTableFrame();
  }
  QString IPNodeName(const std::string& ID) {
    TIPNodeConfigFrame& grid = *Page->IPNodeFrame();
    const int recNo = RecordOfNode(grid.DataSet(), ID);
    return Cell(*grid.Grid(), recNo, "NodeName").data().toString();
  }
  // The building page of building 1, in the tree by building.
  TBuildingContentFrame& BuildingPage() {
    // The tree is switched to its by-building view. Building items exist only there, captioned as
    // number-name.
    Frame.SetViewType(pvtBuilding);
    const auto items = Frame.ProjectTree()->findItems("1-House 1", Qt::MatchExactly | Qt::MatchRecursive);
    // items.first() needs at least one match, so building 1 must keep number "1" and name "House
    // 1".
    Frame.ProjectTree()->setCurrentItem(items.first());
    return *qobject_cast<TBuildingContentFrame*>(Frame.ContentFrame());
  }

  test::TTestInstallation Installation;
  test::TScriptedUser User;
  TProjectViewFrame Frame;
  // This stays null until the constructor has run.
  TProjectContentFrame* Page = nullptr;
};

}  // namespace

class TestTablePages : public QObject {
  Q_OBJECT

 private slots:
  void tabsStandInTheirOrder() {
    TPageFixture f;
    QStringList names;
    QStringList captions;
    for (int i = 0; i < f.Page->PageControl()->count(); ++i) {
      names << f.Page->PageControl()->widget(i)->objectName();
      captions << f.Page->PageControl()->tabText(i);
    }
    QCOMPARE(names, QStringList({"Page_Property", "Page_IPNode", "Page_Building", "Page_GatewayTable",
                                 "Page_RoomTable", "Page_NameList", "Page_Utility"}));
    QVERIFY(captions.contains("Room Table") && captions.contains("Gateway Table") &&
            captions.contains("Name List"));
  }

  void rowsOfTheProjectAndOfABuilding_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("building");
    QTest::addColumn<QStringList>("ids");
    // The room table lists guard units first, then devices in node order. Nodes 5, 6, 9 and 12
    // hold stations and have no row of their own.
    const QStringList room{"N1", "N3", "DS5", "DS6", "IM6", "IM9", "CS12"};
    QTest::newRow("room table, project") << "room"
                                         << "" << room;
    QTest::newRow("room table, building 1") << "room"
                                            << "B1" << QStringList{"N1", "DS5", "DS6", "IM6"};
    QTest::newRow("room table, building 2") << "room"
                                            << "B2" << QStringList{"N3", "IM9"};
    // The name list keeps only guard units and indoor monitors.
    QTest::newRow("name list, project") << "names"
                                        << "" << QStringList{"N1", "N3", "IM6", "IM9"};
    QTest::newRow("name list, building 1") << "names"
                                           << "B1" << QStringList{"N1", "IM6"};
    // The gateway table has one row per IP node, in NodeID order.
    QTest::newRow("gateway table") << "gateway"
                                   << "" << QStringList{"N1", "N3", "N5", "N6", "N9", "N12"};
  }
  void rowsOfTheProjectAndOfABuilding() {
    QFETCH(QString, table);
    QFETCH(QString, building);
    QFETCH(QStringList, ids);
    TPageFixture f;
    // Rows for the whole project come from the project page's own tabs. Rows for a building come
    // from frames built here.
    if (building.isEmpty()) {
      QCOMPARE(IDs(f.Table(table)), ids);
      return;
    }
    // A building page's frames: the same classes, restricted to the building.
    std::unique_ptr<TDeviceTableFrame> frame;
    if (table == "room") frame = std::make_unique<TRoomTableFrame>();
    if (table == "names") frame = std::make_unique<TNameListFrame>();
    // The building is set before the project.
    frame->SetRefObj(f.Project().Buildings.GetByID(building.toStdString()));
    frame->SetProject(&f.Project());
    QCOMPARE(IDs(*frame), ids);
  }

  void cellsShowKindAddressesAndVirtualAddress_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QStringList>("shown");  // field=text
    QTest::newRow("guard unit in the room table")
        << "room"
        << "N1" << QStringList{"DeviceRT=Gard Unit", "LogicAddr=", "NodeID=1", "Input=1"};
    QTest::newRow("door station at 01") << "room"
                                        << "DS5" << QStringList{"DeviceRT=Door Station", "LogicAddr=01"};
    QTest::newRow("virtual indoor monitor")
        << "room"
        << "IM6" << QStringList{"DeviceRT=Indoor Monitor", "VirtualAddr=5", "NodeID=6"};
    QTest::newRow("common station") << "room"
                                    << "CS12" << QStringList{"DeviceRT=Common Station"};
    QTest::newRow("guard unit in the name list") << "names"
                                                 << "N3" << QStringList{"LogicAddr=00"};
    QTest::newRow("monitor in the name list")
        << "names"
        << "IM6" << QStringList{"LogicAddr=01", "VirtualAddr=5", "Input=02"};
    QTest::newRow("gateway row") << "gateway"
                                 << "N9" << QStringList{"NodeID=9", "Name=N9", "Input=9"};
  }
  void cellsShowKindAddressesAndVirtualAddress() {
    QFETCH(QString, table);
    QFETCH(QString, id);
    QFETCH(QStringList, shown);
    TPageFixture f;
    // Each entry is split at its first '=', so "LogicAddr=" checks that field LogicAddr shows
    // empty text.
    for (const QString& cell : shown)
      QCOMPARE(Shown(f.Table(table), id.toStdString(), cell.section('=', 0, 0).toStdString()),
               cell.section('=', 1));
  }

  void logicAddressIsNotTheTableAddress() {
    TPageFixture f;
    // The table shows 01 as DS5's logic address.
    QCOMPARE(Shown(*f.Page->RoomTableFrame(), "DS5", "LogicAddr"), QString("01"));
    const std::string table = f.Project().GenBuildingRoomTable("B1");
    // The table generated for building B1 must contain this exact line for DS5.
    QVERIFY(table.find("value=,5,02,DS5,320,0,0") != std::string::npos);
  }

  // An edit on one tab: the model, the other tabs, the IP node grid and the tables generated afterwards.
  void anEditShowsEverywhere_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("followers");  // tables that show the new value in the same row
    QTest::addColumn<bool>("guardUnit");
    QTest::newRow("monitor renamed in the name list") << "names"
                                                      << "IM9"
                                                      << "Name" << QStringList{"room"} << false;
    QTest::newRow("monitor input in the room table") << "room"
                                                     << "IM6"
                                                     << "Input" << QStringList{"names"} << false;
    QTest::newRow("guard unit renamed in the room table")
        << "room"
        << "N3"
        << "Name" << QStringList{"names", "gateway"} << true;
    QTest::newRow("guard unit renamed in the name list") << "names"
                                                         << "N1"
                                                         << "Name" << QStringList{"room", "gateway"} << true;
    QTest::newRow("guard unit input in the gateway table") << "gateway"
                                                           << "N1"
                                                           << "Input" << QStringList{"room", "names"} << true;
    // DS5 is in no other table, so there are no followers. The edit must still mark the project
    // modified.
    QTest::newRow("door station renamed in the room table") << "room"
                                                            << "DS5"
                                                            << "Name" << QStringList{} << false;
  }
  void anEditShowsEverywhere() {
    QFETCH(QString, source);
    QFETCH(QString, id);
    QFETCH(QString, field);
    QFETCH(QStringList, followers);
    QFETCH(bool, guardUnit);
    TPageFixture f;
    // Names get "Renamed" and inputs get "77", so every edit changes the value the fixture started
    // with.
    const QString value = field == "Name" ? "Renamed" : "77";
    Edit(f.Table(source), id.toStdString(), field.toStdString(), value);
    QVERIFY(f.Project().Modifyed);
    for (const QString& follower : followers)
      QCOMPARE(Shown(f.Table(follower), id.toStdString(), field.toStdString()), value);
    // Guard unit rows belong to IP nodes. The edit must reach the node itself and, for a name, the
    // IP node grid's NodeName.
    if (guardUnit) {
      const TIPNode& node = *f.Project().IPNodes.GetNodeByID(id.toStdString());
      QCOMPARE(QString::fromStdString(field == "Name" ? node.Name : node.Input), value);
      if (field == "Name") QCOMPARE(f.IPNodeName(id.toStdString()), value);
    }
    // The next name list generated for building 2 carries the new name of its monitor.
    if (id == "IM9") QVERIFY(f.Project().GenDSNameList("B2", "N9").find("Renamed") != std::string::npos);
  }

  void anyInputIsTaken() {
    TPageFixture f;
    // A non-numeric input such as "A1" is stored as typed, without a message to the user.
    Edit(*f.Page->RoomTableFrame(), "DS5", "Input", "A1");
    QCOMPARE(f.Project().IPNodes.GetNodeByID("N5")->DSNodes()->GetNodeByID("DS5")->Input, std::string("A1"));
    QVERIFY(f.User.Messages.empty());
  }

  void collidingInputsAreMarked() {
    TPageFixture f;
    TRoomTableFrame& room = *f.Page->RoomTableFrame();
    // A row counts as marked only if InputCollides reports it and the Input cell's tooltip gives
    // the collision text.
    const auto marked = [&](const std::string& ID) {
      return room.InputCollides(Row(room, ID)) &&
             Cell(*room.Grid(), Row(room, ID), "Input").data(Qt::ToolTipRole).toString() ==
                 "Another device of this building has the same input";
    };
    // DS5 and IM6 share input 02 in building 1; CS12 has 02 too, but no building.
    QVERIFY(marked("DS5") && marked("IM6"));
    QVERIFY(!marked("DS6") && !marked("CS12") && !marked("N1"));
    // Changing IM6 to 03 clears the marks on both DS5 and IM6, because neither shares its input
    // any more.
    Edit(room, "IM6", "Input", "03");
    QVERIFY(!marked("DS5") && !marked("IM6"));
    Edit(room, "N1", "Input", "11");  // the guard unit now shares the door station's input: taken and marked
    QVERIFY(marked("N1") && marked("DS6"));
    QCOMPARE(f.Project().IPNodes.GetNodeByID("N1")->Input, std::string("11"));
  }

  void filterKeepsTheProjectOrder() {
    TPageFixture f;
    TRoomTableFrame& room = *f.Page->RoomTableFrame();
    room.findChild<QLineEdit*>("Edit_Filter")->setText("im");
    // The filter "im" leaves two view rows, mapped to the IM6 and IM9 records in project order.
    QCOMPARE(room.Grid()->model()->rowCount(), 2);
    QCOMPARE(room.Grid()->RecordOfRow(0), Row(room, "IM6"));
    QCOMPARE(room.Grid()->RecordOfRow(1), Row(room, "IM9"));
    // The records themselves stay unfiltered, so the first record is still N1.
    QCOMPARE(IDs(room).first(), QString("N1"));
  }

  // A node added on the IP node tab appears on a table tab once it is shown again.
  void reloadFlagFillsTheTabWhenShown() {
    TPageFixture f;
    f.ShowTab("Page_IPNode");
    TIPNode& node = AddNode(f.Project(), 20, ipntGL, "B1");
    // The page is notified of the new node while the IP node tab is shown.
    f.Page->OnAddIPNode(node);
    // The room table is not filled while it is hidden.
    QVERIFY(Row(*f.Page->RoomTableFrame(), "N20") < 0);
    f.ShowTab("Page_RoomTable");
    QVERIFY(Row(*f.Page->RoomTableFrame(), "N20") >= 0);
    // Showing the room table refills only that tab. The name list's flag stays set until its own
    // tab is shown.
    QVERIFY(Row(*f.Page->NameListFrame(), "N20") < 0);  // still waiting for its tab
    f.ShowTab("Page_NameList");
    QVERIFY(Row(*f.Page->NameListFrame(), "N20") >= 0);
  }

  // On a building page: only the building's rows, and an edit shows on the page's other tabs.
  void buildingPageTabs() {
    TPageFixture f;
    TBuildingContentFrame& page = f.BuildingPage();
    QStringList names;
    for (int i = 0; i < page.PageControl()->count(); ++i)
      names << page.PageControl()->widget(i)->objectName();
    // From the fourth tab onward, the building page shows only the room table and the name list.
    QCOMPARE(names.mid(3), QStringList({"Page_RoomTable", "Page_NameList"}));
    QCOMPARE(IDs(*page.RoomTableFrame()), QStringList({"N1", "DS5", "DS6", "IM6"}));  // not guard unit 3
    QCOMPARE(IDs(*page.NameListFrame()), QStringList({"N1", "IM6"}));
    Edit(*page.RoomTableFrame(), "IM6", "Name", "Flat 6");
    QCOMPARE(Shown(*page.NameListFrame(), "IM6", "Name"), QString("Flat 6"));
    // The building page's monitor list must show the new name too.
    TDBGrid& monitors = *page.IMListFrame()->Grid();
    QCOMPARE(Cell(monitors, RecordOfNode(monitors.Model().DataSet(), "IM6"), "Name").data().toString(),
             QString("Flat 6"));
    Edit(*page.NameListFrame(), "N1", "Name", "Gate");
    QCOMPARE(Shown(*page.RoomTableFrame(), "N1", "Name"), QString("Gate"));
    // The first TIPNodeGridFrame on the page is taken as the page's IP node grid.
    TIPNodeGridFrame& nodes = *page.findChild<TIPNodeGridFrame*>();
    QCOMPARE(Cell(*nodes.Grid(), RecordOfNode(nodes.DataSet(), "N1"), "NodeName").data().toString(),
             QString("Gate"));
    QVERIFY(f.Project().Modifyed);
  }

  void leavingTheTabPostsTheRow() {
    TPageFixture f;
    f.ShowTab("Page_NameList");
    TNameListFrame& names = *f.Page->NameListFrame();
    // The edit is made without leaving the row, so it is not yet posted.
    QVERIFY(
        names.Grid()->Model().setData(Cell(*names.Grid(), Row(names, "IM9"), "Name"), "Hall", Qt::EditRole));
    // Switching to another tab posts the pending row. That puts "Hall" in the device and in the
    // room table.
    f.ShowTab("Page_RoomTable");
    QCOMPARE(f.Project().IPNodes.GetNodeByID("N9")->IMNodes()->GetNodeByID("IM9")->Name, std::string("Hall"));
    QCOMPARE(Shown(*f.Page->RoomTableFrame(), "IM9", "Name"), QString("Hall"));
  }
};

KVZ_UI_TEST_MAIN(TestTablePages)
#include "test_tables.moc"
