// The video-resource grid of one IP node and the selection window: the first opening, the sharing rules
// of a posted row, mapping through the window's real buttons, and the video-resource table generated
// afterwards.

#include <QTableView>
#include <QToolButton>

#include "UiTestSupport.h"
#include "forms/vres/SelectVResForm.h"
#include "project/DeviceTables.h"
#include "views/vres/VResConfigFrame.h"

using namespace kvz;
using namespace kvz::ui;

namespace {

// A common station node puts its devices under CSNodes as kNodeTypeCS and any other type under
// DSNodes; device IDs join node ID and address, e.g. "N1-02", and the node returned is the one
// stored in the project.
TIPNode& AddNode(TProject& project, int nodeID, TIPNodeType type, std::vector<std::string> addrs) {
  auto node = std::make_unique<TIPNode>();
  node->ID = "N" + std::to_string(nodeID);
  node->NodeID = nodeID;
  node->Name = "Node " + std::to_string(nodeID);
  node->SetIPNodeType(type);
  TDeviceNodes* devices = type == ipntCS ? node->CSNodes() : node->DSNodes();
  for (const std::string& addr : addrs) {
    std::unique_ptr<TBaseDeviceNode> device = NewDeviceNode(type == ipntCS ? kNodeTypeCS : kNodeTypeDS);
    device->ID = node->ID + "-" + addr;
    device->Addr = addr;
    devices->SortAdd(std::move(device));
  }
  return project.IPNodes.SortAdd(std::move(node));
}

// Door station node 1 (devices 01, 02) and common station node 2 (devices 01, 03), each with its grid as
// its IP node page hosts it: every report applied and counted.
class TVResFixture {
 public:
  TVResFixture() {
    AddNode(Project, 1, ipntDS, {"01", "02"});
    AddNode(Project, 2, ipntCS, {"01", "03"});
  }
  // Every frame is kept in Frames for the fixture's lifetime, so several frames can be open on the
  // same project.
  TVResConfigFrame& Open(const std::string& ID) {
    TIPNode* node = Project.IPNodes.GetNodeByID(ID);
    auto frame = std::make_unique<TVResConfigFrame>();
    frame->SetIPNode(node);
    // Each report is recorded as "<node ID>:<ResID>:<kind>" and then applied to the project, so
    // the tests can check both the reports and the model.
    frame->SetOnResChange([this, node](TVideoResource& resource, TVResChangeKind kind) {
      Reports << QString("%1:%2:%3").arg(QString::fromStdString(node->ID)).arg(resource.ResID).arg(kind);
      ApplyVResChange(Project, *node, resource, kind);
    });
    // The callback is installed before SetProject because the first opening already reports
    // changes (26 of them in the first test).
    frame->SetProject(&Project);
    frame->resize(900, 600);
    frame->show();
    Frames.push_back(std::move(frame));
    return *Frames.back();
  }
  // The resource is looked up by ResID in the node's own list and dereferenced without a check.
  TVideoResource& Res(const std::string& nodeID, int resID) {
    return *Project.IPNodes.GetNodeByID(nodeID)->VideoResources.FindByResID(resID);
  }

  test::TScriptedUser User;
  TProject Project;
  QStringList Reports;
  std::vector<std::unique_ptr<TVResConfigFrame>> Frames;
};

QModelIndex Cell(TVResConfigFrame& frame, int resID, const std::string& field) {
  // The grid's rows are taken to be in ResID order starting from 1, so ResID 5 is row 4.
  return frame.Grid()->Model().index(resID - 1, frame.Grid()->Model().ColumnOf(field));
}

QString Shown(TVResConfigFrame& frame, int resID, const std::string& field) {
  return Cell(frame, resID, field).data().toString();
}

void SetEnabled(TVResConfigFrame& frame, int resID, bool enabled) {
  // On failure QVERIFY returns only from this helper, while the test goes on.
  QVERIFY(frame.Grid()->Model().setData(Cell(frame, resID, "Enabled"), enabled ? Qt::Checked : Qt::Unchecked,
                                        Qt::CheckStateRole));
}

void Post(TVResConfigFrame& frame) {
  // QueryLeave posts the grid's edits; RunAction returning true means they were accepted.
  QVERIFY(RunAction([&] { frame.QueryLeave(); }));
}

// Presses a button of a map cell, as the user does: open the cell's editor and click.
void PressMapButton(TVResConfigFrame& frame, int resID, int button) {
  QTableView& view = *frame.Grid();
  // Map buttons live in the MapVResName cell's editor and are named CellButton<n>: 1 maps and 0
  // unmaps in the tests below.
  view.setCurrentIndex(view.model()->index(resID - 1, Cell(frame, resID, "MapVResName").column()));
  view.edit(view.currentIndex());
  auto* found = view.findChild<QToolButton*>(QString("CellButton%1").arg(button));
  QVERIFY(found != nullptr);
  found->click();
  // Deleting the closed editor keeps the next press from finding the old editor's buttons.
  QCoreApplication::processEvents();  // the action runs once the editor is closed
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::string VResTable(const std::vector<std::string>& rows) {
  // Header lines, then one line per row, joined by "\r\n" with none after the last.
  std::string text =
      "[TABLE_KEY_NAME],,,,,,\r\nkey=,LOCAL_GATEWAY_SN,LOCAL_VRES_ID,MAP_GATEWAY_SN,MAP_VRES_ID,TYPE,NAME\r\n"
      "max=,40,40,40,40,40,40\r\n[TABLE_KEY_VALUE],,,,,,";
  for (const std::string& row : rows) text += "\r\n" + row;
  return text;
}

}  // namespace

class TestVideoResources : public QObject {
  Q_OBJECT

 private slots:
  void firstOpeningPublishesTheDeviceSources() {
    TVResFixture f;
    // Node 2 is the common station with devices 01 and 03.
    TVResConfigFrame& frame = f.Open("N2");
    QCOMPARE(frame.DataSet().RecordCount(), 24);
    QCOMPARE(Shown(frame, 1, "ResProp"), QString("Public"));
    // Only ResIDs 1 and 3, matching device addresses 01 and 03, are published; ResID 2 stays
    // blank.
    QCOMPARE(Shown(frame, 3, "ResProp"), QString("Public"));
    QCOMPARE(Shown(frame, 2, "ResProp"), QString());
    QCOMPARE(Shown(frame, 24, "Name"), QString("VRES_QSW4"));
    const TVideoResources& resources = f.Project.IPNodes.GetNodeByID("N2")->VideoResources;
    QCOMPARE(resources.Count(), 24);
    QCOMPARE(std::count_if(resources.begin(), resources.end(), [](const auto& r) { return r.Enabled; }), 2);
    QCOMPARE(f.Res("N2", 7).Name, std::string("VRES_CAM3"));
    QCOMPARE(f.Res("N2", 7).ResType, rtCAM);
    // The 24 adds come first, then the two changes of kind 1 that publish ResIDs 1 and 3.
    QCOMPARE(f.Reports.count(), 26);  // 24 added, 2 changed: the host marks the project modified
    QCOMPARE(f.Reports.mid(24), QStringList({"N2:1:1", "N2:3:1"}));
    // Opened again, the grid shows the model as it is, without writing it.
    f.Reports.clear();
    TVResConfigFrame& again = f.Open("N2");
    QCOMPARE(Shown(again, 3, "ResProp"), QString("Public"));
    QVERIFY(f.Reports.isEmpty());
  }

  void postingSetsTheSharing_data() {
    QTest::addColumn<int>("resID");
    QTest::addColumn<bool>("enabled");
    // Each row gives the ResID, its tick, a sharing to choose, and what the grid then shows, the
    // model stores and the frame reports.
    QTest::addColumn<int>("chosen");  // -1: sharing not touched
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("report");
    QTest::newRow("ticked without sharing") << 5 << true << -1 << "Private" << int(rpPrivate) << "N1:5:1";
    QTest::newRow("ticked and published")
        << 5 << true << int(rpPublic) << "Public" << int(rpPublic) << "N1:5:1";
    // Choosing Map with nothing mapped falls back to Private.
    QTest::newRow("Map without mapping")
        << 5 << true << int(rpMap) << "Private" << int(rpPrivate) << "N1:5:1";
    // Unticking ResID 1 reports kind 2 and leaves its sharing at rpNone.
    QTest::newRow("unticked") << 1 << false << -1 << "" << int(rpNone) << "N1:1:2";
  }
  void postingSetsTheSharing() {
    QFETCH(int, resID);
    QFETCH(bool, enabled);
    QFETCH(int, chosen);
    QFETCH(QString, shown);
    QFETCH(int, stored);
    QFETCH(QString, report);
    TVResFixture f;
    TVResConfigFrame& frame = f.Open("N1");
    // The reports from opening are dropped so that only the posting's report is compared.
    f.Reports.clear();
    SetEnabled(frame, resID, enabled);
    if (chosen >= 0) frame.Grid()->Model().setData(Cell(frame, resID, "ResProp"), chosen, Qt::EditRole);
    Post(frame);
    QCOMPARE(Shown(frame, resID, "ResProp"), shown);
    QCOMPARE(int(f.Res("N1", resID).ResProp), stored);
    QCOMPARE(f.Res("N1", resID).Enabled, enabled);
    QCOMPARE(f.Reports, QStringList{report});
  }

  // Node 1 maps its camera 1 to node 2's public source 1 through the window, then unmaps it.
  void mapThroughTheWindowAndUnmap() {
    TVResFixture f;
    // Node 2's frame is opened first, so its published sources exist when node 1's window lists
    // them.
    f.Open("N2");
    TVResConfigFrame& frame = f.Open("N1");
    // Set straight on the model, so no report is made for it.
    f.Res("N2", 3).ResProp = rpMap;  // mapped sources are not offered, whoever owns them
    SetEnabled(frame, 5, true);
    frame.Grid()->Model().setData(Cell(frame, 5, "ResProp"), int(rpPublic), Qt::EditRole);
    Post(frame);
    QStringList offered;
    QString title;
    f.User.Windows.push_back([&](TBaseForm& window) {
      auto& form = dynamic_cast<TSelectVResForm&>(window);
      title = form.windowTitle();
      for (int row = 0; row < form.Grid()->model()->rowCount(); ++row)
        offered << form.Grid()->model()->index(row, 2).data().toString() + "/" +
                       form.Grid()->model()->index(row, 3).data().toString();
      // Picks the first offered row and accepts, as the user's OK would.
      form.Grid()->setCurrentIndex(form.Grid()->model()->index(0, 0));
      return int(QDialog::Accepted);
    });
    PressMapButton(frame, 5, 1);
    QCOMPARE(title, QString("Select Video Resource"));
    QCOMPARE(offered, QStringList{"Node 2/1"});  // neither node 1's own sources nor node 2's mapped one
    QCOMPARE(Shown(frame, 5, "MapNodeName"), QString("Node 2"));
    QCOMPARE(Shown(frame, 5, "MapVResName"), QString("VRES_DS1"));
    QCOMPARE(Shown(frame, 5, "ResProp"), QString("Map"));  // even though Public was chosen before
    // MapResID holds the target resource's ID, not its ResID.
    QCOMPARE(f.Res("N1", 5).MapResID, f.Res("N2", 1).ID);
    QCOMPARE(f.Project.GenVResTable("N1"),
             VResTable({"value=,1,1,,,Door Station,VRES_DS1", "value=,1,2,,,Door Station,VRES_DS2",
                        "value=,1,5,2,1,Camera,VRES_CAM1"}));

    PressMapButton(frame, 5, 0);
    QCOMPARE(Shown(frame, 5, "MapNodeName"), QString());
    QCOMPARE(Shown(frame, 5, "ResProp"), QString("Private"));  // still enabled
    QCOMPARE(f.Project.GenVResTable("N1"),
             VResTable({"value=,1,1,,,Door Station,VRES_DS1", "value=,1,2,,,Door Station,VRES_DS2",
                        "value=,1,5,,,Camera,VRES_CAM1"}));
  }

  // Other nodes lose their mapping when the source is disabled or stops being public.
  void aSourceNoLongerOfferedLosesItsMappings_data() {
    QTest::addColumn<bool>("disable");
    QTest::newRow("disabled") << true;
    QTest::newRow("made private") << false;
  }
  void aSourceNoLongerOfferedLosesItsMappings() {
    QFETCH(bool, disable);
    TVResFixture f;
    TVResConfigFrame& source = f.Open("N2");
    f.Open("N1");
    // The mapping to node 2's ResID 1 is written straight into the model, without any report.
    TVideoResource& mapped = f.Res("N1", 5);
    mapped.Enabled = true;
    mapped.ResProp = rpMap;
    mapped.MapNodeID = "N2";
    mapped.MapResID = f.Res("N2", 1).ID;
    if (disable) {
      SetEnabled(source, 1, false);
    } else {
      source.Grid()->Model().setData(Cell(source, 1, "ResProp"), int(rpPrivate), Qt::EditRole);
    }
    // Posting the source also clears every other node's mapping to it: untick, empty IDs, rpNone,
    // and node 1's table loses the row.
    Post(source);
    QCOMPARE(f.Res("N2", 1).Enabled, !disable);
    QVERIFY(!mapped.Enabled);
    QVERIFY(mapped.MapNodeID.empty() && mapped.MapResID.empty());
    QCOMPARE(mapped.ResProp, rpNone);
    QCOMPARE(f.Project.GenVResTable("N1"),
             VResTable({"value=,1,1,,,Door Station,VRES_DS1", "value=,1,2,,,Door Station,VRES_DS2"}));
  }
};

KVZ_UI_TEST_MAIN(TestVideoResources)
#include "test_vres.moc"
