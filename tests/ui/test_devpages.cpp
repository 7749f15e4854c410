// The device pages of IP nodes and stations, opened from the tree against simulated devices: how each page
// addresses its device and chooses its view, reboot with its restart wait and online checks, factory
// reset, runs that never get a final result, the Ring button, the station lists and video grid on the
// node pages, and the tab memory. The pages read a manual clock, so the waits of 30 s and 5 s pass at once.

#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include "UiTestSupport.h"
#include "app/DeviceLibrary.h"
#include "discovery/IPNodeSearch.h"
#include "discovery/SwitchDatagram.h"
#include "grid/DBGrid.h"
#include "net/UDPCmdTransfer.h"
#include "sim/LoopbackSim.h"
#include "views/PageTable.h"
#include "views/device/IPNodeContentFrame.h"
#include "views/device/param/DeviceParamFrame.h"
#include "views/project/ProjectViewFrame.h"
#include "views/vres/VResConfigFrame.h"

using namespace kvz;
using namespace kvz::ui;

namespace {

// Property 2 as devices hold it: the type padded with blanks to 18 bytes.
std::string TypeProp(int devAddr, const std::string& type) {
  // Appends one property to a device's spec line: ' prop=<addr>:2:' followed by the hex of the
  // type, padded with blanks to 18 bytes. For example, "KVZ-DS120" has 9 characters and gets 9
  // blanks. A type must therefore be at most 18 characters.
  return " prop=" + std::to_string(devAddr) + ":2:" + BytesToHex(type + std::string(18 - type.size(), ' '));
}

// Device 1: a door-station node whose door station 03 (322) is online, 04 (323) is not. Device 2: a
// door-station and monitor node with monitor 03. Device 3: a common-station node with a lobby panel at 03
// and a door station working as common station at 02. Device 4: a guard unit. Device 5 is not there.
std::vector<std::string> StandardDevices() {
  // Each returned string describes one simulated device, so the TypeProp calls joined to a line
  // add properties to that same device. Property addresses match the station pages: 322 and 323
  // are door stations 03 and 04 of node 1, and 3 is monitor 03 of node 2. No string is given for
  // DeviceIP(5), so node 5 gets no answer.
  return {testing::DeviceIP(1) + " type=KVZ-IPG200 online=0,322 restart=30" + TypeProp(322, "KVZ-DS120") +
              TypeProp(323, "KVZ-DS120"),
          testing::DeviceIP(2) + " type=KVZ-IPG200" + TypeProp(3, "KVZ-IM700"),
          testing::DeviceIP(3) + " type=KVZ-IPG200" + TypeProp(322, "KVZ-CS110") + TypeProp(321, "KVZ-DS120"),
          testing::DeviceIP(4) + " type=KVZ-GL300"};
}

// The name of the library view, or empty text for none.
QString ViewName(const std::string& viewID) {
  // An unknown ID, including the empty one that a failed type read leaves, finds no entry. The
  // data rows compare that case with an empty view name.
  const TViewFile* entry = ViewLibrary().GetViewByID(viewID);
  return entry != nullptr ? QString::fromStdString(entry->ViewName) : QString();
}

// Builds the project in the tree, with one IP node for each of the addresses 1 to 5. The stations
// are 03 and 04 on node 1, monitor 03 on node 2, and common stations 02 and 03 on node 3. Node 5
// points at an address that no simulated device answers.
std::unique_ptr<TProject> SampleProject() {
  auto project = std::make_unique<TProject>();
  project->Name = "Site";
  TIPNode& doors = test::AddTestNode(*project, 1, ipntDS, testing::DeviceIP(1));
  test::AddTestDevice<TDSNode>(doors.DSNodes(), "03");
  test::AddTestDevice<TDSNode>(doors.DSNodes(), "04");
  TIPNode& dsim = test::AddTestNode(*project, 2, ipntDSandIM, testing::DeviceIP(2));
  test::AddTestDevice<TIMNode>(dsim.IMNodes(), "03");
  TIPNode& lobby = test::AddTestNode(*project, 3, ipntCS, testing::DeviceIP(3));
  test::AddTestDevice<TCSNode>(lobby.CSNodes(), "02");
  test::AddTestDevice<TCSNode>(lobby.CSNodes(), "03");
  test::AddTestNode(*project, 4, ipntGL, testing::DeviceIP(4));
  test::AddTestNode(*project, 5, IpntIM, testing::DeviceIP(5));
  return project;
}

// The program's pages, each device page pointed at the simulator's port and the test's clock.
TPageTable TestPages(uint16_t port, TClock& clock) {
  // Only pages that cast to TBaseDeviceContentFrame are redirected; the project page passes
  // through unchanged. The clock is captured by reference, so the fixture that owns it must
  // outlive every page made here.
  const TPageFactory configured = [port, &clock](const TPageSubject& subject) {
    std::unique_ptr<TBaseContentFrame> page = StandardPages().CreatePage(subject);
    if (auto* devicePage = dynamic_cast<TBaseDeviceContentFrame*>(page.get())) {
      devicePage->SetPorts(port, port);
      devicePage->SetClock(clock);
    }
    return page;
  };
  // Every tree item type listed uses the same factory. Opening any node or station item therefore
  // gives a page aimed at the simulator.
  return TPageTable{{titProject, configured},   {titIPNode_GL, configured}, {titIPNode_CS, configured},
                    {titIPNode_DS, configured}, {titIPNode_IM, configured}, {titIPNode_DSIM, configured},
                    {titDSGroup, configured},   {titCS, configured},        {titDS, configured},
                    {titIM, configured}};
}

class TFixture {
 public:
  // The members are built in declaration order: Installation, User, Clock, Sim, Pages, then Frame.
  // This order is what lets Pages use Sim.Port() and Clock here, and lets Frame take Pages in the
  // body.
  explicit TFixture(const std::vector<std::string>& devices = StandardDevices())
      : Sim(devices), Pages(TestPages(Sim.Port(), Clock)) {
    // The shipped library: one view of each class, each with its view file.
    LoadDeviceLibrary(KVZ_SOURCE_DIR "/Lib");
    Frame.SetPageTable(Pages);
    Frame.NewProject(Installation.ProjectDir() + "/Site.pf", SampleProject());
    Frame.resize(1000, 600);
    Frame.show();
  }
  TProject& Project() { return *Frame.Project(); }
  TIPNode& Node(int nodeID) { return *Project().IPNodes.GetNodeByNodeID(nodeID); }

  // Matches captions beginning with the ID followed by "(", so that node 1 does not match a node
  // 10 or 12. Returns null when no node has that ID.
  QTreeWidgetItem* NodeItem(int nodeID) const {
    const QTreeWidgetItem* root = Frame.ProjectTree()->topLevelItem(0);
    for (int i = 0; i < root->childCount(); ++i)
      if (root->child(i)->text(0).startsWith(QString::number(nodeID) + "(")) return root->child(i);
    return nullptr;
  }
  // Returns the first direct child of that tree item type, or null when none exists.
  static QTreeWidgetItem* Child(const QTreeWidgetItem* parent, TTreeItemType type) {
    for (int i = 0; i < parent->childCount(); ++i)
      if (TProjectViewFrame::ItemData(parent->child(i)).ItemType == type) return parent->child(i);
    return nullptr;
  }
  static QStringList Captions(const QTreeWidgetItem* group) {
    QStringList captions;
    for (int i = 0; i < group->childCount(); ++i) captions << group->child(i)->text(0);
    return captions;
  }
  // The item of the node, or of its device at `addr` in the group of that kind.
  QTreeWidgetItem* Item(int nodeID, TTreeItemType type, const QString& addr) const {
    // When the address is empty, the node item itself is returned. Otherwise the station is looked
    // up by its caption inside the group named by the type.
    QTreeWidgetItem* node = NodeItem(nodeID);
    if (addr.isEmpty()) return node;
    // titCS picks the CS group and titDS the DS group; any other type picks the IM group.
    const TTreeItemType group = type == titCS ? titCSGroup : type == titDS ? titDSGroup : titIMGroup;
    QTreeWidgetItem* groupItem = Child(node, group);
    for (int i = 0; i < groupItem->childCount(); ++i)
      if (groupItem->child(i)->text(0) == addr) return groupItem->child(i);
    return nullptr;
  }
  // Selecting the tree item makes the frame create and show that item's page. The page is returned
  // at once, usually while its device type read is still running.
  TBaseDeviceContentFrame& Open(int nodeID, TTreeItemType type = titNone, const QString& addr = QString()) {
    Frame.ProjectTree()->setCurrentItem(Item(nodeID, type, addr));
    return *qobject_cast<TBaseDeviceContentFrame*>(Frame.ContentFrame());
  }
  // Opens the page and waits until its device type read has ended.
  TBaseDeviceContentFrame& OpenRead(int nodeID, TTreeItemType type = titNone,
                                    const QString& addr = QString()) {
    TBaseDeviceContentFrame& page = Open(nodeID, type, addr);
    WaitIdle(page);
    return page;
  }
  // Polls in real time for up to 10 s, processing events, so replies from the simulator and
  // clock-driven steps can run.
  static void WaitIdle(const TBaseDeviceContentFrame& page) { QTRY_VERIFY_WITH_TIMEOUT(!page.Busy(), 10000); }

  // Requests of one code the simulated device n received.
  int Received(int n, uint16_t code) {
    int count = 0;
    for (const auto& [received, cmdID] : Sim.Device(n).Received()) count += received == code ? 1 : 0;
    return count;
  }

  test::TTestInstallation Installation;
  test::TScriptedUser User;
  TManualClock Clock;
  testing::TLoopbackSim Sim;
  TPageTable Pages;
  TProjectViewFrame Frame;
};

// Finds the button by object name among the page's children and clicks it synchronously.
void Click(QWidget& page, const char* button) {
  page.findChild<QPushButton*>(button)->click();
}

// Returns the tabs' object names in tab order; the data rows compare against these lists.
QStringList TabNames(const TBaseDeviceContentFrame& page) {
  QStringList names;
  for (int i = 0; i < page.PageControl()->count(); ++i) names << page.PageControl()->widget(i)->objectName();
  return names;
}

QString CurrentTab(const TBaseDeviceContentFrame& page) {
  return page.PageControl()->currentWidget()->objectName();
}

// The three tabs that every device page shows first. Node pages add their config tabs and the
// video tab after them.
const QStringList kDeviceTabs{"Page_Property", "Page_Parameter", "Page_Utility"};
// These request codes are counted through Received. The fault specs "@E001" and "@E002" in the
// data rows target these same requests.
constexpr uint16_t kRebootCode = 0xE001;
constexpr uint16_t kOnlineCode = 0x2001;

}  // namespace

class TestDevicePages : public QObject {
  Q_OBJECT
 private slots:
  // Set once for the whole run, so every test's transfers use the tool address.
  void initTestCase() { net::TransferManager().SetBindAddress(*ParseIPv4(testing::kToolIP)); }
  void openingReadsTheTypeAndChoosesTheView_data();
  void openingReadsTheTypeAndChoosesTheView();
  void rebootWaitsForTheRestartThenFindsTheDeviceOnline();
  void rebootFailsAfterTheThirdOnlineCheck();
  void resetReportsTheDevicesAnswer_data();
  void resetReportsTheDevicesAnswer();
  void runsWithoutAFinalResultEndAfterTheBound_data();
  void runsWithoutAFinalResultEndAfterTheBound();
  void aPortThatCannotBeOpenedIsReported();
  void ringAsksTheNodeToRingThroughDiscovery();
  void nodePageListsReachTheTreeAndTheVideoGrid();
  void savingOrLeavingCommitsThePagesEdits();
  void pagesOpenOnTheTabLastLeft();
};

// devAddr is 0xFFFF for each node page, and the station's property address for each station page.
// For example, door station 03 of node 1 reads at 322. A node page adds one config tab for each
// station kind its node type holds, plus the video tab. The guard unit gets no extra tab. The
// silent node still gets its IM tabs, because tabs follow the node type and not the answer.
void TestDevicePages::openingReadsTheTypeAndChoosesTheView_data() {
  QTest::addColumn<int>("nodeID");
  QTest::addColumn<int>("itemType");
  QTest::addColumn<QString>("addr");
  QTest::addColumn<int>("devAddr");
  QTest::addColumn<QString>("devType");
  QTest::addColumn<QString>("viewName");
  QTest::addColumn<QStringList>("tabs");
  const QStringList video{"Page_VideoRes"};
  const QString gateway = "Standard gateway";
  QTest::newRow("door-station node") << 1 << int{titIPNode_DS} << "" << 0xFFFF << "KVZ-IPG200" << gateway
                                     << kDeviceTabs + QStringList{"Page_DSConfig"} + video;
  QTest::newRow("door station 03") << 1 << int{titDS} << "03" << 322 << "KVZ-DS120"
                                   << "Standard door station" << kDeviceTabs;
  QTest::newRow("door-station and monitor node")
      << 2 << int{titIPNode_DSIM} << "" << 0xFFFF << "KVZ-IPG200" << gateway
      << kDeviceTabs + QStringList{"Page_DSConfig", "Page_IMConfig"} + video;
  QTest::newRow("indoor monitor 03") << 2 << int{titIM} << "03" << 3 << "KVZ-IM700"
                                     << "Standard indoor monitor" << kDeviceTabs;
  QTest::newRow("common-station node") << 3 << int{titIPNode_CS} << "" << 0xFFFF << "KVZ-IPG200" << gateway
                                       << kDeviceTabs + QStringList{"Page_CSConfig"} + video;
  QTest::newRow("lobby panel as common station") << 3 << int{titCS} << "03" << 322 << "KVZ-CS110"
                                                 << "Standard lobby panel" << kDeviceTabs;
  QTest::newRow("door station as common station") << 3 << int{titCS} << "02" << 321 << "KVZ-DS120"
                                                  << "Standard door station" << kDeviceTabs;
  QTest::newRow("guard unit") << 4 << int{titIPNode_GL} << "" << 0xFFFF << "KVZ-GL300"
                              << "Standard guard unit" << kDeviceTabs;
  QTest::newRow("silent monitor node") << 5 << int{titIPNode_IM} << "" << 0xFFFF << ""
                                       << "" << kDeviceTabs + QStringList{"Page_IMConfig"} + video;
}

void TestDevicePages::openingReadsTheTypeAndChoosesTheView() {
  QFETCH(int, nodeID);
  QFETCH(int, itemType);
  QFETCH(QString, addr);
  QFETCH(int, devAddr);
  QFETCH(QString, devType);
  QFETCH(QString, viewName);
  QFETCH(QStringList, tabs);
  TFixture f;
  // Open is used here, not OpenRead, so the checks before WaitIdle see the page while its read is
  // still running.
  TBaseDeviceContentFrame& page = f.Open(nodeID, static_cast<TTreeItemType>(itemType), addr);
  QCOMPARE(page.DevIP(), f.Node(nodeID).IP);
  QCOMPARE(page.DevAddr(), devAddr);
  QCOMPARE(TabNames(page), tabs);
  // The type read starts as the page opens, so the page is already busy before any event is
  // processed.
  QVERIFY(page.Busy());
  TFixture::WaitIdle(page);
  QCOMPARE(QString::fromStdString(page.DevType()), devType);
  QCOMPARE(ViewName(page.ViewID()), viewName);
  // Both editors open the chosen view; a device that does not answer leaves them without one, and the
  // page says nothing more.
  for (TBaseParamFrame* editor : {static_cast<TBaseParamFrame*>(page.PropertyFrame()),
                                  static_cast<TBaseParamFrame*>(page.ParamFrame())}) {
    QCOMPARE(editor->ViewID, page.ViewID());
    QCOMPARE(editor->DevAddr, devAddr);
    // An editor has a view exactly when the library found one for the type that was read.
    QCOMPARE(editor->View() != nullptr, !viewName.isEmpty());
  }
  // No message appears, even for node 5, which never answers.
  QCOMPARE(f.User.MessageTexts(), QStringList());
}

void TestDevicePages::rebootWaitsForTheRestartThenFindsTheDeviceOnline() {
  TFixture f;
  TBaseDeviceContentFrame& page = f.OpenRead(1);
  Click(page, "Btn_Reboot");
  // Polled, because the page enters the restart wait only after the reboot request has been
  // handled asynchronously.
  QTRY_COMPARE(page.RebootState(), std::optional(device::rsWaitReboot));
  // Exactly 30 s of clock time is not enough. After 300 ms of real event processing the page is
  // still waiting and has sent no online check, so the wait must exceed 30 s before it ends.
  f.Clock.Advance(30000);
  QTest::qWait(300);
  QCOMPARE(page.RebootState(), std::optional(device::rsWaitReboot));
  QCOMPARE(f.Received(1, kOnlineCode), 0);
  // One more millisecond ends the wait. The single online check then succeeds, because device 1
  // lists address 0 as online.
  f.Clock.Advance(1);
  TFixture::WaitIdle(page);
  QCOMPARE(f.User.MessageTexts(), QStringList{"Succeed reboot device"});
  // The node is rebooted and checked as device 0: the simulated node answers online only there.
  QCOMPARE(f.Received(1, kRebootCode), 1);
  QCOMPARE(f.Received(1, kOnlineCode), 1);
}

void TestDevicePages::rebootFailsAfterTheThirdOnlineCheck() {
  TFixture f;
  // Door station 04 sits at property address 323, which is not in device 1's online list, so every
  // online check fails.
  TBaseDeviceContentFrame& page = f.OpenRead(1, titDS, "04");
  Click(page, "Btn_Reboot");
  QTRY_COMPARE(page.RebootState(), std::optional(device::rsWaitReboot));
  // 30001 ms passes the restart wait in a single step.
  f.Clock.Advance(30001);
  // Each pass checks the same pattern. One check has been sent, and 4999 ms leaves the page
  // waiting with no new request. Two more milliseconds (5001 in all) trigger the next check. After
  // two passes, the third check is sent.
  for (int check = 1; check <= 2; ++check) {
    QTRY_COMPARE(f.Received(1, kOnlineCode), check);
    QTRY_COMPARE(page.RebootState(), std::optional(device::rsCheckOnlineWait));
    f.Clock.Advance(4999);
    QTest::qWait(200);
    QCOMPARE(f.Received(1, kOnlineCode), check);
    f.Clock.Advance(2);
  }
  TFixture::WaitIdle(page);
  // After the third failed check, the run ends with no further wait and no fourth request.
  QCOMPARE(f.Received(1, kOnlineCode), 3);
  QCOMPARE(f.User.MessageTexts(), QStringList{"Failed on reboot device"});
}

void TestDevicePages::resetReportsTheDevicesAnswer_data() {
  QTest::addColumn<QString>("fault");
  QTest::addColumn<int>("kind");
  QTest::addColumn<QString>("message");
  // Fault specs act only on the reset request. Each refuse code maps to its own text. A missing
  // acknowledgement gives the same text as code 2, and only the successful reset is reported as
  // Info.
  QTest::newRow("done") << "" << int(TMsgKind::Info) << "Succeed reset to factory";
  QTest::newRow("refused") << "refuse=1@E002" << int(TMsgKind::Error) << "Failed on reset to factory";
  QTest::newRow("not online") << "refuse=2@E002" << int(TMsgKind::Error) << "Device not online";
  QTest::newRow("another code") << "refuse=9@E002" << int(TMsgKind::Error) << "Other error";
  QTest::newRow("no acknowledgement") << "no-ack@E002" << int(TMsgKind::Error) << "Device not online";
}

void TestDevicePages::resetReportsTheDevicesAnswer() {
  QFETCH(QString, fault);
  QFETCH(int, kind);
  QFETCH(QString, message);
  // A single simulated device at node 1's address carries the row's fault, so the reset request
  // meets it directly.
  TFixture f({testing::DeviceIP(1) + " type=KVZ-IPG200 " + fault.toStdString()});
  TBaseDeviceContentFrame& page = f.OpenRead(1);
  Click(page, "Btn_ResetToFactory");
  // The reset runs asynchronously, so the page is busy right after the click returns.
  QVERIFY(page.Busy());
  TFixture::WaitIdle(page);
  QCOMPARE(f.User.MessageTexts(), QStringList{message});
  // The kind is read from the only message, which the line above already checked.
  QCOMPARE(int(f.User.Messages[0].Kind), kind);
}

void TestDevicePages::runsWithoutAFinalResultEndAfterTheBound_data() {
  QTest::addColumn<QString>("fault");
  QTest::addColumn<QString>("button");  // none: the device type read when the page opens
  QTest::addColumn<QString>("message");
  // An empty button stands for the type read that starts when the page opens. The reset run
  // reports "Timeout error", unlike the other two runs.
  QTest::newRow("device type") << "ack-only@1101"
                               << ""
                               << "Failed on read device type";
  QTest::newRow("reboot") << "ack-only@E001"
                          << "Btn_Reboot"
                          << "Failed on reboot device";
  QTest::newRow("reset") << "ack-only@E002"
                         << "Btn_ResetToFactory"
                         << "Timeout error";
}

// The device acknowledges and never replies; the command's own 5 s reply time is real time, so the
// bound, read from the page's clock, is what ends the run here.
void TestDevicePages::runsWithoutAFinalResultEndAfterTheBound() {
  QFETCH(QString, fault);
  QFETCH(QString, button);
  QFETCH(QString, message);
  TFixture f({testing::DeviceIP(1) + " type=KVZ-IPG200 " + fault.toStdString()});
  // For the type-read row the page must not be waited on, because its read cannot end until the
  // clock passes the bound. The other rows wait for the read to finish, and then click.
  TBaseDeviceContentFrame& page = button.isEmpty() ? f.Open(1) : f.OpenRead(1);
  if (!button.isEmpty()) Click(page, qPrintable(button));
  // Real time lets the acknowledgement arrive. The page stays busy afterwards, since no final
  // reply follows.
  QTest::qWait(200);
  QVERIFY(page.Busy());
  // Advancing one millisecond past the bound is enough to end the run.
  f.Clock.Advance(device::kNoResultBoundMs + 1);
  // The 2 s limit is well under the command's 5 s real reply time, so only the bound can end the
  // run within it.
  QTRY_VERIFY_WITH_TIMEOUT(!page.Busy(), 2000);
  QCOMPARE(f.User.MessageTexts(), QStringList{message});
  // Only a failed type read leaves the page without a view. In the button rows, the type had
  // already been read when the page opened.
  QVERIFY(page.ViewID().empty() == button.isEmpty());
}

void TestDevicePages::aPortThatCannotBeOpenedIsReported() {
  TFixture f;
  net::TUdpSocket taken;
  // Binding to port 0 lets the system choose a free port. This socket then holds that port for the
  // rest of the test.
  QVERIFY(taken.Open() && taken.Bind(*ParseIPv4(testing::kToolIP), 0));
  TBaseDeviceContentFrame& page = f.OpenRead(1);
  // Both of the page's ports now point at the held port, so the next transfer cannot open its
  // socket.
  page.SetPorts(taken.LocalPort(), taken.LocalPort());
  Click(page, "Btn_Reboot");
  // The failure is reported inside the click itself, so the page never becomes busy and no request
  // is sent.
  QVERIFY(!page.Busy());
  QCOMPARE(f.User.MessageTexts(), QStringList{"Can't open UDP transfer port!"});
  QCOMPARE(f.Received(1, kRebootCode), 0);

  // The device type read of a page opened on that port.
  TIPNodeContent_DSFrame other;
  // This page is built outside the tree. Setting its ports before SetRefObj and SetProject means
  // its type read, which starts once these are set, already uses the held port.
  other.SetPorts(taken.LocalPort(), taken.LocalPort());
  other.SetRefObj(&f.Node(1));
  other.SetProject(&f.Project());
  TFixture::WaitIdle(other);
  // One message comes from the earlier click and one from this page's read.
  QCOMPARE(f.User.MessageTexts().count("Can't open UDP transfer port!"), 2);
  QVERIFY(other.ViewID().empty());
}

void TestDevicePages::ringAsksTheNodeToRingThroughDiscovery() {
  TFixture f;
  net::TUdpSocket node;
  // A socket bound at DeviceIP(6) receives the datagrams the node search sends, with a 3 s limit
  // on each wait.
  QVERIFY(node.Open() && node.Bind(*ParseIPv4(testing::DeviceIP(6)), 0) && node.SetReceiveTimeout(3000));
  discovery::TSearchConfig config;
  config.LocalPort = 0;
  config.RemotePort = node.LocalPort();
  config.Group = *ParseIPv4(testing::DeviceIP(6));
  config.BindAddress = *ParseIPv4(testing::kToolIP);
  // The search sends to the socket's port at DeviceIP(6) and binds to the tool address. Local port
  // 0 lets the system choose the port.
  QVERIFY(discovery::StartNodeSearch(config));
  TBaseDeviceContentFrame& page = f.OpenRead(1);
  Click(page, "Btn_Ring");
  std::string datagram;
  uint32_t sender = 0;
  uint16_t senderPort = 0;
  const net::TReceiveResult received = node.ReceiveFrom(datagram, sender, senderPort, 255);
  // The search is stopped before any check. This way, a failing QVERIFY, which returns early, does
  // not leave it running.
  discovery::StopNodeSearch();
  QVERIFY(received == net::TReceiveResult::Data);
  const std::optional<discovery::TNetIPNode> ring = discovery::DecodeRing(datagram);
  QVERIFY(ring.has_value());
  // The ring datagram carries node 1's serial number, node ID and IP, decoded back into a
  // TNetIPNode.
  QCOMPARE(ring->Fserialno, std::string("SN1"));
  QCOMPARE(ring->FNodeID, uint16_t{1});
  QCOMPARE(ring->FIP, testing::DeviceIP(1));
  QTest::qWait(200);
  // Ring goes only through discovery: device 1 gets no reboot request and the page does not become
  // busy.
  QCOMPARE(f.Received(1, kRebootCode), 0);
  QVERIFY(!page.Busy());
}

void TestDevicePages::nodePageListsReachTheTreeAndTheVideoGrid() {
  TFixture f;
  auto& page = dynamic_cast<TIPNodeContentFrame&>(f.OpenRead(1));
  // Node 1 holds door stations only, so it has no monitor list.
  QVERIFY(page.StationList(kNodeTypeIM) == nullptr);
  TStationListFrame& doors = *page.StationList(kNodeTypeDS);
  TDataSetModel& model = doors.Grid()->Model();
  const int enabled = model.ColumnOf("Enabled");
  const QTreeWidgetItem* group = TFixture::Child(f.NodeItem(1), titDSGroup);

  // The grid rows follow the station addresses, so row 0 is "01" and row 2 is "03". Ticking
  // Enabled creates the station at once, and the tree caption "01" is placed in address order.
  QVERIFY(model.setData(model.index(0, enabled), Qt::Checked, Qt::CheckStateRole));
  QVERIFY(f.Node(1).DSNodes()->GetNodeByAddr("01") != nullptr);
  QCOMPARE(TFixture::Captions(group), QStringList({"01", "03", "04"}));
  QVERIFY(f.Frame.Modifyed());

  // Removing door station 03 takes its video source out of use, and the video grid shows it so.
  const TMyADODataSet& video = page.VResFrame()->DataSet();
  // Record 2 of the video data set belongs to door station 03, whose video resource has ID 3.
  const auto videoEnabled = [&] { return ValueAsBoolean(video.RecordValue(2, video.FieldIndex("Enabled"))); };
  QVERIFY(videoEnabled());
  QVERIFY(model.setData(model.index(2, enabled), Qt::Unchecked, Qt::CheckStateRole));
  QVERIFY(f.Node(1).DSNodes()->GetNodeByAddr("03") == nullptr);
  QCOMPARE(TFixture::Captions(group), QStringList({"01", "04"}));
  QVERIFY(!videoEnabled());
  QVERIFY(!f.Node(1).VideoResources.FindByResID(3)->Enabled);

  // An edit of the video grid, posted as the page is committed, marks the project modified.
  f.Project().Modifyed = false;
  TDataSetModel& videoModel = page.VResFrame()->Grid()->Model();
  // Row 9 holds resource ID 10. setData alone leaves the row unposted until CommitPage.
  QVERIFY(videoModel.setData(videoModel.index(9, videoModel.ColumnOf("Enabled")), Qt::Checked,
                             Qt::CheckStateRole));
  f.Frame.CommitPage();
  QVERIFY(f.Node(1).VideoResources.FindByResID(10)->Enabled);
  QVERIFY(f.Frame.Modifyed());
}

void TestDevicePages::savingOrLeavingCommitsThePagesEdits() {
  TFixture f;
  // What Save asks of the shown page: the editors put their changed values into the project.
  TBaseDeviceContentFrame& station = f.OpenRead(1, titDS, "03");
  // Needs at least one parameter value to edit.
  QVERIFY(station.ParamFrame()->Values().ItemCount() > 0);
  const TParamValueItem& value = station.ParamFrame()->Values().GetItems(0);
  // The old and new values passed are the same current value. Even so, the commit below writes a
  // value store.
  station.ParamFrame()->ParamChange(value.ParamDefine->ID, value.ValueStr(), value.ValueStr());
  // Before the commit, no store exists for this station's ID "D03".
  QVERIFY(f.Project().ValueStoreManager.GetByID("D03") == nullptr);
  f.Frame.CommitPage();
  const TDeviceValueStore* store = f.Project().ValueStoreManager.GetByID("D03");
  QVERIFY(store != nullptr && store->ParamValues.Count() > 0);

  // Leaving a node page posts the station list's row being edited.
  auto& node = dynamic_cast<TIPNodeContentFrame&>(f.OpenRead(1));
  TDataSetModel& model = node.StationList(kNodeTypeDS)->Grid()->Model();
  // The edited name stays in the grid row; the node still has "Dev03" until the row is posted.
  QVERIFY(model.setData(model.index(2, model.ColumnOf("Name")), "Hall"));
  QCOMPARE(f.Node(1).DSNodes()->GetNodeByAddr("03")->Name, std::string("Dev03"));
  // Selecting the project root leaves the node page, and leaving is what posts the row.
  f.Frame.ProjectTree()->setCurrentItem(f.Frame.ProjectTree()->topLevelItem(0));
  QCOMPARE(f.Node(1).DSNodes()->GetNodeByAddr("03")->Name, std::string("Hall"));
}

void TestDevicePages::pagesOpenOnTheTabLastLeft() {
  TFixture f;
  // The first page opened starts on its first tab.
  TBaseDeviceContentFrame* page = &f.Open(1);
  QCOMPARE(CurrentTab(*page), QString("Page_Property"));
  page->PageControl()->setCurrentWidget(page->findChild<QWidget*>("Page_Utility"));
  // The tab last left is remembered across pages, whether they belong to a station or to another
  // node.
  page = &f.Open(1, titDS, "03");
  QCOMPARE(CurrentTab(*page), QString("Page_Utility"));
  page = &f.Open(2);
  QCOMPARE(CurrentTab(*page), QString("Page_Utility"));
  page->PageControl()->setCurrentWidget(page->findChild<QWidget*>("Page_IMConfig"));
  // A page without that tab opens on its first.
  page = &f.Open(1);
  QCOMPARE(CurrentTab(*page), QString("Page_Property"));
  // Node 2 then opens on Page_Property and not on the Page_IMConfig it was left on. The last tab
  // left before the project page was node 1's Page_Property.
  f.Frame.ProjectTree()->setCurrentItem(f.Frame.ProjectTree()->topLevelItem(0));
  page = &f.Open(2);
  QCOMPARE(CurrentTab(*page), QString("Page_Property"));
}

KVZ_UI_TEST_MAIN(TestDevicePages)
#include "test_devpages.moc"
