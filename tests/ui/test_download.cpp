// The download windows of the project page's Utility tab against simulated devices: check and download of
// one table, every window's table on the device, the all-resources chain with a device going silent
// mid-chain, Stop, retrying the failed devices, the results as CSV, and the name-list export that keeps
// every file inside the chosen folder.

#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>

#include "UiTestSupport.h"
#include "forms/download/BaseResDownloadForm.h"
#include "grid/DBGrid.h"
#include "transfer/TransferFixture.h"
#include "views/project/ProjectContentFrame.h"
#include "views/project/ProjectViewFrame.h"

using namespace kvz;
using namespace kvz::ui;
using namespace kvz::transfer;
using testing::SimDevices;
using testing::TTransferSim;

namespace {

// This suite's own loopback range: the tool on 127.0.7.60, devices from 127.0.7.61.
constexpr int kSimBase = 60;

// Command code that the simulator counts per device through Received(); the "@3001" suffix in the
// device scripts below names this same code.
constexpr uint16_t kDownloadRequest = 0x3001;
// Stop must make the window send this to a device whose transfer was still under way; the stop
// test waits for device 1 to receive it.
constexpr uint16_t kDownloadCancel = 0x3004;

// Members are constructed in declaration order, so Installation, User and Sim exist before Frame's
// constructor body uses the project folder and the simulator, and Frame is destroyed first.
class TFixture {
 public:
  // Two door-station-and-monitor units in building "North", then a guard unit, each on its device.
  explicit TFixture(const std::vector<std::string>& devices = {"", "", ""})
      : Sim(SimDevices(devices), kSimBase) {
    // The project's node addresses come from Sim, so each node lands on one simulated device; each
    // string in the constructor's list is that device's fault script, and an empty string leaves
    // it plain.
    Frame.NewProject(Installation.ProjectDir() + "/Site.pf", testing::SmallProject(Sim, 2));
    Frame.resize(1000, 600);
    Frame.show();
    // Selecting the top-level item puts the project page into the content frame; Page() relies on
    // this, because qobject_cast yields null for any other frame.
    Frame.ProjectTree()->setCurrentItem(Frame.ProjectTree()->topLevelItem(0));
  }
  TProject& Project() { return *Frame.Project(); }
  TProjectContentFrame& Page() { return *qobject_cast<TProjectContentFrame*>(Frame.ContentFrame()); }

  // Presses the Utility tab's button and drives the download window it opens.
  void Open(const char* button, const std::function<void(TBaseResDownloadForm&)>& drive) {
    // Stays false if the click opened no window, so the QVERIFY2 below fails and names the button.
    bool opened = false;
    User.Windows.push_back([&](TBaseForm& form) {
      auto& window = dynamic_cast<TBaseResDownloadForm&>(form);
      // Set before show() and before any driving, so every transfer started from this window goes
      // to the simulator's port with short timeouts.
      window.SetTransferPort(Sim.Port(), testing::kFastTimeouts);
      window.show();
      drive(window);
      opened = true;
      // The window's result as seen by the button's code; every test here closes it as rejected.
      return int(QDialog::Rejected);
    });
    Page().findChild<QPushButton*>(button)->click();
    QVERIFY2(opened, button);
  }

  // The table the project sends to the k-th node's device.
  TBytes Table(TResKind kind, int k) {
    // k is 1-based as in the simulator's Device(k), while IPNodes is 0-based. A new cache is made
    // on each call, over the project as it is at that moment.
    return TResTableCache(Project()).Get(kind, Project().IPNodes[k - 1])->Content;
  }

  test::TTestInstallation Installation;
  test::TScriptedUser User;
  TTransferSim Sim;
  TProjectViewFrame Frame;
};

// DisplayText gives what the grid shows for a record, so numeric states come back as digits such
// as "1".
QString Cell(TBaseResDownloadForm& window, int recNo, const std::string& field) {
  TMyADODataSet& rows = window.Query();
  return QString::fromStdString(rows.DisplayText(recNo, rows.FieldIndex(field)));
}

// Each row's cells of these fields, blank-separated.
QStringList Rows(TBaseResDownloadForm& window, const std::vector<std::string>& fields) {
  QStringList rows;
  for (int recNo = 0; recNo < window.Query().RecordCount(); ++recNo) {
    QStringList cells;
    for (const std::string& field : fields) cells << Cell(window, recNo, field);
    // An empty cell still leaves its separator: state 0 with an empty Brief reads "0 ".
    rows << cells.join(' ');
  }
  return rows;
}

void Tick(TBaseResDownloadForm& window, std::initializer_list<int> recNos) {
  // Sets the Select field straight in the window's query, without going through the grid.
  for (int recNo : recNos) window.Query().SetRecordValue(recNo, window.Query().FieldIndex("Select"), true);
}

void Press(TBaseResDownloadForm& window, const char* button) {
  window.findChild<QPushButton*>(button)->click();
}

bool Enabled(TBaseResDownloadForm& window, const char* button) {
  return window.findChild<QPushButton*>(button)->isEnabled();
}

void RunToEnd(TBaseResDownloadForm& window, const char* button) {
  Press(window, button);
  // The batch must still be running right after the press, i.e. it runs asynchronously; QTRY then
  // spins the event loop for up to 20 s until it ends.
  QVERIFY(window.Running());
  QTRY_VERIFY_WITH_TIMEOUT(!window.Running(), 20000);
}

std::string ReadBytes(const QString& path) {
  QFile file(path);
  // A file that cannot be opened reads as an empty string.
  return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

}  // namespace

class TestDownload : public QObject {
  Q_OBJECT

 private slots:
  void checkThenDownloadOneTable();
  void everyWindowSendsItsTable();
  void aBatchThatCannotRunWholeStartsNothing();
  void theAllChainGoesOnWhenADeviceFailsMidChain();
  void stopEndsTheBatchAndLetsTheWindowClose();
  void retryFailedRunsOnlyTheFailedDevicesAndTheResultsExport();
  void nameListExportKeepsEveryFileInTheFolder();
};

void TestDownload::checkThenDownloadOneTable() {
  TFixture f;
  f.Open("Btn_DwonloadRoomTable", [&](TBaseResDownloadForm& window) {
    QCOMPARE(window.windowTitle(), QString("Room Table Download"));
    // One row per node in project order, keyed by NodeID 1, 2 and 201, all at state 0 and progress
    // 0.
    QCOMPARE(Rows(window, {"NodeID", "Sychronize", "Progress"}), QStringList({"1 0 0", "2 0 0", "201 0 0"}));
    Press(window, "Btn_Start");  // nothing ticked: nothing happens
    QVERIFY(!window.Running());
    QVERIFY(f.Sim.Device(1).Received().empty());

    // Rows 0 and 2 are the first unit and the guard unit; row 1 stays unticked and keeps "0 "
    // throughout.
    Tick(window, {0, 2});
    RunToEnd(window, "Btn_Check");  // the devices hold nothing yet
    // Only ticked rows are checked: they go to state 2 with the device's error, while row 1 stays
    // "0 ".
    QCOMPARE(Rows(window, {"Sychronize", "Brief"}), QStringList({"2 Error Code:1", "0 ", "2 Error Code:1"}));

    Press(window, "Btn_Start");
    // Read right after the press: ticked rows have already switched to state 3 with progress 0 and
    // their Brief cleared.
    QCOMPARE(Rows(window, {"Sychronize", "Progress", "Brief"}), QStringList({"3 0 ", "0 0 ", "3 0 "}));
    QVERIFY(!Enabled(window, "Btn_Check") && Enabled(window, "Btn_Stop"));
    QTRY_VERIFY_WITH_TIMEOUT(!window.Running(), 20000);
    QCOMPARE(Rows(window, {"Sychronize", "Progress", "Brief"}),
             QStringList({"1 100 finished", "0 0 ", "1 100 finished"}));
    // While a batch runs Check is disabled and Stop enabled; once it ends the two swap back.
    QVERIFY(Enabled(window, "Btn_Check") && !Enabled(window, "Btn_Stop"));
    // The unit's own building, and the guard unit the whole project.
    QCOMPARE(f.Sim.Device(1).Resource(1001)->Data, f.Table(rkRoom, 1));
    QCOMPARE(f.Sim.Device(3).Resource(1001)->Data, GenTable(f.Project(), tkRoom, "", ""));
    QCOMPARE(f.Sim.Device(1).Resource(1001)->FileName, std::string("DeviceMapTable.csv"));
    // Device 2 belonged to the unticked row, so it received no room table.
    QVERIFY(!f.Sim.Device(2).Resource(1001));

    RunToEnd(window, "Btn_Check");
    // The check after the download finds the device matching, giving state 1 and an "Update time:"
    // Brief with text after the prefix.
    QCOMPARE(Cell(window, 0, "Sychronize"), QString("1"));
    QVERIFY(Cell(window, 0, "Brief").startsWith("Update time:"));
    QVERIFY(Cell(window, 0, "Brief").size() > QString("Update time:").size());
    // The grid's model shows state 1 as the word "Synchronized", unlike the query's raw display
    // text.
    QCOMPARE(window.Grid()->Model().index(0, window.Grid()->Model().ColumnOf("Sychronize")).data().toString(),
             QString("Synchronized"));
  });
  // The whole run raises no message box.
  QVERIFY(f.User.Messages.empty());
}

// Each window sends its table with its resource ID and file name.
void TestDownload::everyWindowSendsItsTable() {
  // The same button appears twice: with Unicode on, the name-list table goes out under 2011
  // instead of 1011 with the same file name.
  struct TCase {
    const char* Button;
    TResKind Kind;
    bool Unicode;
    int ResID;
    const char* File;
  } cases[] = {
      {"Btn_Downlaod_GatewayTable", rkGateway, false, 1002, "IPMapTable.csv"},
      {"Btn_DwonloadRoomTable", rkRoom, false, 1001, "DeviceMapTable.csv"},
      {"Btn_DownloadDSNameList", rkDSNameList, false, 1011, "DSNameListTable.csv"},
      {"Btn_DownloadDSNameList", rkDSNameList, true, 2011, "DSNameListTable.csv"},
      {"Btn_DownloadIMNameList", rkIMNameList, false, 1012, "IMNameListTable.csv"},
      {"Btn_DownloadIMMapGL", rkIMMapGL, false, 1013, "imglmap_table.csv"},
      {"Btn_DownloadVRes", rkVRes, false, 1014, "VideoResource.csv"},
      {"Btn_DownloaIntercomList", rkIntercom, false, 1015, "intercom_room_tab.csv"},
      {"Btn_DownloadSipCfg", rkSip, false, 1016, "sipcfg.cfg"},
  };
  // One fixture for all cases; each case sets EnableUnicode itself, so the Unicode case does not
  // leak into the cases after it.
  TFixture f;
  for (const TCase& test : cases) {
    f.Project().EnableUnicode = test.Unicode;
    f.Open(test.Button, [&](TBaseResDownloadForm& window) {
      // Only row 1 is ticked, so only device 2 receives each table.
      Tick(window, {1});
      RunToEnd(window, "Btn_Start");
      QCOMPARE(Cell(window, 1, "Brief"), QString("finished"));
    });
    // Read after the window has closed: the resource stays on the simulated device.
    const std::optional<sim::TSimResource> sent = f.Sim.Device(2).Resource(test.ResID);
    QVERIFY2(sent.has_value(), test.Button);
    QCOMPARE(sent->Data, f.Table(test.Kind, 2));
    QCOMPARE(sent->FileName, std::string(test.File));
  }
  // 2011 is used only by the Unicode case, so it still holds that upload at the end; its data
  // starts with the UTF-8 byte order mark.
  QVERIFY(f.Sim.Device(2).Resource(2011)->Data.starts_with("\xEF\xBB\xBF"));
}

// A batch that cannot run whole is refused with its reason before any row changes or anything is sent.
void TestDownload::aBatchThatCannotRunWholeStartsNothing() {
  struct TCase {
    const char* Problem;
    // Applied to a fresh project before the window opens; Message only has to appear somewhere in
    // the refusal text.
    std::function<void(TProject&)> Spoil;
    const char* Message;
  } cases[] = {
      {"a table cannot be made",
       [](TProject& project) {
         auto station = std::make_unique<TDSNode>();
         station->ID = NewObjectID();
         station->Addr = "1x";
         // Added to the second node's stations, which keeps the test's expected "room" refusal.
         project.IPNodes[1].DSNodes()->SortAdd(std::move(station));
       },
       "room"},
      {"two nodes on one device", [](TProject& project) { project.IPNodes[2].IP = project.IPNodes[0].IP; },
       "same address"},
  };
  for (const TCase& test : cases) {
    // A fresh fixture per case, since Spoil changes the project for good.
    TFixture f;
    test.Spoil(f.Project());
    f.Open("Btn_DownloadAllRes", [&](TBaseResDownloadForm& window) {
      Press(window, "Btn_SelAll");
      Press(window, "Btn_Start");
      QVERIFY(!window.Running());
      // The refusal comes before any row changes: every row keeps state 0.
      QCOMPARE(Rows(window, {"Sychronize"}), QStringList({"0", "0", "0"}));
    });
    // Exactly one message, and no device got any packet.
    QCOMPARE(f.User.Messages.size(), size_t{1});
    QVERIFY2(f.User.Messages[0].Text.contains(test.Message), test.Problem);
    QVERIFY(f.Sim.Device(1).Received().empty());
  }
}

void TestDownload::theAllChainGoesOnWhenADeviceFailsMidChain() {
  // The second unit takes two download requests (gateway and room table), then falls silent.
  TFixture f({"", "mute-after=2@3001", ""});
  const std::vector<std::string> bars{"Progress_gateway", "Progress_room",     "Progress_dsnl",
                                      "Progress_imnl",    "Progress_intercom", "Progress_vres",
                                      "Progress_imglmap"};
  // The Sychronize column, then the seven bar columns.
  std::vector<std::string> stateAndBars{"Sychronize"};
  stateAndBars.insert(stateAndBars.end(), bars.begin(), bars.end());
  f.Open("Btn_DownloadAllRes", [&](TBaseResDownloadForm& window) {
    QCOMPARE(window.windowTitle(), QString("Download all resources"));
    Press(window, "Btn_SelAll");
    RunToEnd(window, "Btn_Start");
    // The silent unit ends at state 2 with its first two bars full and the rest at 0, while both
    // other devices complete the whole chain.
    QCOMPARE(Rows(window, stateAndBars), QStringList({"1 100 100 100 100 100 100 100", "2 100 100 0 0 0 0 0",
                                                      "1 100 100 100 100 100 100 100"}));
    QCOMPARE(Rows(window, {"Brief"}), QStringList({"finished", "Request Send Fail!", "finished"}));
    // Device 3 holds every table of the chain under the resource ID the project gives it.
    for (TResKind kind : kAllResChain)
      QCOMPARE(f.Sim.Device(3)
                   .Resource(TResTableCache(f.Project()).Get(kind, f.Project().IPNodes[2])->ResID)
                   ->Data,
               f.Table(kind, 3));

    // A check after the guard unit's name changed: from the first of its tables that differs on, every bar
    // of its row is red; the silent unit holds its first two tables only.
    f.Project().IPNodes[2].Name = "Renamed guard";
    RunToEnd(window, "Btn_Check");
    QCOMPARE(Cell(window, 1, "Sychronize"), QString("2"));
    QCOMPARE(Cell(window, 1, "Brief"), QString("Error Code:1"));
    // The silent unit still answers nothing, so its check fails and its third bar stays 0.
    QCOMPARE(Cell(window, 1, "Progress_dsnl"), QString("0"));
    const QAbstractItemModel& model = window.Grid()->Model();
    // bars[link] is taken to be the column of kAllResChain[link]; the lookup below and the
    // colouring check both rely on the two lists being in the same order.
    for (int k : {1, 3}) {
      size_t firstChanged = bars.size();
      // Stops at the first chain link whose table on the device no longer equals the project's
      // current table; bars.size() means none differs.
      for (size_t link = 0; link < bars.size() && firstChanged == bars.size(); ++link) {
        const std::shared_ptr<const TResTable> table =
            TResTableCache(f.Project()).Get(kAllResChain[link], f.Project().IPNodes[k - 1]);
        if (f.Sim.Device(k).Resource(table->ResID)->Data != table->Content) firstChanged = link;
      }
      // Renaming the guard unit must change at least one of its tables; unit 1 may have none
      // changed, and then its row reads state 1.
      if (k == 3) QVERIFY(firstChanged < bars.size());
      QCOMPARE(Cell(window, k - 1, "Sychronize"), QString(firstChanged < bars.size() ? "2" : "1"));
      QCOMPARE(Cell(window, k - 1, "Brief"), QString("finished"));
      for (size_t link = 0; link < bars.size(); ++link) {
        const QModelIndex bar = model.index(k - 1, window.Grid()->Model().ColumnOf(bars[link]));
        QCOMPARE(bar.data().toInt(), 100);
        // Bars stay at 100, but only links from firstChanged on get a background. Example:
        // firstChanged 2 leaves gateway and room plain and colours the other five.
        QCOMPARE(bar.data(Qt::BackgroundRole).isValid(), link >= firstChanged);
      }
    }
  });
}

void TestDownload::stopEndsTheBatchAndLetsTheWindowClose() {
  // Each device's script delays its replies to command 3002 by the given amount, which keeps the
  // batch running long enough to press buttons during it.
  TFixture f({"delay=300@3002", "delay=300@3002", "delay=300@3002"});
  f.Open("Btn_DownloadAllRes", [&](TBaseResDownloadForm& window) {
    Press(window, "Btn_SelAll");
    Press(window, "Btn_Start");
    // Waits until device 1 has got at least one 3002, so the batch is mid-transfer when Close and
    // Stop are pressed.
    QTRY_VERIFY_WITH_TIMEOUT(f.Sim.Received(1, 0x3002) > 0, 10000);
    Press(window, "Btn_Close");  // refused while a batch runs
    QVERIFY(window.isVisible());
    Press(window, "Btn_Stop");
    // Stop ends the batch at once, without waiting for the devices.
    QVERIFY(!window.Running());
    QVERIFY(Enabled(window, "Btn_Start") && !Enabled(window, "Btn_Stop"));
    QVERIFY(Enabled(window, "Btn_ExportResults"));  // the stopped devices are among the results
    QCOMPARE(Rows(window, {"Sychronize"}), QStringList({"3", "3", "3"}));  // as they last were
    // The cancel reaches the device after Stop returns, hence the polling wait.
    QTRY_VERIFY_WITH_TIMEOUT(f.Sim.Received(1, kDownloadCancel) > 0, 10000);
    Press(window, "Btn_Close");
    QVERIFY(!window.isVisible());
  });
  // The stop came before device 1 held its gateway table.
  QVERIFY(!f.Sim.Device(1).Resource(1002));
}

void TestDownload::retryFailedRunsOnlyTheFailedDevicesAndTheResultsExport() {
  // The second unit loses its first download request with every repetition.
  TFixture f({"", "drop-in=3@3001", ""});
  const QString csv = f.Installation.ProjectDir() + "/results.csv";
  f.Open("Btn_DownloadIMNameList", [&](TBaseResDownloadForm& window) {
    // Neither button works before anything has run.
    QVERIFY(!Enabled(window, "Btn_RetryFailed") && !Enabled(window, "Btn_ExportResults"));
    Tick(window, {0, 1});
    RunToEnd(window, "Btn_Start");
    QCOMPARE(Rows(window, {"Sychronize", "Brief"}),
             QStringList({"1 finished", "2 Request Send Fail!", "0 "}));
    QVERIFY(Enabled(window, "Btn_RetryFailed"));

    RunToEnd(window, "Btn_RetryFailed");
    // The retry reran only row 1; the unticked guard row is still "0 ".
    QCOMPARE(Rows(window, {"Sychronize", "Brief"}), QStringList({"1 finished", "1 finished", "0 "}));
    QVERIFY(!Enabled(window, "Btn_RetryFailed"));
    // Device 1 received exactly one download request over both runs, so the retry did not resend
    // to it.
    QCOMPARE(f.Sim.Received(1, kDownloadRequest), 1);

    // The answer the scripted user gives to the next save dialog.
    f.User.FileNames = {csv};
    Press(window, "Btn_ExportResults");
  });
  QCOMPARE(f.User.FileDialogs.back().Filter, QString("csv file|*.csv|all file|*.*"));
  // Lines end in CRLF; SkipEmptyParts drops the empty piece after the last line break.
  const QStringList lines = QString::fromStdString(ReadBytes(csv)).split("\r\n", Qt::SkipEmptyParts);
  // Header plus one line per attempt: device 2's failure and its later success both stay in the
  // results.
  QCOMPARE(lines.size(), 4);
  QCOMPARE(lines[0], QString("device,address,table,state,result,time"));
  const QString device1 = QString::fromStdString(f.Sim.DeviceIP(1));
  const QString device2 = QString::fromStdString(f.Sim.DeviceIP(2));
  QVERIFY(lines[1].startsWith("1," + device1 + ",imnl,done,,"));
  QVERIFY(lines[2].startsWith("2," + device2 + ",imnl,error,Request Send Fail!,"));
  QVERIFY(lines[3].startsWith("2," + device2 + ",imnl,done,,"));
  // Each line ends with a "yyyy-MM-dd hh:mm:ss" time, with an empty result field for done rows.
  QVERIFY(lines[3].contains(QRegularExpression(",\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$")));
  QVERIFY(f.User.Messages.empty());
}

void TestDownload::nameListExportKeepsEveryFileInTheFolder() {
  TFixture f;
  for (const char* name : {"../A/B:C", "Blocked"}) {
    auto building = std::make_unique<TBuilding>();
    building->ID = NewObjectID();
    // Numbered after the existing buildings so each new number is unique.
    building->BuildingNo = std::to_string(f.Project().Buildings.Count() + 1);
    building->Name = name;
    f.Project().Buildings.Add(std::move(building));
  }
  const QString folder = f.Installation.ProjectDir() + "/lists";
  // A folder with the exact name of the Blocked building's file, so that one file cannot be
  // written.
  QVERIFY(QDir().mkpath(folder + "/DSNameList_Blocked.csv"));  // a folder where one file should go
  int progress = -1;
  int maximum = 0;
  f.User.FileNames = {folder + "/DSNameList.csv"};
  f.User.Windows.push_back([&](TBaseForm& form) {
    // The form runs modally and closes itself; the bar is read after exec returns, when it shows
    // the final count.
    const int result = form.exec();  // ends by itself after the last file
    const auto* bar = form.findChild<QProgressBar*>("ProgressBar");
    progress = bar->value();
    maximum = bar->maximum();
    return result;
  });
  f.Page().findChild<QPushButton*>("Btn_ExportDSNameList")->click();
  QCOMPARE(f.User.FileDialogs.back().FileName, QString("DSNameList.csv"));
  // Four files are attempted, All, North, "../A/B:C" and Blocked, and progress reaches 4 although
  // one of them failed.
  QCOMPARE(maximum, 4);
  QCOMPARE(progress, 4);
  QStringList written = QDir(folder).entryList(QDir::Files, QDir::Name);
  // Every character of "../A/B:C" that cannot be in a file name becomes "_": "../A/B:C" becomes
  // "___A_B_C", giving "DSNameList____A_B_C.csv".
  QCOMPARE(written, QStringList({"DSNameList_All.csv", "DSNameList_North.csv", "DSNameList____A_B_C.csv"}));
  // Nothing reached the project folder through the ".." or "/" in the building name.
  QCOMPARE(QDir(f.Installation.ProjectDir()).entryList({"A", "*C.csv"}), QStringList());
  QCOMPARE(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
           QStringList({"DSNameList_Blocked.csv"}));
  // The All file holds the whole project's name-list table in the bytes the file format uses.
  QCOMPARE(ReadBytes(folder + "/DSNameList_All.csv"),
           TableBytes(tkDSNameList, GenTable(f.Project(), tkDSNameList, "", "")));
  // The file that could not be written is named once.
  QCOMPARE(f.User.Messages.size(), size_t{1});
  QVERIFY(f.User.Messages[0].Text.contains("DSNameList_Blocked.csv"));
}

KVZ_UI_TEST_MAIN(TestDownload)
#include "test_download.moc"
