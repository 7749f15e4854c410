// The station lists on the tree's group pages: their slots, filling from the model, slots switched on and
// off creating and removing devices with the tree following, edits reaching the devices, the views each
// list offers, and the online check against simulated devices.

#include <QPushButton>
#include <QTreeWidget>

#include "UiTestSupport.h"
#include "grid/DBGrid.h"
#include "net/UDPCmdTransfer.h"
#include "sim/LoopbackSim.h"
#include "views/device/DeviceGroupContentFrame.h"
#include "views/project/ProjectViewFrame.h"

using namespace kvz;
using namespace kvz::ui;

namespace {

// A test device whose input is its address behind a 1.
template <typename T>
T& AddDevice(TDeviceNodes* list, const std::string& addr) {
  T& device = test::AddTestDevice<T>(list, addr);
  // The input is the address with a 1 in front, so address "01" gets input "101".
  // fillingShowsTheDevicesAtTheirSlots expects that value in the Input column of each enabled
  // slot.
  device.Input = "1" + addr;
  return device;
}

// Node 1: door stations 01, 02 and 05 (beyond the slots) on simulated device 1. Node 2: common station 03
// on the silent simulated device 2. Node 3: indoor monitor 02, a virtual device of guard unit 9. Node 4: a
// monitor node in 128 mode without an address. Node 9: the guard unit.
std::unique_ptr<TProject> SampleProject() {
  auto project = std::make_unique<TProject>();
  project->Name = "Site";
  project->EnableUnicode = true;
  TIPNode& ds = test::AddTestNode(*project, 1, ipntDS, testing::DeviceIP(1));
  // The door station list has four slots, so the device at 05 lies beyond them.
  // switchingSlotsCreatesAndRemovesDevices checks that it survives slots being switched.
  for (const char* addr : {"01", "02", "05"}) AddDevice<TDSNode>(ds.DSNodes(), addr);
  TIPNode& cs = test::AddTestNode(*project, 2, ipntCS, testing::DeviceIP(2));
  AddDevice<TCSNode>(cs.CSNodes(), "03");
  TIPNode& im = test::AddTestNode(*project, 3, IpntIM, "10.0.0.3");
  TIMNode& monitor = AddDevice<TIMNode>(im.IMNodes(), "02");
  // Node 9, the guard unit, is added below. It becomes the only non-empty VirtualAddr choice of
  // the monitor list, shown as "009-Node9".
  monitor.VirtualAddr = "9";
  // 7 differs from the slot number. The filling test can then tell the device's value (7 at slot
  // 02) from the slot defaults of the empty slots 01 and 03, which show 1 and 3.
  monitor.Btn_Num = 7;
  monitor.Uni_Name = "Flat";
  // Node 4 has an empty IP and 128 mode. Its monitor list then has 128 slots, and the online check
  // has no address to send to.
  test::AddTestNode(*project, 4, IpntIM, "").ExtendMode = ipemExt_128;
  test::AddTestNode(*project, 9, ipntGL, "10.0.0.9");
  return project;
}

// Members are constructed in declaration order, so Installation and User exist before Frame. They
// are destroyed in reverse order, so Frame goes first. Each test builds its own fixture and so
// starts from the unchanged sample project.
class TFixture {
 public:
  TFixture() {
    // The station views are loaded before the project opens. The ViewID choices that
    // slotsFollowTheListKind compares ("VCS", "VDS", "VIM") are expected to come from these views.
    test::LoadStationViews(Installation.ProjectDir());
    // The sample project is moved into the frame, and Project() reads it back from there.
    Frame.NewProject(Installation.ProjectDir() + "/Site.pf", SampleProject());
    Frame.resize(1000, 600);
    Frame.show();
  }
  TProject& Project() { return *Frame.Project(); }
  // The result is dereferenced without a check, so nodeID must be one of 1, 2, 3, 4 or 9 from
  // SampleProject.
  TIPNode& Node(int nodeID) { return *Project().IPNodes.GetNodeByNodeID(nodeID); }

  // The group item of the IP node (the tree by IP node lists the nodes in NodeID order).
  QTreeWidgetItem* GroupItem(int nodeID, TTreeItemType groupType) const {
    const QTreeWidgetItem* root = Frame.ProjectTree()->topLevelItem(0);
    for (int i = 0; i < root->childCount(); ++i) {
      QTreeWidgetItem* nodeItem = root->child(i);
      // Nodes are matched by the caption prefix "<NodeID>(". Node 1 looks for "1(", which a
      // caption such as "12(...)" does not start with.
      if (!nodeItem->text(0).startsWith(QString::number(nodeID) + "(")) continue;
      for (int j = 0; j < nodeItem->childCount(); ++j)
        if (TProjectViewFrame::ItemData(nodeItem->child(j)).ItemType == groupType) return nodeItem->child(j);
    }
    // nullptr is returned when no node or group of that kind exists. GroupCaptions and Open
    // dereference the result, so callers must name an existing group.
    return nullptr;
  }
  QStringList GroupCaptions(int nodeID, TTreeItemType groupType) const {
    QStringList captions;
    const QTreeWidgetItem* group = GroupItem(nodeID, groupType);
    // Captions come in tree order. After slot 03 is switched on under node 1, this gives 01, 02,
    // 03, 05.
    for (int i = 0; i < group->childCount(); ++i) captions << group->child(i)->text(0);
    return captions;
  }
  // Selects the group item and gives its page's station list.
  TStationListFrame& Open(int nodeID, TTreeItemType groupType) {
    // Selecting the group item makes the frame show that group's page. The qobject_cast result is
    // used unchecked, so the page must derive from TDeviceGroupContentFrame.
    Frame.ProjectTree()->setCurrentItem(GroupItem(nodeID, groupType));
    auto* page = qobject_cast<TDeviceGroupContentFrame*>(Frame.ContentFrame());
    return *page->StationList();
  }

  // Installation supplies the project directory that the constructor uses.
  test::TTestInstallation Installation;
  // User collects messages. Tests check that Messages stays empty.
  test::TScriptedUser User;
  TProjectViewFrame Frame;
};

// The value is read from the dataset by record number, not from the view. A sort on the grid
// therefore leaves the result unchanged: after the descending sort in the online check, Rows still
// returns slots 01 to 04 in order.
QString Cell(TStationListFrame& list, int recNo, const std::string& field) {
  const TMyADODataSet& set = list.Grid()->Model().DataSet();
  return QString::fromStdString(ValueAsString(set.RecordValue(recNo, set.FieldIndex(field))));
}

// Record values of a few fields: "field=value ..." joined by blanks, one string per record.
QStringList Rows(TStationListFrame& list, const std::vector<std::string>& fields, int count) {
  QStringList rows;
  // count gives the records read from 0, so 4 reads records 0 to 3. Empty values still take their
  // place, which is why a monitor row reads "01 1  ".
  for (int recNo = 0; recNo < count; ++recNo) {
    QStringList values;
    for (const std::string& field : fields) values << Cell(list, recNo, field);
    rows << values.join(" ");
  }
  return rows;
}

// The check state goes through the model as a click on the box would. If the QVERIFY fails, it
// returns only from this helper.
void Tick(TStationListFrame& list, int recNo, bool on) {
  TDataSetModel& model = list.Grid()->Model();
  QVERIFY(model.setData(model.index(recNo, model.ColumnOf("Enabled")), on ? Qt::Checked : Qt::Unchecked,
                        Qt::CheckStateRole));
}

// setData uses the edit role and does not post the row. Posting happens on leaving the row or on
// QueryLeave, as editingAnEnabledSlotUpdatesItsDevice shows.
void Type(TStationListFrame& list, int recNo, const std::string& field, const QString& text) {
  TDataSetModel& model = list.Grid()->Model();
  QVERIFY(model.setData(model.index(recNo, model.ColumnOf(field)), text));
}

// The values come in the column's choice order. Every test expects an empty value first, before
// the real choices.
QStringList ChoiceValues(TStationListFrame& list, const std::string& field) {
  QStringList values;
  for (const TGridChoice& choice : list.Grid()->Model().Column(field).Choices)
    values << QString::fromStdString(ValueAsString(choice.Value));
  return values;
}

}  // namespace

class TestStations : public QObject {
  Q_OBJECT
 private slots:
  void slotsFollowTheListKind_data();
  void slotsFollowTheListKind();
  void fillingShowsTheDevicesAtTheirSlots();
  void switchingSlotsCreatesAndRemovesDevices();
  void editingAnEnabledSlotUpdatesItsDevice();
  void onlineCheckAsksEveryEnabledSlot();
};

void TestStations::slotsFollowTheListKind_data() {
  QTest::addColumn<int>("nodeID");
  QTest::addColumn<int>("groupType");
  QTest::addColumn<QString>("pageClass");
  QTest::addColumn<QStringList>("views");
  QTest::addColumn<int>("slotCount");
  QTest::addColumn<QStringList>("someAddresses");  // of slots 1, 99 and the last, as far as there are
  // Common station and door station lists both have four slots, so only slots 1 and 4 are read and
  // give "01" and "04".
  QTest::newRow("common stations") << 2 << int{titCSGroup} << "kvz::ui::TCSGroupContentFrame"
                                   << QStringList{"VCS", "VDS"} << 4 << QStringList{"01", "04"};
  QTest::newRow("door stations") << 1 << int{titDSGroup} << "kvz::ui::TDSGroupContentFrame"
                                 << QStringList{"VDS"} << 4 << QStringList{"01", "04"};
  QTest::newRow("monitors") << 3 << int{titIMGroup} << "kvz::ui::TIMGroupContentFrame" << QStringList{"VIM"}
                            << 32 << QStringList{"01", "32"};
  // In 128 mode the addresses pass 99 and continue with three digits, so slot 100 reads "100".
  QTest::newRow("monitors, 128 mode") << 4 << int{titIMGroup} << "kvz::ui::TIMGroupContentFrame"
                                      << QStringList{"VIM"} << 128 << QStringList{"01", "99", "100", "128"};
}

void TestStations::slotsFollowTheListKind() {
  QFETCH(int, nodeID);
  QFETCH(int, groupType);
  QFETCH(QString, pageClass);
  QFETCH(QStringList, views);
  QFETCH(int, slotCount);
  QFETCH(QStringList, someAddresses);
  TFixture f;
  TStationListFrame& list = f.Open(nodeID, static_cast<TTreeItemType>(groupType));
  QCOMPARE(f.Frame.ContentFrame()->metaObject()->className(), pageClass);
  QCOMPARE(list.Grid()->Model().DataSet().RecordCount(), slotCount);
  QStringList addresses;
  // Slots beyond the count are skipped. With 4 slots only 1 and 4 are read; with 128 slots all
  // four are read. removeDuplicates would only matter for a slot count of 1, 99 or 100.
  for (int slot : {1, 99, 100, slotCount})
    if (slot <= slotCount) addresses << Cell(list, slot - 1, "Address");
  addresses.removeDuplicates();
  QCOMPARE(addresses, someAddresses);
  // The empty choice comes first, followed by the list's views.
  QCOMPARE(ChoiceValues(list, "ViewID"), QStringList{""} + views);
}

void TestStations::fillingShowsTheDevicesAtTheirSlots() {
  TFixture f;
  TStationListFrame& doors = f.Open(1, titDSGroup);
  // An enabled slot shows its device: ID D01, name Dev01, input 101. A disabled slot shows its
  // slot number as ID and its address as name and input. Every state starts at 0.
  QCOMPARE(Rows(doors, {"ID", "Enabled", "Address", "Name", "Input", "State"}, 4),
           QStringList({"D01 True 01 Dev01 101 0", "D02 True 02 Dev02 102 0", "3 False 03 03 03 0",
                        "4 False 04 04 04 0"}));
  TStationListFrame& monitors = f.Open(3, titIMGroup);
  QCOMPARE(Rows(monitors, {"Address", "Btn_Num", "VirtualAddr", "Uni_Name"}, 3),
           QStringList({"01 1  ", "02 7 9 Flat", "03 3  "}));
  QCOMPARE(ChoiceValues(monitors, "VirtualAddr"), QStringList({"", "9"}));
  // The choice text pads the node ID to three digits and adds the node's name, so 9 gives
  // "009-Node9".
  QCOMPARE(monitors.Grid()->Model().Column("VirtualAddr").Choices.back().Text, QString("009-Node9"));
  QVERIFY(monitors.Grid()->Model().ColumnOf("Uni_Name") >= 0);  // the project writes Unicode names
  f.Project().EnableUnicode = false;
  // The door station page is opened first, so that opening the monitor page again fills it under
  // the changed Unicode setting.
  f.Open(1, titDSGroup);
  QCOMPARE(f.Open(3, titIMGroup).Grid()->Model().ColumnOf("Uni_Name"), -1);
  // Filling the lists and switching pages must not mark the project modified. Neither does setting
  // EnableUnicode directly.
  QVERIFY(!f.Frame.Modifyed());
}

void TestStations::switchingSlotsCreatesAndRemovesDevices() {
  TFixture f;
  TStationListFrame& doors = f.Open(1, titDSGroup);
  TDeviceNodes& devices = *f.Node(1).DSNodes();
  // Record 2 is slot 03, which has no device yet.
  Tick(doors, 2, true);  // slot 03 on
  const TBaseDeviceNode* created = devices.GetNodeByAddr("03");
  QVERIFY(created != nullptr);
  // The new device gets a 32-character ID. The slot's ID cell then shows that ID in place of the
  // slot number.
  QCOMPARE(created->ID.size(), size_t{32});
  QCOMPARE(Cell(doors, 2, "ID"), QString::fromStdString(created->ID));
  QCOMPARE(created->Name, std::string("03"));
  // The tree inserts the new device in address order, before 05.
  QCOMPARE(f.GroupCaptions(1, titDSGroup), QStringList({"01", "02", "03", "05"}));
  QVERIFY(f.Frame.Modifyed());

  Tick(doors, 0, false);  // slot 01 off
  QVERIFY(devices.GetNodeByAddr("01") == nullptr);
  QCOMPARE(f.GroupCaptions(1, titDSGroup), QStringList({"02", "03", "05"}));
  QVERIFY(devices.GetNodeByAddr("05") != nullptr);  // beyond the slots, untouched

  // Switching slot 01 back on creates a new device with a new ID. The removed D01 is not restored.
  Tick(doors, 0, true);  // on again: a device of its own
  QVERIFY(devices.GetNodeByAddr("01") != nullptr);
  QVERIFY(devices.GetNodeByAddr("01")->ID != "D01");
  QCOMPARE(f.GroupCaptions(1, titDSGroup), QStringList({"01", "02", "03", "05"}));

  TStationListFrame& monitors = f.Open(4, titIMGroup);
  // Record 127 is slot 128. The new monitor's Btn_Num takes the slot number, as the slot defaults
  // 1 and 3 do in the filling test.
  Tick(monitors, 127, true);
  auto* monitor = dynamic_cast<TIMNode*>(f.Node(4).IMNodes()->GetNodeByAddr("128"));
  QVERIFY(monitor != nullptr);
  QCOMPARE(monitor->Btn_Num, 128);
  QCOMPARE(f.GroupCaptions(4, titIMGroup), QStringList({"128"}));
  QVERIFY(f.User.Messages.empty());
}

void TestStations::editingAnEnabledSlotUpdatesItsDevice() {
  TFixture f;
  TStationListFrame& monitors = f.Open(3, titIMGroup);
  Type(monitors, 1, "Name", "Hall");
  Type(monitors, 1, "Btn_Num", "12");
  // Typing into record 2 leaves row 1, which posts the Hall and 12 edits. QueryLeave then posts
  // record 2, but its slot is disabled, so the monitor count stays 1.
  Type(monitors, 2, "Name", "Spare");  // leaving the row posts it; a disabled slot makes no device
  monitors.QueryLeave();
  const auto* monitor = dynamic_cast<TIMNode*>(f.Node(3).IMNodes()->GetNodeByAddr("02"));
  QCOMPARE(monitor->Name, std::string("Hall"));
  QCOMPARE(monitor->Btn_Num, 12);
  QCOMPARE(f.Node(3).IMNodes()->Count(), 1);
  QVERIFY(f.Frame.Modifyed());
}

void TestStations::onlineCheckAsksEveryEnabledSlot() {
  // Device 1 answers for door station 02 (321) only; device 2 is silent; node 4 has no address to send
  // to.
  net::TransferManager().SetBindAddress(*ParseIPv4(testing::kToolIP));
  // Each string configures the simulated device at that IP.
  testing::TLoopbackSim sim({testing::DeviceIP(1) + " online=0,321,2", testing::DeviceIP(2) + " no-ack"});
  TFixture f;
  // A monitor at 01 is added to node 4, which has no IP. Slot 01 of its list is then enabled, but
  // there is no address to ask.
  auto unreachable = std::make_unique<TIMNode>();
  unreachable->Addr = "01";
  f.Node(4).IMNodes()->SortAdd(std::move(unreachable));
  TStationListFrame& doors = f.Open(1, titDSGroup);
  // The list sends to the simulator's port rather than the usual utility port.
  doors.SetUtilityPort(sim.Port());
  doors.Grid()->sortByColumn(doors.Grid()->Model().ColumnOf("Address"), Qt::DescendingOrder);
  doors.findChild<QPushButton*>("Btn_CheckOnline")->click();
  // The check runs asynchronously. This waits up to 10 s for it to end.
  QTRY_VERIFY_WITH_TIMEOUT(!doors.Checking(), 10000);
  // Enabled slots that got no answer end at state 2, and the answered slot 02 ends at 1. Disabled
  // slots keep 0.
  QCOMPARE(Rows(doors, {"Address", "State"}, 4), QStringList({"01 2", "02 1", "03 0", "04 0"}));
  QCOMPARE(f.Node(1).DSNodes()->GetNodeByAddr("02")->State, dsOnline);

  TStationListFrame& lobby = f.Open(2, titCSGroup);
  lobby.SetUtilityPort(sim.Port());
  lobby.findChild<QPushButton*>("Btn_CheckOnline")->click();
  // Right after the click the check is still running, because the silent device has not answered.
  QVERIFY(lobby.Checking());  // the silent device's check waits for its time-out
  QTRY_VERIFY_WITH_TIMEOUT(!lobby.Checking(), 10000);
  // Record 2 is slot 03, the common station of the silent device. It ends at state 2, like the
  // unanswered slot 01 above.
  QCOMPARE(Cell(lobby, 2, "State"), QString("2"));

  TStationListFrame& unaddressed = f.Open(4, titIMGroup);
  unaddressed.SetUtilityPort(sim.Port());
  unaddressed.findChild<QPushButton*>("Btn_CheckOnline")->click();
  QTRY_VERIFY_WITH_TIMEOUT(!unaddressed.Checking(), 10000);
  // Record 0 is the monitor added at 01. It ends at state 2 without any request being sent.
  QCOMPARE(Cell(unaddressed, 0, "State"), QString("2"));
  // Failed or impossible checks show up only in the State column; no message is raised.
  QVERIFY(f.User.Messages.empty());
}

KVZ_UI_TEST_MAIN(TestStations)
#include "test_stations.moc"
