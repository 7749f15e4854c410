// The firmware upgrade windows against simulated devices: several devices with one failing and its retry,
// the parallel limit, Remove cancelling a transfer, a closed window's upgrades showing again in the next one
// while upgrades of others in the shared manager are left alone, and the selection window's refusals.

#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <fstream>
#include <random>

#include "UiTestSupport.h"
#include "app/StartOptions.h"
#include "forms/upgrade/FirmwareDownloadForm.h"
#include "forms/upgrade/UpgradeSelForm.h"
#include "grid/ProgressDelegate.h"
#include "net/UDPCmdTransfer.h"
#include "sim/LoopbackSim.h"
#include "transfer/FirmDownloader.h"
#include "transfer/TransferFixture.h"
#include "views/project/ProjectContentFrame.h"

using namespace kvz;
using namespace kvz::ui;

namespace {

// Device description appended after a simulated device's IP; it ends at "reboot-ms=" so each
// caller appends the reboot time, e.g. DeviceIP(1) + kGood + "50" describes an IPG-100 that takes
// the V3 upgrade and reboots after 50.
const std::string kGood = " type=IPG-100 upgrade-version=V3 busy-ms=0 reboot-ms=";
// Message codes looked up in a device's received log by Received(); the tests only count them.
constexpr uint16_t kCancel = 0x3004;
constexpr uint16_t kReadProperty = 0x1101;

// Node n gets ID "N<n>", NodeID n and testing::DeviceIP(n), so node n lines up with simulated
// device n; a count of zero gives a project with no nodes.
std::unique_ptr<TProject> Project(int nodes) {
  auto project = std::make_unique<TProject>();
  for (int n = 1; n <= nodes; ++n) {
    auto node = std::make_unique<TIPNode>();
    node->ID = "N" + std::to_string(n);
    node->NodeID = n;
    node->IP = testing::DeviceIP(n);
    node->Name = "Node" + std::to_string(n);
    node->SetIPNodeType(ipntDSandIM);
    project->IPNodes.SortAdd(std::move(node));
  }
  return project;
}

// recNo is zero-based, as every caller loops from 0 to RecordCount().
QString Cell(const TMyADODataSet& rows, int recNo, const char* field) {
  return QString::fromStdString(ValueAsString(rows.RecordValue(recNo, rows.FieldIndex(field))));
}

// Each row as "<node> <sychronize> <progress> <brief>".
QStringList Rows(const TMyADODataSet& rows) {
  QStringList shown;
  // An empty dataset gives an empty list, which is what the row comparisons expect once the grid
  // is cleared.
  for (int recNo = 0; recNo < rows.RecordCount(); ++recNo)
    shown << QStringList{Cell(rows, recNo, "NodeID"), Cell(rows, recNo, "Sychronize"),
                         Cell(rows, recNo, "Progress"), Cell(rows, recNo, "Brief")}
                 .join(' ');
  return shown;
}

// The button is found by its object name; click() emits clicked at once, so the checks after a
// Click see what its handler did.
void Click(QWidget& form, const char* button) {
  form.findChild<QPushButton*>(button)->click();
}

// Ticks the rows of these node numbers as a user does, through the check column.
void Tick(TUpgradeSelForm& form, const std::vector<int>& nodes) {
  TDataSetModel& model = form.Grid()->Model();
  // Rows whose NodeID is not listed are left as they are, not unticked; going through the model
  // makes the change the way a check-column edit does.
  for (int recNo = 0; recNo < model.rowCount(); ++recNo)
    if (std::find(nodes.begin(), nodes.end(), Cell(form.DataSet(), recNo, "NodeID").toInt()) != nodes.end())
      model.setData(model.index(recNo, model.ColumnOf("Select")), Qt::Checked, Qt::CheckStateRole);
}

// Only the message code is compared; the id of each received entry is ignored.
int Received(testing::TLoopbackSim& sim, int device, uint16_t code) {
  int count = 0;
  for (const auto& [received, id] : sim.Device(device).Received()) count += received == code ? 1 : 0;
  return count;
}

}  // namespace

class TestUpgrade : public QObject {
  Q_OBJECT

  test::TTestInstallation Installation;
  QString Package;
  QString LargePackage;  // 200 blocks of bytes that do not compress

  // The user's Add: the package chosen with the browse button, these nodes ticked, OK.
  void Add(test::TScriptedUser& user, TFirmwareDownloadForm& form, const std::vector<int>& nodes,
           const QString& package = {}) const {
    // Both answers are queued before Btn_Add is clicked, because the file dialog and the selection
    // window open while that click runs.
    user.FileNames.push_back(package.isEmpty() ? Package : package);
    // Nodes are ticked before browsing; the window's own result is returned, so the upgrade window
    // starts anything only when the selection window accepted OK.
    user.Windows.push_back([nodes](TBaseForm& window) {
      auto& selection = dynamic_cast<TUpgradeSelForm&>(window);
      Tick(selection, nodes);
      Click(selection, "Btn_Browse");
      Click(selection, "Btn_OK");
      return selection.result();
    });
    Click(form, "Btn_Add");
  }
  // A window on the project whose clients talk to the simulated devices, as the Utility tab opens it.
  static void Open(TFirmwareDownloadForm& form, const testing::TLoopbackSim& sim, TProject& project) {
    form.SetTransferPort(sim.Port());
    form.SetProject(&project);
    form.show();
  }
  static void WaitUntilShownEnded(TFirmwareDownloadForm& form) {
    // The window's timer stays active while any row it shows is still upgrading (the tests check
    // it right after Add), so its stopping marks the end; the wait is capped at 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!form.Timer()->isActive(), 30000);
  }

 private slots:
  void initTestCase() {
    // Set once for the whole test case, ahead of every test, on the transfer manager that all of
    // them share.
    net::TransferManager().SetBindAddress(*ParseIPv4(testing::kToolIP));
    Package = Installation.ProjectDir() + "/fw.zip";
    // The small package declares IPG-100 and V3, the same type and upgrade-version that kGood
    // gives a device, with 5000 bytes of firmware.
    std::ofstream(Package.toStdString(), std::ios::binary) << testing::MakeZip(
        {{"upgrade.ini", testing::UpgradeIni("IPG-100", "V3")}, {"fw.bin", std::string(5000, 'f')}});
    // The fixed seed 7 gives the same noise on every run; 200 * 1024 bytes of it keep the zip
    // large, so a transfer lasts long enough to be removed while under way.
    std::mt19937 random(7);
    std::string noise(200 * 1024, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    LargePackage = Installation.ProjectDir() + "/large.zip";
    std::ofstream(LargePackage.toStdString(), std::ios::binary)
        << testing::MakeZip({{"upgrade.ini", testing::UpgradeIni("IPG-100", "V3")}, {"fw.bin", noise}});
  }

  // Device 3 reports type OTHER and fails with "Invalid device type!"; devices 1 and 2 reboot
  // after 50 and finish.
  void severalDevicesWithOneFailingThenRetryFailed() {
    testing::TLoopbackSim sim({testing::DeviceIP(1) + kGood + "50", testing::DeviceIP(2) + kGood + "50",
                               testing::DeviceIP(3) + " type=OTHER"});
    std::unique_ptr<TProject> project = Project(3);
    test::TScriptedUser user;
    TFirmwareDownloadForm form;
    Open(form, sim, *project);
    QVERIFY(form.DataSet().IsEmpty());
    // Progress is a bar drawn per row.
    QVERIFY(qobject_cast<TProgressDelegate*>(
        form.Grid()->itemDelegateForColumn(form.Grid()->Model().ColumnOf("Progress"))));
    Add(user, form, {1, 2, 3});
    QCOMPARE(form.DataSet().RecordCount(), 3);
    QVERIFY(form.Timer()->isActive());
    WaitUntilShownEnded(form);
    // Each row reads node, Sychronize, Progress, Brief: Sychronize is 1 on the finished rows and 2
    // on the failed one here, and 3 while a row is under way.
    const QStringList ended{"1 1 100 Finished", "2 1 100 Finished", "3 2 0 Invalid device type!"};
    QCOMPARE(Rows(form.DataSet()), ended);
    QCOMPARE(sim.Device(1).FirmwareVersion(), std::string("V3"));
    QCOMPARE(sim.Device(2).FirmwareVersion(), std::string("V3"));
    // Finished upgrades are taken out of the shared manager, so none are left.
    QCOMPARE(transfer::FirmDownloadManager().Count(), size_t{0});

    // The nodes are in the grid already: a second Add starts nothing.
    const size_t seen = sim.Device(1).Received().size();
    Add(user, form, {1, 2, 3});
    QCOMPARE(Rows(form.DataSet()), ended);
    QVERIFY(!form.Timer()->isActive());

    // The retry is seen by device 3 receiving more property reads than before; its row ends failed
    // again.
    const int asked = Received(sim, 3, kReadProperty);
    Click(form, "Btn_RetryFailed");
    // Row index 2 is node 3, the failed row, which shows 3 while its retry runs.
    QCOMPARE(Cell(form.DataSet(), 2, "Sychronize"), QString("3"));
    WaitUntilShownEnded(form);
    QCOMPARE(Rows(form.DataSet()), ended);
    QVERIFY(Received(sim, 3, kReadProperty) > asked);
    // Device 1 received nothing new: neither the second Add nor the retry touched a finished
    // device.
    QCOMPARE(sim.Device(1).Received().size(), seen);

    // Clear Failed leaves the finished rows; Clear Finished takes them.
    Click(form, "Btn_ClearFail");
    // mid(0, 2) keeps the first two expected rows, the finished ones.
    QCOMPARE(Rows(form.DataSet()), ended.mid(0, 2));
    Click(form, "Btn_ClearFinished");
    QVERIFY(form.DataSet().IsEmpty());
    // No message box came up during the whole run.
    QVERIFY(user.Messages.empty());
  }

  void theParallelLimitHoldsTheOthersWaiting() {
    // Each device reboots after 200, so the three upgrades would overlap if the limit did not hold
    // them back.
    testing::TLoopbackSim sim({testing::DeviceIP(1) + kGood + "200", testing::DeviceIP(2) + kGood + "200",
                               testing::DeviceIP(3) + kGood + "200"});
    std::unique_ptr<TProject> project = Project(3);
    test::TScriptedUser user;
    TFirmwareDownloadForm form;
    Open(form, sim, *project);
    // The limit is set to 1 before Add, so it applies to the upgrades that Add starts.
    form.findChild<QSpinBox*>("Spin_Parallel")->setValue(1);
    // After each of the window's ticks: how many rows show an upgrade under way, and whether any waits.
    int most = 0;
    bool waited = false;
    // A row counts as running when Sychronize is 3 and its Brief is neither empty nor the waiting
    // text; most keeps the largest count seen on any tick.
    connect(form.Timer(), &QTimer::timeout, this, [&] {
      int running = 0;
      for (int recNo = 0; recNo < form.DataSet().RecordCount(); ++recNo) {
        const QString brief = Cell(form.DataSet(), recNo, "Brief");
        waited = waited || brief == "Waiting for its turn...";
        running += Cell(form.DataSet(), recNo, "Sychronize") == "3" && brief != "Waiting for its turn..." &&
                           !brief.isEmpty()
                       ? 1
                       : 0;
      }
      most = std::max(most, running);
    });
    Add(user, form, {1, 2, 3});
    // Devices still waiting would never start once the window is gone: the user is asked before it closes.
    user.Answers.push_back(TMsgButton::No);
    Click(form, "Btn_Close");
    QVERIFY(form.isVisible());
    QCOMPARE(user.MessageTexts(),
             QStringList({"Devices waiting for their turn will not be upgraded. Close?"}));
    WaitUntilShownEnded(form);
    // With a limit of 1, all three devices still finish, one after another.
    QCOMPARE(Rows(form.DataSet()), QStringList({"1 1 100 Finished", "2 1 100 Finished", "3 1 100 Finished"}));
    QCOMPARE(most, 1);
    QVERIFY(waited);
    // Nothing is waiting any more, so this Close asks no question and the message count stays at
    // 1.
    Click(form, "Btn_Close");
    QVERIFY(!form.isVisible());
    QCOMPARE(user.Messages.size(), size_t{1});
  }

  void removeCancelsATransferUnderWay() {
    testing::TLoopbackSim sim({testing::DeviceIP(1) + kGood + "50 delay=30@3002"});
    std::unique_ptr<TProject> project = Project(1);
    test::TScriptedUser user;
    TFirmwareDownloadForm form;
    Open(form, sim, *project);
    // The large package keeps the transfer going long enough for Remove to catch it.
    Add(user, form, {1}, LargePackage);
    QTRY_COMPARE_WITH_TIMEOUT(Cell(form.DataSet(), 0, "Brief"), QString("Downloading ..."), 10000);
    // Remove acts on the current row, so row 0 is made current first.
    form.Grid()->setCurrentIndex(form.Grid()->model()->index(0, 0));
    Click(form, "Btn_Remove");
    QVERIFY(form.DataSet().IsEmpty());
    // Exactly one cancel reached the device, and its firmware never became V3.
    QCOMPARE(Received(sim, 1, kCancel), 1);
    QCOMPARE(transfer::FirmDownloadManager().Count(), size_t{0});
    QVERIFY(sim.Device(1).FirmwareVersion() != "V3");
  }

  void aClosedWindowsUpgradeShowsAgainAndOthersAreLeftAlone() {
    // Node 1 reboots after 800 and node 2 after 4000, so the outside upgrade of node 2 is still
    // running when the next window sees node 1 finish.
    testing::TLoopbackSim sim({testing::DeviceIP(1) + kGood + "800", testing::DeviceIP(2) + kGood + "4000"});
    std::unique_ptr<TProject> project = Project(2);
    // Node 2 is being upgraded from elsewhere in this program (not from an upgrade window).
    auto fileClient = std::make_shared<device::TFileTransceiver>(sim.Port());
    QVERIFY(fileClient->Open());
    transfer::TFirmDownloadThread& other = transfer::FirmDownloadManager().CreateNew();
    other.Downloader().SetFirmFile(Package.toStdString());
    other.Downloader().FIP = testing::DeviceIP(2);
    other.Downloader().FRefID = "N2";
    other.Downloader().FTransceiver = fileClient;
    other.Downloader().FParamTransceiver = std::make_shared<device::TParamTransceiver>(sim.Port());
    other.Downloader().FDevType = "IPG-100";
    other.Downloader().FFirmversion = "V3";
    // Started before any window opens, so the first window's Add finds node 2 busy and adds only
    // node 1.
    other.Start();
    test::TScriptedUser user;
    {
      TFirmwareDownloadForm first;
      Open(first, sim, *project);
      Add(user, first, {1, 2});
      QCOMPARE(first.DataSet().RecordCount(), 1);  // node 2 is upgrading already
      QTRY_COMPARE_WITH_TIMEOUT(Cell(first.DataSet(), 0, "Brief"), QString("Wait reboot..."), 10000);
    }
    TFirmwareDownloadForm next;
    Open(next, sim, *project);
    // Just opening the new window shows node 1's upgrade again, with its name taken from the
    // project.
    QCOMPARE(next.DataSet().RecordCount(), 1);
    QCOMPARE(Cell(next.DataSet(), 0, "NodeID"), QString("1"));
    QCOMPARE(Cell(next.DataSet(), 0, "Name"), QString("Node1"));
    QVERIFY(next.Timer()->isActive());
    // Progress still rising in the new window shows it follows the upgrade that is under way.
    QTRY_VERIFY_WITH_TIMEOUT(Cell(next.DataSet(), 0, "Progress").toInt() > 50, 5000);
    WaitUntilShownEnded(next);
    QCOMPARE(Rows(next.DataSet()), QStringList({"1 1 100 Finished"}));
    // The window's end took only its own upgrade away.
    QVERIFY(other.IsRunning());
    // The one thread left in the manager is the outside upgrade of node 2.
    QCOMPARE(transfer::FirmDownloadManager().Count(), size_t{1});
    QTRY_VERIFY_WITH_TIMEOUT(!other.IsRunning(), 30000);
    QVERIFY(other.Downloader().Finished());
    // Stops what is left so that later tests start with an empty manager.
    transfer::FirmDownloadManager().StopAll();
  }

  void theSelectionWindowRefusesWhatCannotStart() {
    std::unique_ptr<TProject> project = Project(2);
    const QString notZip = Installation.ProjectDir() + "/readme.zip";
    // A plain text file with a .zip name, which the window must refuse as a package.
    std::ofstream(notZip.toStdString()) << "not an archive";
    test::TScriptedUser user;
    TUpgradeSelForm form;
    form.SetProject(project.get());
    form.show();
    // OK with no file gives "Please select firmware file!"; the first Browse takes Package, the
    // second takes notZip and is refused with "Bad firmware file!", and the next OK with no node
    // ticked gives "Please select upgrade node!".
    Click(form, "Btn_OK");
    user.FileNames = {Package, notZip};
    Click(form, "Btn_Browse");
    Click(form, "Btn_Browse");
    Click(form, "Btn_OK");
    QCOMPARE(user.MessageTexts(), QStringList({"Please select firmware file!", "Bad firmware file!",
                                               "Please select upgrade node!"}));
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QCOMPARE(form.FirmwareFile(), Package);  // the bad package left the field as it was
    Tick(form, {2});
    Click(form, "Btn_OK");
    QCOMPARE(form.result(), int(QDialog::Accepted));
    // Only the ticked node's ID is returned; the device type and version come from the chosen
    // package's upgrade.ini.
    QCOMPARE(form.SelectedIDs(), std::vector<std::string>{"N2"});
    QCOMPARE(form.DevType(), std::string("IPG-100"));
    QCOMPARE(form.FirmVersion(), std::string("V3"));
  }

  void theUtilityTabOpensTheWindowAndThePauseSettingIsChecked() {
    TProjectContentFrame frame;
    const auto* button = frame.findChild<QPushButton*>("Btn_UpgradeFirmware");
    QVERIFY(button != nullptr);
    QCOMPARE(button->text(), QString("Upgrade Firmware"));

    test::TScriptedUser user;
    // 1001 is outside 0 to 1000, so the action fails, a message is shown and the setting keeps its
    // value of 5.
    QVERIFY(!RunAction([] { ApplyTransferPause("1001"); }));
    QCOMPARE(user.MessageTexts(),
             QStringList({"TransferPause must be a whole number of milliseconds from 0 to 1000: 1001"}));
    QCOMPARE(TransferPauseMs(), 5);
    QVERIFY(RunAction([] { ApplyTransferPause("0"); }));
    QCOMPARE(TransferPauseMs(), 0);
    // Sets 5 again for later tests; RunAction is not needed because the value is valid.
    ApplyTransferPause("5");
  }
};

KVZ_UI_TEST_MAIN(TestUpgrade)
#include "test_upgrade.moc"
