// The discovery and batch IP windows. The discovery window scans simulated devices over real multicast,
// in a network namespace this process enters before any thread starts (skipped without the rights);
// the batch IP window needs no network.

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <memory>

#include "UiTestSupport.h"
#include "common/MyUtilityUnit.h"
#include "discovery/IPNodeSearch.h"
#include "forms/discovery/BatchIPAssignForm.h"
#include "forms/discovery/IPNodeDiscoveryForm.h"
#include "grid/DBGrid.h"
#include "sim/DiscoveryResponder.h"
#include "support/NetNamespace.h"

using namespace kvz;
using namespace kvz::ui;
using discovery::TNetIPNode;

namespace {

// Set by main before the tests run. The tests that need multicast skip when it is false.
bool gInNamespace = false;

// One simulated discovery responder. NodeID is the node ID it reports, and NodeIDResult is the
// answer it gives to a node ID change.
struct TDevice {
  const char* IP;
  const char* Serial;
  const char* DevType;
  uint16_t NodeID;
  uint8_t NodeIDResult;  // what it answers to a new node ID; 0 = done
};

// Node 12 is in the project already; the last two devices share node ID 13.
const TDevice kDevices[] = {{"127.0.0.2", "SIMA00000001", "KV-DS100", 11, 0},
                            {"127.0.0.3", "SIMB00000002", "KV-IM200", 12, 3},
                            {"127.0.0.4", "SIMC00000003", "KV-DS100", 13, 0},
                            {"127.0.0.5", "SIMD00000004", "KV-DS100", 13, 0}};

// Starts one responder at the device's own loopback address. The MAC ends with the serial's fourth
// character, so "SIMA00000001" gives "02000000000A". Mask and gateway are the same for every
// device; an update copies them into the node. Returns null when the responder fails to start.
std::unique_ptr<sim::TDiscoveryResponder> StartDevice(const TDevice& device) {
  TNetIPNode settings;
  settings.FIP = device.IP;
  settings.FMask = "255.0.0.0";
  settings.FGateway = "127.0.0.1";
  settings.Fmac = std::string("02000000000") + device.Serial[3];
  settings.Fserialno = device.Serial;
  settings.FDevType = device.DevType;
  settings.FNodeID = device.NodeID;
  settings.FCanmodifyip = true;
  sim::TDiscoveryResponderConfig config;
  config.Address = ParseIPv4(device.IP).value();
  config.SetNodeIDResult = device.NodeIDResult;
  auto responder = std::make_unique<sim::TDiscoveryResponder>(config, settings);
  return responder->Start() ? std::move(responder) : nullptr;
}

// The ID is "ID" followed by the node ID, for example "ID2". These are the IDs that
// SelectedNodeIDs reports. Returns the node as added to the project.
TIPNode& AddNode(TProject& project, int nodeID, TIPNodeType type, const std::string& IP) {
  auto node = std::make_unique<TIPNode>();
  node->ID = "ID" + std::to_string(nodeID);
  node->NodeID = nodeID;
  node->IP = IP;
  node->SetIPNodeType(type);
  return project.IPNodes.SortAdd(std::move(node));
}

}  // namespace

class DiscoveryFormTest : public QObject {
  Q_OBJECT

  test::TTestInstallation Installation;
  // Kept in kDevices order, so Devices[0] is SIMA and Devices[1] is SIMB.
  std::vector<std::unique_ptr<sim::TDiscoveryResponder>> Devices;

  // Reads one field of one record as text; boolean fields come back as "True" or "False".
  static QString Cell(const TMyADODataSet& set, int recNo, const char* field) {
    return QString::fromStdString(ValueAsString(set.RecordValue(recNo, set.FieldIndex(field))));
  }
  static TMyADODataSet& Rows(QWidget& form) { return form.findChild<TDBGrid*>("MGrid")->Model().DataSet(); }
  static void Click(QWidget& form, const char* button) { form.findChild<QPushButton*>(button)->click(); }
  // The row listing the device with that serial number.
  static int RowOf(const TMyADODataSet& set, const char* serial) {
    for (int recNo = 0; recNo < set.RecordCount(); ++recNo)
      if (Cell(set, recNo, "MFgSN") == serial) return recNo;
    return -1;
  }
  // Add stays disabled while the scan runs, up to 8 s until ScanTimer stops, and is enabled again
  // once the scan ends.
  static void Scan(TIPNodeDiscoveryForm& form) {
    Click(form, "Btn_Scan");
    QVERIFY(!form.findChild<QPushButton*>("Btn_Add")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!form.findChild<QTimer*>("ScanTimer")->isActive(), 8000);
    QVERIFY(form.findChild<QPushButton*>("Btn_Add")->isEnabled());
  }
  // QSKIP ends the test, so this must be the first call in a test that needs multicast.
  void NeedsMulticast() {
    if (!gInNamespace) QSKIP("cannot create a network namespace (needs root): multicast not tested");
  }

 private slots:
  // One search runs on loopback for the whole run. Without the namespace none is started, and the
  // multicast tests skip.
  void initTestCase() {
    if (!gInNamespace) return;
    discovery::TSearchConfig config;
    config.BindAddress = ParseIPv4("127.0.0.1");
    QVERIFY(discovery::StartNodeSearch(config));
  }
  void cleanupTestCase() { discovery::StopNodeSearch(); }
  // Fresh responders for each test, so a node ID changed in one test does not carry into the next.
  void init() {
    Devices.clear();
    if (!gInNamespace) return;
    for (const TDevice& device : kDevices) {
      Devices.push_back(StartDevice(device));
      QVERIFY(Devices.back());
    }
  }
  void cleanup() { Devices.clear(); }

  void scanListsEachDeviceOnceAndMarksTheProjectsNodes() {
    NeedsMulticast();
    TProject project;
    AddNode(project, 12, ipntNone, "");
    TIPNodeDiscoveryForm form;
    form.SetProject(&project);
    // A second scan must still list four rows: each device once, not once per scan.
    for (int scan = 0; scan < 2; ++scan) {
      Scan(form);
      const TMyADODataSet& rows = Rows(form);
      QCOMPARE(rows.RecordCount(), 4);
      for (const TDevice& device : kDevices) {
        const int recNo = RowOf(rows, device.Serial);
        QVERIFY2(recNo >= 0, device.Serial);
        const bool inProject = device.NodeID == 12;
        QCOMPARE(Cell(rows, recNo, "NodeID"), QString::number(device.NodeID));
        QCOMPARE(Cell(rows, recNo, "IP"), QString(device.IP));
        QCOMPARE(Cell(rows, recNo, "oldip"), QString(device.IP));
        QCOMPARE(Cell(rows, recNo, "DeviceType"), QString(device.DevType));
        QCOMPARE(Cell(rows, recNo, "Added"), QString(inProject ? "True" : "False"));
        QCOMPARE(Cell(rows, recNo, "State"), QString(inProject ? "1" : "0"));
      }
    }
  }

  // Ticked rows become IP nodes, reported one by one; a row already added, or whose node ID the project
  // has by the time it is added, is left out.
  void addMakesIPNodesOfTheTickedRowsAndReportsThem() {
    NeedsMulticast();
    TProject project;
    AddNode(project, 12, ipntNone, "");
    std::vector<int> added;
    TIPNodeDiscoveryForm form;
    // The first callback collects the node ID of each node added; no update callback is given.
    form.SetProject(&project, {[&](TIPNode& node) { added.push_back(node.NodeID); }, {}});
    Scan(form);
    TMyADODataSet& rows = Rows(form);
    for (int recNo = 0; recNo < rows.RecordCount(); ++recNo)
      rows.SetRecordValue(recNo, rows.FieldIndex("Select"), true);
    Click(form, "Btn_Add");

    // Sorted, because the callbacks come in row order, and the row order follows the order the
    // devices answered.
    std::sort(added.begin(), added.end());
    QCOMPARE(added, (std::vector<int>{11, 13}));
    std::vector<int> nodeIDs;
    for (const TIPNode& node : project.IPNodes) nodeIDs.push_back(node.NodeID);
    QCOMPARE(nodeIDs, (std::vector<int>{11, 12, 13}));
    const TIPNode& eleven = *project.IPNodes.GetNodeByNodeID(11);
    // Input is the node ID written with three digits, so 11 gives "011".
    QCOMPARE(eleven.Input, std::string("011"));
    QCOMPARE(eleven.Serialno, std::string("SIMA00000001"));
    QCOMPARE(eleven.IP, std::string("127.0.0.2"));
    QCOMPARE(eleven.Netmask, std::string("255.0.0.0"));
    QCOMPARE(eleven.Mac, std::string("02000000000A"));
    QCOMPARE(eleven.IPNodeType(), ipntNone);
    // The new node gets a 32-character ID, unlike the "ID12" of the node added by hand.
    QCOMPARE(eleven.ID.size(), size_t{32});
    // Of the two devices with node ID 13 the one listed first was added; the other stays as found.
    const int first13 = std::min(RowOf(rows, "SIMC00000003"), RowOf(rows, "SIMD00000004"));
    const int second13 = std::max(RowOf(rows, "SIMC00000003"), RowOf(rows, "SIMD00000004"));
    QCOMPARE(project.IPNodes.GetNodeByNodeID(13)->Serialno, Cell(rows, first13, "MFgSN").toStdString());
    QCOMPARE(Cell(rows, first13, "Added") + Cell(rows, first13, "State"), QString("True1"));
    QCOMPARE(Cell(rows, second13, "Added") + Cell(rows, second13, "State"), QString("False0"));

    // Every ticked row is now either added or has a node ID the project already has, so a second
    // Add adds nothing.
    Click(form, "Btn_Add");
    QCOMPARE(added.size(), size_t{2});
    QCOMPARE(project.IPNodes.Count(), 3);
  }

  void updateCopiesTheDeviceSettingsAndReportsTheNode() {
    NeedsMulticast();
    TProject project;
    TIPNode& node = AddNode(project, 11, ipntDS, "10.0.0.9");
    std::vector<std::string> updated;
    TIPNodeDiscoveryForm form;
    // Only the update callback is given. Only node 11 matches a found device, so only it is
    // reported.
    form.SetProject(&project, {{}, [&](TIPNode& changed) { updated.push_back(changed.ID); }});
    Scan(form);
    TMyADODataSet& rows = Rows(form);
    for (int recNo = 0; recNo < rows.RecordCount(); ++recNo)
      rows.SetRecordValue(recNo, rows.FieldIndex("Select"), true);
    Click(form, "Btn_Update");
    QCOMPARE(updated, std::vector<std::string>{node.ID});
    QCOMPARE(node.IP, std::string("127.0.0.2"));
    QCOMPARE(node.gateway, std::string("127.0.0.1"));
    QCOMPARE(node.DevType, std::string("KV-DS100"));
    // The update replaces the IP, gateway and device type, but the node keeps the type the project
    // gave it.
    QCOMPARE(node.IPNodeType(), ipntDS);
  }

  // A refusing device sets its row back to State 0; an answer updates the row of the device that
  // answered, wherever the focus is by then.
  void modifyNodeIDUpdatesTheRowOfTheAnsweringDevice() {
    NeedsMulticast();
    test::TScriptedUser user;
    // Each window the scripted user opens sets the node ID spin box and accepts the dialog.
    auto newID = [](int id) {
      return [id](TBaseForm& ask) {
        ask.findChild<QSpinBox*>("Edit_NodeID")->setValue(id);
        return static_cast<int>(QDialog::Accepted);
      };
    };
    TProject project;
    TIPNodeDiscoveryForm form;
    form.SetProject(&project);
    Scan(form);
    TMyADODataSet& rows = Rows(form);
    struct TCase {
      const char* Serial;
      int NewID;
      const char* State;
      const char* NodeID;
    } cases[] = {{"SIMB00000002", 43, "0", "12"}, {"SIMA00000001", 42, "1", "42"}};
    for (const TCase& c : cases) {
      const int recNo = RowOf(rows, c.Serial);
      const int other = recNo == 0 ? 1 : 0;
      rows.MoveTo(recNo);
      user.Windows.push_back(newID(c.NewID));
      Click(form, "Btn_ModifyNodeID");
      // While the answer is pending, the row shows State 2 and Scan is disabled.
      QCOMPARE(Cell(rows, recNo, "State"), QString("2"));
      QVERIFY(!form.findChild<QPushButton*>("Btn_Scan")->isEnabled());
      // The focus is moved to another row before the answer arrives, so the row that updates shows
      // where the answer went.
      rows.MoveTo(other);
      QTRY_COMPARE_WITH_TIMEOUT(Cell(rows, recNo, "State"), QString(c.State), 5000);
      QCOMPARE(Cell(rows, recNo, "NodeID"), QString(c.NodeID));
      QCOMPARE(Cell(rows, other, "State"), QString("0"));
      QVERIFY(!form.findChild<QTimer*>("ModifyTimer")->isActive());
      QVERIFY(form.findChild<QPushButton*>("Btn_Scan")->isEnabled());
    }
    // Only the accepted change reached the simulated device.
    QCOMPARE(Devices[0]->Settings().FNodeID, 42);
    QCOMPARE(Devices[1]->Settings().FNodeID, 12);
  }

  void batchSelectByTypeTicksThatTypeOnly() {
    TProject project;
    AddNode(project, 1, ipntDSandIM, "");
    AddNode(project, 2, ipntDS, "");
    AddNode(project, 3, IpntIM, "");
    AddNode(project, 4, ipntDS, "");
    TBatchIPAssignForm form;
    form.SetProject(&project);
    auto* types = form.findChild<QComboBox*>("Cmb_SelByType");
    // The list starts on this type; the text is compared exactly as the form shows it.
    QCOMPARE(types->currentText(), QString("Gard Unit"));
    types->setCurrentText("Door Station");
    Click(form, "Btn_Select");
    // Door Station ticks only nodes 2 and 4. Node 1 is Door Station & Indoor Monitor, which counts
    // as a different type.
    QCOMPARE(form.SelectedNodeIDs(), (std::vector<std::string>{"ID2", "ID4"}));
    types->setCurrentText("Door Station & Indoor Monitor");
    Click(form, "Btn_Select");
    types->setCurrentText("Door Station");
    Click(form, "Btn_UnSelect");
    // Unselecting Door Station clears 2 and 4 and leaves node 1, which was ticked through its own
    // type.
    QCOMPARE(form.SelectedNodeIDs(), std::vector<std::string>{"ID1"});
  }

  // OK refuses no tick, more rows than the starting address leaves room for, and a new address that a
  // node keeping its own already has; each ticked row shows its new address and the collision mark.
  void batchOKChecksTheTicksAndTheNewAddresses() {
    struct TCase {
      const char* Name;
      int Start;
      int Ticked;
      const char* Error;  // empty: accepted
      const char* Shown;  // the new addresses of the ticked rows, with the collision mark
    } cases[] = {
        {"no tick", 1, 0, "Please select node", ""},
        {"start .250, 4 rows", 250, 4, "", "10.1.1.250 10.1.1.251 10.1.1.252 10.1.1.253"},
        {"start .250, 5 rows", 250, 5, "The selected node count too more,compare with starting ip!",
         "10.1.1.250 10.1.1.251 10.1.1.252 10.1.1.253 "},
        {"taken by a node that keeps it", 6, 2, "This IP already exists!",
         "10.1.1.6(This IP already exists!) 10.1.1.7"},
        {"held by a renumbered node", 5, 6, "", "10.1.1.5 10.1.1.6 10.1.1.7 10.1.1.8 10.1.1.9 10.1.1.10"},
    };
    for (const TCase& c : cases) {
      test::TScriptedUser user;
      TProject project;
      // The nodes are added in ID order, and the rows follow it, so row n is node n+1.
      for (int id = 1; id <= 6; ++id) AddNode(project, id, ipntDS, "10.1.1." + std::to_string(id));
      TBatchIPAssignForm form;
      form.SetProject(&project);
      const std::pair<const char*, int> start[] = {
          {"Edit_IP1", 10}, {"Edit_IP2", 1}, {"Edit_IP3", 1}, {"Edit_IP4", c.Start}};
      // The four spin boxes make up the starting address 10.1.1.<Start>.
      for (auto [name, value] : start) form.findChild<QSpinBox*>(name)->setValue(value);
      TMyADODataSet& rows = Rows(form);
      auto* model = &form.findChild<TDBGrid*>("MGrid")->Model();
      for (int recNo = 0; recNo < c.Ticked; ++recNo)
        QVERIFY(model->setData(model->index(recNo, 0), Qt::Checked, Qt::CheckStateRole));
      QStringList shown;
      for (int recNo = 0; recNo < c.Ticked; ++recNo) {
        // The collision mark is read through the model, which shows it only where a new address is
        // already held.
        const QString mark = model->index(recNo, model->ColumnOf("NewIPState")).data().toString();
        shown << Cell(rows, recNo, "NewIP") + (mark.isEmpty() ? "" : "(" + mark + ")");
      }
      QVERIFY2(shown.join(' ') == c.Shown, c.Name);

      Click(form, "Btn_OK");
      // A refused OK shows exactly the one error text; an accepted OK shows none.
      QCOMPARE(user.MessageTexts(), *c.Error ? QStringList{c.Error} : QStringList{});
      QCOMPARE(form.result(), *c.Error ? int(QDialog::Rejected) : int(QDialog::Accepted));
    }
  }

  void batchGettersGiveTheAddressFields() {
    TProject project;
    TBatchIPAssignForm form;
    form.SetProject(&project);
    // The defaults the form shows for a new project.
    QCOMPARE(form.StartIP(), std::string("192.168.243.1"));
    QCOMPARE(form.Mask(), std::string("255.255.255.0"));
    QCOMPARE(form.Gateway(), std::string("192.168.243.200"));
    form.findChild<QSpinBox*>("Edit_IP4")->setValue(20);
    // The new address adds the row offset to the last field: 20 + 3 gives .23.
    QCOMPARE(form.AssignedIP(3), std::string("192.168.243.23"));
  }
};

int main(int argc, char** argv) {
  // Entered before the application or any thread exists, so that every thread, the search thread and the
  // simulated devices included, works in the namespace.
  TNetNamespace space;
  // Both steps must succeed; otherwise the run continues on the host network and the multicast
  // tests skip.
  gInNamespace = space.Ready() && space.Enter();
  // The application is created only after the namespace has been entered.
  kvz::ui::TApplication app(argc, argv);
  DiscoveryFormTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_discovery.moc"
