// The IP node grids of the project page and of a building page, driven as a user drives them: typing into
// cells, posting, deleting, the ticks and the network functions against simulated devices on this test's
// own loopback addresses (127.0.81.x): the online check on the utility port, Update IP through the search
// thread (its "group" is the simulated device's own address here, so no multicast is needed).

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>

#include "UiTestSupport.h"
#include "common/MyUtilityUnit.h"
#include "discovery/IPNodeSearch.h"
#include "net/UDPCmdTransfer.h"
#include "sim/CommandService.h"
#include "sim/DiscoveryResponder.h"
#include "sim/SimConfig.h"
#include "sim/Simulator.h"
#include "views/ipnode/IPNodeConfigFrame.h"
#include "views/ipnode/IPNodeConfig_BuildingFrame.h"
#include "views/project/ProjectContentFrame.h"
#include "views/project/ProjectViewFrame.h"

using namespace kvz;
using namespace kvz::ui;

namespace {

// Drives the IP node pages as a user would, then checks both the grid cells and the project
// objects behind them. Tests build a TPageFixture from TNodeSpec rows through MakeProject. They
// change cells with Type and Tick, which call the data set model's setData as the in-place editors
// do, and commit with QueryLeave inside RunAction. They then compare Shown cell texts, the
// project's node list order, the Modifyed flag and the project tree captions. The network tests
// share state set once in initTestCase: the transfer manager's bind address and a node search
// thread aimed at the responder port from FreePort, stopped in cleanupTestCase.
constexpr uint32_t kToolAddress = 0x7F005101;       // 127.0.81.1
// The search thread's group and remote address both point here, so discovery requests reach the
// simulated responder directly.
constexpr uint32_t kResponderAddress = 0x7F00510A;  // 127.0.81.10

// One node of a sample project; an empty IP or Building is allowed, and Building holds a building
// ID such as "B1".
struct TNodeSpec {
  int NodeID;
  std::string IP;
  TIPNodeType Type;
  std::string Building;
};

// Nodes 2 (common station with two devices), 5, 7 (no IP) and 9 of buildings B1 and B2.
std::vector<TNodeSpec> SampleNodes() {
  // Node 9's IP and number are what make the duplicate IP and duplicate node ID rows of
  // postingChecksTheRowFirst fail for node 5.
  return {{2, "10.0.0.2", ipntCS, "B1"},
          {5, "10.0.0.5", ipntDS, "B1"},
          {7, "", ipntGL, ""},
          {9, "10.0.0.9", IpntIM, "B2"}};
}

// Builds buildings B1 and B2, numbered "1" and "2" and named "House 1" and "House 2", and gives
// each node the ID "N" plus its number so tests can find rows by "N5".
std::unique_ptr<TProject> MakeProject(const std::vector<TNodeSpec>& nodes) {
  auto project = std::make_unique<TProject>();
  project->Name = "Site";
  for (const char* no : {"1", "2"}) {
    auto building = std::make_unique<TBuilding>();
    building->BuildingNo = no;
    building->Name = std::string("House ") + no;
    building->ID = std::string("B") + no;
    project->Buildings.SortAdd(std::move(building));
  }
  for (const TNodeSpec& spec : nodes) {
    auto node = std::make_unique<TIPNode>();
    node->ID = "N" + std::to_string(spec.NodeID);
    node->NodeID = spec.NodeID;
    node->IP = spec.IP;
    node->Building = spec.Building;
    // The type is set before CSNodes() is read below; only common stations get the two devices
    // "01" and "02" that typeChangeDiscardsTheDevices expects to be dropped.
    node->SetIPNodeType(spec.Type);
    if (spec.Type == ipntCS) {
      for (const char* addr : {"01", "02"}) {
        auto device = std::make_unique<TCSNode>();
        device->Addr = addr;
        node->CSNodes()->SortAdd(std::move(device));
      }
    }
    project->IPNodes.SortAdd(std::move(node));
  }
  return project;
}

QString TreeCaptions(const QTreeWidget* tree) {
  QStringList captions;
  const QTreeWidgetItem* root = tree->topLevelItem(0);
  for (int i = 0; i < root->childCount(); ++i) captions << root->child(i)->text(0);
  return captions.join(",");
}

// The program's project view with the project page shown.
class TPageFixture {
 public:
  // The project is created under the test installation's project folder and handed to the frame,
  // which owns it; Page and Grid are looked up afterwards from the frame's content.
  explicit TPageFixture(const std::vector<TNodeSpec>& nodes = SampleNodes()) {
    Frame.NewProject(Installation.ProjectDir() + "/Site.pf", MakeProject(nodes));
    Frame.resize(1200, 600);
    Page = qobject_cast<TProjectContentFrame*>(Frame.ContentFrame());
    Grid = Page->IPNodeFrame();
    // The IP node tab is found by object name and made current, so the grid is the visible page as
    // a user would see it.
    Page->PageControl()->setCurrentWidget(Page->PageControl()->findChild<QWidget*>("Page_IPNode"));
  }
  TProject& Project() { return *Frame.Project(); }
  // Reads the project's own list rather than the grid, so sorting the view can be shown to leave
  // the project's order alone.
  QStringList NodeOrder() {
    QStringList order;
    for (const TIPNode& node : Project().IPNodes) order << QString::number(node.NodeID);
    return order;
  }

  // Declared before Frame, so the installation and scripted user are built before the frame and
  // destroyed after it.
  test::TTestInstallation Installation;
  test::TScriptedUser User;
  TProjectViewFrame Frame;
  TProjectContentFrame* Page = nullptr;
  TIPNodeConfigFrame* Grid = nullptr;
};

// Linear search of the data set by its "ID" field; the result is a record number in data set
// order, not a view row, and -1 when no record matches.
int Row(TIPNodeGridFrame& grid, const std::string& ID) {
  for (int recNo = 0; recNo < grid.DataSet().RecordCount(); ++recNo)
    if (ValueAsString(grid.DataSet().RecordValue(recNo, grid.DataSet().FieldIndex("ID"))) == ID) return recNo;
  return -1;
}

// Indexes the data set model itself, not the view's sorting proxy, so record numbers from Row can
// be used directly; a -1 row gives an invalid index.
QModelIndex Cell(TIPNodeGridFrame& grid, int recNo, const std::string& field) {
  TDataSetModel& model = grid.Grid()->Model();
  return model.index(recNo, model.ColumnOf(field));
}

// Display text of the node's cell, e.g. "Common Station" for node 2's NodeType.
QString Shown(TIPNodeGridFrame& grid, const std::string& ID, const std::string& field) {
  return Cell(grid, Row(grid, ID), field).data().toString();
}

// Types the text into the node's cell, as the in-place editor does.
void Type(TIPNodeGridFrame& grid, const std::string& ID, const std::string& field, const QString& text) {
  // The result of setData is ignored; a refused value shows only in the scripted user's messages
  // or in the later checks.
  grid.Grid()->Model().setData(Cell(grid, Row(grid, ID), field), text, Qt::EditRole);
}

// Writes the tick through the check state role, the same path a click on the tick column takes.
void Tick(TIPNodeGridFrame& grid, const std::string& ID) {
  grid.Grid()->Model().setData(Cell(grid, Row(grid, ID), "Selected"), Qt::Checked, Qt::CheckStateRole);
}

void Click(QWidget& page, const char* button) {
  QPushButton* found = page.findChild<QPushButton*>(button);
  // A failed check here ends only this helper; the failure is recorded and the calling test keeps
  // running.
  QVERIFY2(found != nullptr && found->isEnabled(), button);
  found->click();
}

// The activity indicator is visible while a network action runs; tests poll this until it hides.
bool Busy(QWidget& page) {
  return !page.findChild<QWidget*>("ActivityIndicator")->isHidden();
}

// The simulated devices of the online checks: one answers, one never acknowledges.
class TUtilitySim {
 public:
  // Two simulated devices listen on their own loopback addresses, with a command service on the
  // utility port; a failed start is logged and the tests stop on Started.
  TUtilitySim() {
    for (const char* description : {"127.0.81.2", "127.0.81.3 no-ack"})
      for (auto& device : sim::ParseDeviceDescription(description)) FSim.AddDevice(std::move(device));
    FSim.AddService(std::make_unique<sim::TCommandService>(std::vector<uint16_t>{net::kUtilityPort}));
    std::string error;
    Started = FSim.Start(error);
    if (!Started) qWarning("%s", error.c_str());
  }
  bool Started = false;

 private:
  sim::TSimulator FSim;
};

// A simulated device answering discovery on kResponderAddress.
std::unique_ptr<sim::TDiscoveryResponder> StartResponder(uint16_t port, bool canChangeIP) {
  // These are the answers the device gives to a search; node ID 5 matches sample node 5, and
  // FCanmodifyip decides whether it takes the settings Update IP sends.
  discovery::TNetIPNode settings;
  settings.FIP = "127.0.81.10";
  settings.FMask = "255.0.0.0";
  settings.FGateway = "127.0.0.1";
  settings.Fmac = "020000000005";
  settings.Fserialno = "SIM5";
  settings.FDevType = "SIM-DEVICE";
  settings.FNodeID = 5;
  settings.FCanmodifyip = canChangeIP;
  sim::TDiscoveryResponderConfig config;
  // Address and Group are the same unicast address, so no multicast membership is needed.
  // AnswerPort is the running search thread's listen port, so StartNodeSearch must have run first.
  config.Address = config.Group = kResponderAddress;
  config.Port = port;
  config.AnswerPort = discovery::NodeSearchThread()->ListenPort();
  auto responder = std::make_unique<sim::TDiscoveryResponder>(config, settings);
  // Null when the responder cannot start; callers check for that.
  if (!responder->Start()) return nullptr;
  return responder;
}

// Binding to port 0 lets the system choose a free port, which is returned as the responder's port;
// the probe socket goes when the function returns, and 0 means no port could be had.
uint16_t FreePort(uint32_t address) {
  net::TUdpSocket probe;
  if (!probe.Open() || !probe.Bind(address, 0)) return 0;
  return probe.LocalPort();
}

}  // namespace

// Each test builds its own project page and, where needed, its own simulated devices.
// FResponderPort and the node search started in initTestCase are shared by every test, so the
// discovery responders of updateIPSendsTheRowSettings answer on that port.
class TestIPNodePage : public QObject {
  Q_OBJECT

  uint16_t FResponderPort = 0;

 private slots:
  // Transfers and the search both bind to the tool's address, and the search's remote port is the
  // one the responders will use. Local port 0 lets the thread take any free port, which
  // StartResponder reads back.
  void initTestCase() {
    net::TransferManager().SetBindAddress(kToolAddress);
    FResponderPort = FreePort(kResponderAddress);
    discovery::TSearchConfig config;
    config.LocalPort = 0;
    config.BindAddress = kToolAddress;
    config.Group = kResponderAddress;
    config.RemotePort = FResponderPort;
    QVERIFY(discovery::StartNodeSearch(config));
  }
  // Stops the search thread started once for all tests.
  void cleanupTestCase() { discovery::StopNodeSearch(); }

  void showsEveryNodeWithItsChoices() {
    TPageFixture f;
    // The IP node page is the second tab, index 1.
    QCOMPARE(f.Page->PageControl()->tabText(1), QString("IP Node Configuration"));
    QCOMPARE(f.Grid->DataSet().RecordCount(), 4);
    QCOMPARE(Shown(*f.Grid, "N2", "NodeType"), QString("Common Station"));
    QCOMPARE(Shown(*f.Grid, "N2", "Building"), QString("House 1"));
    QCOMPARE(Shown(*f.Grid, "N2", "State"), QString("Unchecked"));
    QCOMPARE(Shown(*f.Grid, "N2", "ExtendMode"), QString("NOEXTEND"));
    // The Unicode name shows only for projects with Unicode name lists.
    QVERIFY(f.Grid->Grid()->isColumnHidden(f.Grid->Grid()->Model().ColumnOf("Uni_Name")));

    // The grid is reloaded from the project by SetProject, so the changed node ID appears only
    // after that call.
    f.Project().IPNodes.GetNodeByID("N9")->NodeID = 12345;  // a value longer than the column's size
    f.Grid->SetProject(&f.Project());
    QCOMPARE(Shown(*f.Grid, "N9", "NodeID"), QString("12345"));

    f.Project().Buildings.GetByID("B1")->Name = "Tower";
    // Only after the page is told of the building change does the grid show the new name in node
    // 2's Building cell.
    f.Page->OnUpdateBuilding(*f.Project().Buildings.GetByID("B1"));
    QCOMPARE(Shown(*f.Grid, "N2", "Building"), QString("Tower"));
  }

  // Each row gives the edits typed into node 5's row, in order; "IP checked before input" has two
  // invalid values and expects only the IP message, so the IP check comes first.
  void postingChecksTheRowFirst_data() {
    QTest::addColumn<bool>("building");
    QTest::addColumn<QStringList>("edits");  // field=text, typed into node 5's row
    QTest::addColumn<QString>("message");    // empty: the row is posted
    QTest::newRow("invalid IP") << false << QStringList{"IP=10.0.0.256"} << "Invalid IP";
    QTest::newRow("IP of all ones") << false << QStringList{"IP=255.255.255.255"} << "Invalid IP";
    QTest::newRow("invalid mask") << false << QStringList{"Mask=255.255.0.x"} << "Invalid mask";
    QTest::newRow("invalid gateway") << false << QStringList{"Gateway=1.2.3.4.5"} << "Invalid gateway";
    QTest::newRow("IP checked before input")
        << false << QStringList{"Input=1A", "IP=1.2.3.999"} << "Invalid IP";
    QTest::newRow("input with a letter") << false << QStringList{"Input=1A"} << "Invalid input";
    QTest::newRow("duplicate IP") << false << QStringList{"IP=10.0.0.9"} << "This IP already exists!";
    QTest::newRow("duplicate node ID") << false << QStringList{"NodeID=9"} << "This node ID already exists!";
    QTest::newRow("node ID not a number")
        << false << QStringList{"NodeID=5x"} << "'5x' is not a valid integer value";
    QTest::newRow("empty node ID") << false << QStringList{"NodeID="} << "'' is not a valid integer value";
    QTest::newRow("IP with blanks") << false << QStringList{"IP=10.0. 0.55"} << "";
    QTest::newRow("empty IP like another node") << false << QStringList{"IP="} << "";
    QTest::newRow("empty input") << false << QStringList{"Input="} << "";
    QTest::newRow("unchanged IP and number") << false << QStringList{"NodeName=Gate"} << "";
    // In the building grid the node ID is reported before an invalid IP, the reverse of the
    // project page's order.
    QTest::newRow("building: node ID checked first")
        << true << QStringList{"IP=1.2.3.999", "NodeID=9"} << "This node ID already exists!";
    QTest::newRow("building: mask not in the grid") << true << QStringList{"Input=12"} << "";
  }
  void postingChecksTheRowFirst() {
    QFETCH(bool, building);
    QFETCH(QStringList, edits);
    QFETCH(QString, message);
    TPageFixture f;
    std::unique_ptr<TIPNodeConfig_BuildingFrame> buildingGrid;
    TIPNodeGridFrame* grid = f.Grid;
    // The building grid gets its building and the frame's add, update and delete hooks before
    // SetProject loads the nodes; the hooks keep the project view told of its changes.
    if (building) {
      buildingGrid = std::make_unique<TIPNodeConfig_BuildingFrame>();
      buildingGrid->SetRefObj(f.Project().Buildings.GetByID("B1"));
      buildingGrid->SetReports({[&](TIPNode& node) { f.Frame.OnAddIPNode(node); },
                                [&](TIPNode& node) { f.Frame.OnUpdateIPNode(node); },
                                [&](const std::string& ID) { f.Frame.OnDeleteIPNode(ID); }});
      buildingGrid->SetProject(&f.Project());
      grid = buildingGrid.get();
    }
    // The text before the first '=' is the field and the rest the value, so "NodeID=" types an
    // empty node ID.
    for (const QString& edit : edits)
      Type(*grid, "N5", edit.section('=', 0, 0).toStdString(), edit.section('=', 1));
    // RunAction reports whether the action finished without a refusal; QueryLeave posts the edited
    // row.
    const bool posted = RunAction([&] { grid->QueryLeave(); });
    QCOMPARE(posted, message.isEmpty());
    QCOMPARE(f.User.MessageTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    const TIPNode& node = *f.Project().IPNodes.GetNodeByID("N5");
    // The project is marked modified only when the row was posted.
    QCOMPARE(f.Project().Modifyed, posted);
    if (!posted) {
      QVERIFY(grid->DataSet().Editing());  // the user stays on the row
      // A refused row leaves the project's node untouched, so node 5 still has its original IP.
      QCOMPARE(node.IP, std::string("10.0.0.5"));
      return;
    }
    for (const QString& edit : edits) {
      const std::string field = edit.section('=', 0, 0).toStdString();
      const std::string value = edit.section('=', 1).toStdString();
      // Only IP, Input and NodeName edits are compared; other fields in the edits are checked
      // through the message alone.
      if (field == "IP") QCOMPARE(node.IP, value);  // stored with its blanks
      if (field == "Input") QCOMPARE(node.Input, value);
      if (field == "NodeName") QCOMPARE(node.Name, value);
    }
  }

  void addedNodeTakesItsPlace() {
    TPageFixture f;
    Click(*f.Grid, "Btn_Add");
    // The new record's ID is read from the current record each time; it is the generated ID whose
    // length of 32 is checked below.
    Type(*f.Grid, f.Grid->DataSet().AsString("ID"), "NodeID", "3");
    Type(*f.Grid, f.Grid->DataSet().AsString("ID"), "IP", "10.0.0.3");
    Type(*f.Grid, f.Grid->DataSet().AsString("ID"), "NodeType", "4");
    QVERIFY(RunAction([&] { f.Grid->QueryLeave(); }));
    // The new node 3 sits between 2 and 5 in the project list, not at the end.
    QCOMPARE(f.NodeOrder(), QStringList({"2", "3", "5", "7", "9"}));
    TIPNode& node = f.Project().IPNodes[1];
    QCOMPARE(node.ID.size(), size_t{32});
    // Type "4" turns the node into a door station, which has a door station list.
    QVERIFY(node.DSNodes() != nullptr);
    QVERIFY(TreeCaptions(f.Frame.ProjectTree()).contains("3(10.0.0.3)"));
    QVERIFY(f.Project().Modifyed);
  }

  void deleteAsksFirst() {
    TPageFixture f;
    f.Grid->DataSet().MoveTo(Row(*f.Grid, "N2"));
    // Answers are used in order: the first delete is refused, the second confirmed.
    f.User.Answers = {TMsgButton::No, TMsgButton::Yes};
    Click(*f.Grid, "Btn_Delete");
    QCOMPARE(f.Project().IPNodes.Count(), 4);
    QVERIFY(!f.Project().Modifyed);
    Click(*f.Grid, "Btn_Delete");
    QCOMPARE(f.User.MessageTexts(),
             QStringList(2, "Deleted this node will lost all sub data,Do you want continue?"));
    QCOMPARE(f.NodeOrder(), QStringList({"5", "7", "9"}));
    QCOMPARE(f.Grid->DataSet().RecordCount(), 3);
    QCOMPARE(TreeCaptions(f.Frame.ProjectTree()), QString("5(10.0.0.5),7(),9(10.0.0.9)"));
    QVERIFY(f.Project().Modifyed);
  }

  void nodeNumberChangeReordersTheProject() {
    TPageFixture f;
    Type(*f.Grid, "N9", "NodeID", "1");
    QVERIFY(RunAction([&] { f.Grid->QueryLeave(); }));
    // The renumbered node moves to the front of both the project list and the tree.
    QCOMPARE(f.NodeOrder(), QStringList({"1", "2", "5", "7"}));
    QCOMPARE(TreeCaptions(f.Frame.ProjectTree()), QString("1(10.0.0.9),2(10.0.0.2),5(10.0.0.5),7()"));
  }

  void typeChangeDiscardsTheDevices() {
    TPageFixture f;
    Type(*f.Grid, "N2", "NodeType", "4");
    QVERIFY(RunAction([&] { f.Grid->QueryLeave(); }));
    const TIPNode& node = *f.Project().IPNodes.GetNodeByID("N2");
    QCOMPARE(node.IPNodeType(), ipntDS);
    QVERIFY(node.CSNodes() == nullptr);
    QCOMPARE(node.DSNodes()->Count(), 0);
    // The first node's first child in the tree is now the door station list.
    QCOMPARE(f.Frame.ProjectTree()->topLevelItem(0)->child(0)->child(0)->text(0), QString("Door Stations"));
  }

  void ticksFilterAndSortLeaveTheProjectAlone() {
    TPageFixture f;
    // Ticks are written straight to the data set without editing a row, which is why the project
    // stays unmodified below.
    Click(*f.Grid, "Btn_SelAll");
    for (const char* ID : {"N2", "N5", "N7", "N9"})
      QCOMPARE(Cell(*f.Grid, Row(*f.Grid, ID), "Selected").data(Qt::CheckStateRole).toInt(),
               int(Qt::Checked));
    Click(*f.Grid, "Btn_UnSelAll");
    QCOMPARE(Cell(*f.Grid, 0, "Selected").data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    f.Grid->findChild<QLineEdit*>("Edit_Filter")->setText("10.0.0.9");
    QCOMPARE(f.Grid->Grid()->model()->rowCount(), 1);
    f.Grid->findChild<QLineEdit*>("Edit_Filter")->clear();
    f.Grid->Grid()->sortByColumn(f.Grid->Grid()->Model().ColumnOf("NodeID"), Qt::DescendingOrder);
    // Column 1 of the sorting view shows NodeID; descending puts 9 first while NodeOrder below
    // keeps the project's order.
    QCOMPARE(f.Grid->Grid()->model()->index(0, 1).data().toString(), QString("9"));
    QCOMPARE(f.NodeOrder(), QStringList({"2", "5", "7", "9"}));
    QVERIFY(!f.Project().Modifyed);
  }

  // Every ticked node is asked at once; a node whose request cannot be sent (no IP) is offline at once.
  void checkOnlineAsksTheTickedNodes() {
    TUtilitySim sim;
    QVERIFY(sim.Started);
    // .2 answers, .3 never acknowledges, node 4 is left unticked and node 7 has no IP.
    TPageFixture f({{2, "127.0.81.2", ipntGL, ""},
                    {3, "127.0.81.3", ipntGL, ""},
                    {4, "127.0.81.4", ipntDS, ""},
                    {7, "", ipntGL, ""}});
    for (const char* ID : {"N2", "N3", "N7"}) Tick(*f.Grid, ID);
    Click(*f.Grid, "Btn_CheckOnline");
    // The check runs in the background: the page is busy and adding is disabled until the answers
    // are in.
    QVERIFY(Busy(*f.Grid));
    QVERIFY(!f.Grid->findChild<QPushButton*>("Btn_Add")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!Busy(*f.Grid), 3000);
    QCOMPARE(Shown(*f.Grid, "N2", "State"), QString("Online"));
    QCOMPARE(Shown(*f.Grid, "N3", "State"), QString("Offline"));
    QCOMPARE(Shown(*f.Grid, "N4", "State"), QString("Unchecked"));
    QCOMPARE(Shown(*f.Grid, "N7", "State"), QString("Offline"));
    QVERIFY(f.Grid->findChild<QPushButton*>("Btn_Add")->isEnabled());
    QVERIFY(!f.Project().Modifyed);  // a state is no edit of the project
  }

  // The building's nodes are all asked; a row the user left invalid does not stop the check.
  void buildingCheckOnlineAsksEveryNodeOfTheBuilding() {
    TUtilitySim sim;
    QVERIFY(sim.Started);
    // Node 4 shares node 2's address but belongs to B2, so it must stay unchecked.
    TPageFixture f(
        {{2, "127.0.81.2", ipntGL, "B1"}, {3, "127.0.81.3", ipntGL, "B1"}, {4, "127.0.81.2", ipntGL, "B2"}});
    // An invalid input, as in the posting tests, is left on node 3 without stopping its check.
    f.Project().IPNodes.GetNodeByID("N3")->Input = "A1";
    TIPNodeConfig_BuildingFrame grid;
    QStringList reported;
    grid.SetRefObj(f.Project().Buildings.GetByID("B1"));
    // Only the update hook is given; each checked node is reported through it.
    grid.SetReports({{},
                     [&](TIPNode& node) {
                       reported << QString::fromStdString(node.ID);
                       f.Frame.OnUpdateIPNode(node);
                     },
                     {}});
    grid.SetProject(&f.Project());
    QCOMPARE(grid.DataSet().RecordCount(), 2);
    Click(grid, "Btn_CheckOnline");
    QTRY_VERIFY_WITH_TIMEOUT(!Busy(grid), 3000);
    QCOMPARE(Shown(grid, "N2", "State"), QString("Online"));
    QCOMPARE(Shown(grid, "N3", "State"), QString("Offline"));
    QCOMPARE(f.Project().IPNodes.GetNodeByID("N2")->State, dsOnline);
    QCOMPARE(f.Project().IPNodes.GetNodeByID("N3")->State, dsOffline);
    QCOMPARE(f.Project().IPNodes.GetNodeByID("N4")->State, dsUnknown);
    // Sorted because the order the answers arrive in is not fixed.
    reported.sort();
    QCOMPARE(reported, QStringList({"N2", "N3"}));
    QVERIFY(f.User.Messages.empty());
  }

  void updateIPSendsTheRowSettings_data() {
    // Device 1 accepts IP changes, device 2 refuses them, and 0 starts no responder.
    QTest::addColumn<int>("device");  // 0 none, 1 allows IP changes, 2 refuses them
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("mac");
    QTest::newRow("device takes the settings") << 1 << "Online"
                                               << "020000000005";
    QTest::newRow("device refuses IP changes") << 2 << "Offline"
                                               << "020000000005";
    QTest::newRow("no device answers") << 0 << "Offline"
                                       << "";
  }
  void updateIPSendsTheRowSettings() {
    QFETCH(int, device);
    QFETCH(QString, state);
    QFETCH(QString, mac);
    std::unique_ptr<sim::TDiscoveryResponder> responder;
    if (device != 0) {
      responder = StartResponder(FResponderPort, device == 1);
      QVERIFY(responder != nullptr);
    }
    TPageFixture f;
    Type(*f.Grid, "N5", "IP", "127.0.81.10");  // the device's own address: its answers stay the same
    Type(*f.Grid, "N5", "Mask", "255.255.0.0");
    // The row is posted before the tick so Update IP sends the saved settings.
    QVERIFY(RunAction([&] { f.Grid->QueryLeave(); }));
    Tick(*f.Grid, "N5");
    // Twice: a device found by the first run must answer the second too.
    for (int run = 0; run < (device == 1 ? 2 : 1); ++run) {
      Click(*f.Grid, "Btn_UpdateIP");
      // A longer wait than the online checks, covering a search with no answer.
      QTRY_VERIFY_WITH_TIMEOUT(!Busy(*f.Grid), 8000);
      QCOMPARE(Shown(*f.Grid, "N5", "State"), state);
      QCOMPARE(Shown(*f.Grid, "N5", "MacAddr"), mac);
      QCOMPARE(Shown(*f.Grid, "N5", "MFGSN"), mac.isEmpty() ? QString() : QString("SIM5"));
    }
    // With no responder there are no device settings to read.
    if (device == 0) return;
    const discovery::TNetIPNode settings = responder->Settings();
    // The mask the row sent is taken only by the device that allows IP changes; the other keeps
    // its own.
    QCOMPARE(settings.FMask, device == 1 ? std::string("255.255.0.0") : std::string("255.0.0.0"));
  }

  void batchIPNumbersTheTickedNodes_data() {
    QTest::addColumn<QString>("fifthIP");  // of node 5, which the batch renumbers
    QTest::addColumn<QString>("otherIP");  // of node 50, which is not in the batch
    QTest::addColumn<QStringList>("ips");  // of nodes 1 to 6 afterwards
    QTest::addColumn<QString>("message");
    // The expected result: nodes 1 to 5 get .250 to .254 and node 6 keeps its address.
    const QStringList numbered{"192.168.5.250", "192.168.5.251", "192.168.5.252",
                               "192.168.5.253", "192.168.5.254", "10.0.0.6"};
    QTest::newRow("five numbered, sixth unchanged") << "10.0.0.5"
                                                    << "10.0.0.50" << numbered << "";
    QTest::newRow("an address a renumbered node gives up") << "192.168.5.250"
                                                           << "10.0.0.50" << numbered << "";
    QTest::newRow("an address another node keeps")
        << "10.0.0.5"
        << "192.168.5.252"
        << QStringList{"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.5", "10.0.0.6"}
        << "This IP already exists!";
  }
  void batchIPNumbersTheTickedNodes() {
    QFETCH(QString, fifthIP);
    QFETCH(QString, otherIP);
    QFETCH(QStringList, ips);
    QFETCH(QString, message);
    std::vector<TNodeSpec> nodes;
    for (int n = 1; n <= 6; ++n) nodes.push_back({n, "10.0.0." + std::to_string(n), ipntGL, ""});
    // Index 4 is node 5, whose starting address each row sets.
    nodes[4].IP = fifthIP.toStdString();
    nodes.push_back({50, otherIP.toStdString(), ipntGL, ""});
    TPageFixture f(nodes);
    TBatchIPAssignment assignment;
    assignment.NodeIDs = {"N1", "N2", "N3", "N4", "N5", "N6"};
    assignment.Prefix = {192, 168, 5};
    assignment.FirstHost = 250;
    assignment.Mask = {255, 255, 255, 0};
    assignment.Gateway = {192, 168, 5, 1};
    TProject* shownWith = nullptr;
    // The real window opener is saved and restored right after the click, before any check, so a
    // failing check cannot leave the fake opener installed for later tests.
    const TBatchIPWindowOpener realWindow = BatchIPWindowOpener();
    BatchIPWindowOpener() = [&](TProject& project) {
      shownWith = &project;
      return std::optional(assignment);
    };
    Click(*f.Grid, "Btn_BatchIPAssign");
    BatchIPWindowOpener() = realWindow;
    QCOMPARE(shownWith, &f.Project());
    QCOMPARE(f.User.MessageTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    for (int n = 1; n <= 6; ++n) {
      const TIPNode& node = *f.Project().IPNodes.GetNodeByNodeID(n);
      QCOMPARE(QString::fromStdString(node.IP), ips[n - 1]);
      QCOMPARE(Shown(*f.Grid, node.ID, "IP"), ips[n - 1]);
    }
    QCOMPARE(f.Project().Modifyed, message.isEmpty());
    if (!message.isEmpty()) return;
    QCOMPARE(f.Project().IPNodes.GetNodeByNodeID(1)->Netmask, std::string("255.255.255.0"));
    // Node 6 was not renumbered, so it gets no mask either.
    QCOMPARE(f.Project().IPNodes.GetNodeByNodeID(6)->Netmask, std::string());
    QCOMPARE(Shown(*f.Grid, "N1", "Gateway"), QString("192.168.5.1"));
    QVERIFY(TreeCaptions(f.Frame.ProjectTree()).startsWith("1(192.168.5.250),2(192.168.5.251)"));
  }

  // The page and the real batch window together: the window's ticks and starting address reach the nodes.
  void batchWindowFromThePage() {
    TPageFixture f;
    // The scripted handler stands in for the user in the batch window: it picks the GL type,
    // selects those nodes, sets the last two address parts to 9 and 20 and accepts.
    f.User.Windows.push_back([](TBaseForm& form) {
      auto* type = form.findChild<QComboBox*>("Cmb_SelByType");
      type->setCurrentIndex(type->findData(int(ipntGL)));
      form.findChild<QPushButton*>("Btn_Select")->click();
      form.findChild<QSpinBox*>("Edit_IP3")->setValue(9);
      form.findChild<QSpinBox*>("Edit_IP4")->setValue(20);
      return int(QDialog::Accepted);
    });
    Click(*f.Grid, "Btn_BatchIPAssign");
    // An empty queue shows the page opened the window and the handler ran.
    QVERIFY(f.User.Windows.empty());
    QStringList addresses;
    for (const TIPNode& node : f.Project().IPNodes)
      if (node.IPNodeType() == ipntGL) addresses << QString::fromStdString(node.IP);
    QVERIFY(!addresses.isEmpty());
    QCOMPARE(addresses.first(), QString("192.168.9.20"));
    QVERIFY(f.Project().Modifyed);
  }

  void discoveryRefillsTheGrid() {
    TPageFixture f;
    const TDiscoveryWindowOpener realWindow = DiscoveryWindowOpener();
    // The fake window adds node 30 straight to the project; the page must reload the grid after
    // the window returns for it to show.
    DiscoveryWindowOpener() = [](TProject& project, const TDiscoveryReports&) {
      auto node = std::make_unique<TIPNode>();
      node->ID = "N30";
      node->NodeID = 30;
      project.IPNodes.SortAdd(std::move(node));
    };
    Click(*f.Grid, "Btn_Discovery");
    // Restored before the checks, as in the batch test.
    DiscoveryWindowOpener() = realWindow;
    QCOMPARE(f.Grid->DataSet().RecordCount(), 5);
    QCOMPARE(Shown(*f.Grid, "N30", "NodeID"), QString("30"));
  }
  // Delete acts on the row the user sees: when the filter hides every row, no hidden node is deleted.
  void aNodeTheFilterHidesIsNeverDeleted() {
    TPageFixture f;
    auto* filter = f.Grid->findChild<QLineEdit*>("Edit_Filter");
    // Narrowed to one row first, then to none, so the current record is no longer a visible row.
    filter->setText("10.0.0.9");
    filter->setText("no such node");
    // A Yes is queued, but no question may be asked, as the empty messages check confirms.
    f.User.Answers = {TMsgButton::Yes};
    f.Grid->findChild<QPushButton*>("Btn_Delete")->click();
    QCOMPARE(f.Project().IPNodes.Count(), 4);
    QVERIFY(f.User.MessageTexts().isEmpty());
  }
};

KVZ_UI_TEST_MAIN(TestIPNodePage)
#include "test_ipnode.moc"
