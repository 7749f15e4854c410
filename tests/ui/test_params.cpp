// The parameter and property editors against simulated devices: opening a view grouped with the right editor
// per row and the stored values applied, Upload then Download Modified writing only what changed, the
// device-type check, refused and silent devices, commands without an end, runs that cannot work, Stop, the
// value store of the project and the value file.

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QStackedWidget>
#include <QToolButton>

#include "UiTestSupport.h"
#include "app/DeviceLibrary.h"
#include "grid/PropertyGrid.h"
#include "net/UDPCmdTransfer.h"
#include "sim/LoopbackSim.h"
#include "views/device/param/DeviceParamFrame.h"
#include "views/project/ProjectViewFrame.h"

using namespace kvz;
using namespace kvz::ui;

namespace {

// The device address every editor sends to; the simulated device's prop words store their values
// under the same number, 65535.
constexpr int kNode = 0xFFFF;

// One item of the test definition: ID, name, data type, editor kind, group, default, read-only.
struct TItem {
  int ID;
  const char* Name;
  int DataType;
  int ViewType;  // 0 Label, 1 CheckBox, 2 ComboBox, 6 SpinEdit, 7 TextEdit; 42 is no kind
  // Must match a group ID of the definition; 99 matches none, so item 104 gets no row.
  int Group;
  // Written as DefaultValue and, for properties only, also as the item's Value.
  const char* Default;
  bool ReadOnly = false;
};

// Volume and Tone fall in group 10 (Audio), and Enabled and the read-only Serial in group 11
// (Network). Items 104 and 105 are expected to stay out of the view.
const std::vector<TItem> kParams = {
    {100, "Volume", 2, 6, 10, "5"},       {101, "Tone", 2, 2, 10, "1"},   {102, "Enabled", 0, 1, 11, "1"},
    {103, "Serial", 26, 0, 11, "", true}, {104, "Hidden", 2, 7, 99, "1"}, {105, "Odd kind", 2, 42, 10, "1"},
};
// Property 2 carries the device type that runs compare with the device; property 3 is an editable
// name.
const std::vector<TItem> kProps = {{2, "DeviceType", 18, 0, 1, "TST-1", true}, {3, "Name", 17, 7, 1, "dev"}};
// The rows of the view: Enabled first, so that the order of the groups, not of the rows, decides.
const std::vector<int> kParamRows = {102, 100, 101, 103, 104, 105};

std::string ItemXml(const char* element, const TItem& item) {
  // Parameters get an empty Value, so what they show comes from the project's store or from their
  // default.
  const std::string value = element == std::string("Property") ? item.Default : "";
  std::string xml = "<" + std::string(element) + " ID=\"" + std::to_string(item.ID) + "\" Name=\"" +
                    item.Name + "\" Value=\"" + value + "\" IsReadOnly=\"" +
                    (item.ReadOnly ? "true" : "false") + "\" DataType=\"" + std::to_string(item.DataType) +
                    "\" ViewType=\"" + std::to_string(item.ViewType) + "\" DefaultValue=\"" + item.Default +
                    "\" MinValue=\"0\" MaxValue=\"10\" Group=\"" + std::to_string(item.Group) +
                    "\"><PCLabel><Items Language=\"ENU\" Text=\"" + item.Name + "\"/></PCLabel><ValueList>";
  // Only the ComboBox kind gets a value list, with the choices 0, 1 and 2, so a stored "loud" is
  // no valid choice.
  if (item.ViewType == 2) {
    for (const char* choice : {"0", "1", "2"})
      xml += "<Items Value=\"" + std::string(choice) + "\"><PCLabel><Items Language=\"ENU\" Text=\"Tone " +
             choice + "\"/></PCLabel></Items>";
  }
  return xml + "</ValueList></" + element + ">";
}

// A group element with its ID and a single English caption, which the language test extends by
// text replacement.
std::string GroupXml(const char* element, int id, const char* caption) {
  return "<" + std::string(element) + " ID=\"" + std::to_string(id) + "\" Name=\"" + caption +
         "\"><PCLabel><Items Language=\"ENU\" Text=\"" + caption + "\"/></PCLabel></" + element + ">";
}

// The device view of device type TST-1 with the items above.
std::string ViewXml(const std::vector<TItem>& props, const std::vector<TItem>& params,
                    const std::vector<int>& rows) {
  // Properties and parameters are each listed once as view rows and once as definitions.
  std::string xml =
      R"(<?xml version="1.0"?><Root FileType="DeviceView" ViewName="Test view" Brief=""><PropertyViews>)";
  for (const TItem& item : props) xml += "<ViewItem ID=\"" + std::to_string(item.ID) + "\"/>";
  xml += "</PropertyViews><ParameterViews>";
  for (int row : rows) xml += "<ViewItem ID=\"" + std::to_string(row) + "\"/>";
  xml +=
      R"(</ParameterViews><Define><DefineInfo DeviceName="TST-1" BVer="1" MVer="0" SVer="0" DeviceClass="IM"/>)";
  xml += "<PropertyGroups>" + GroupXml("PropertyGroup", 1, "Identity") + "</PropertyGroups>";
  // Network (11) is written before Audio (10), so the shown order follows this list and not the
  // group IDs.
  xml += "<ParameterGroups>" + GroupXml("ParameterGroup", 11, "Network") +
         GroupXml("ParameterGroup", 10, "Audio") + "</ParameterGroups><Properties>";
  for (const TItem& item : props) xml += ItemXml("Property", item);
  xml += "</Properties><Parameters>";
  for (const TItem& item : params) xml += ItemXml("Parameter", item);
  return xml + "</Parameters></Define></Root>";
}

void WriteFile(const QString& path, const std::string& text) {
  QFile file(path);
  // A failed open is recorded as a test failure and returns from this helper only.
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(text.c_str(), static_cast<qint64>(text.size()));
}

// The simulated device 1 of type TST-1 holding a value for every parameter, plus `extra` words.
std::string DeviceWords(const std::string& extra = {}) {
  // Each prop word is node:ID:hex bytes; Volume holds 07, Tone 02 and Enabled 00, values the
  // upload test expects to see. The extra words go last and change how the simulated device
  // answers.
  return testing::DeviceIP(1) +
         " type=TST-1 prop=65535:100:07 prop=65535:101:02 prop=65535:102:00 prop=65535:103:534E31 "
         "prop=65535:104:01 prop=65535:105:01 prop=65535:3:53696D2020202020 " +
         extra;
}

// Counts over the device's whole history of received commands, so callers compare counts taken
// before and after a run.
int Count(const sim::TSimDevice& device, uint16_t code) {
  int count = 0;
  for (auto [received, cmdID] : device.Received()) count += received == code ? 1 : 0;
  return count;
}

}  // namespace

class TestParams : public QObject {
  Q_OBJECT

  // A project open in its frame, a device of it, and the library holding the test view as "VTST".
  struct TFixture {
    // The three catalogues from the source tree, the test view and a DevList entry mapping VTST to
    // tst.dvf are all written before the library loads, so every editor made afterwards finds the
    // view by its ID.
    TFixture() {
      const QString lib = Installation.ProjectDir();
      for (const char* catalogue : {"DataType.xml", "Permission.xml", "PCViewType.xml"})
        QFile::copy(QString(KVZ_SOURCE_DIR) + "/Lib/" + catalogue, lib + "/" + catalogue);
      WriteFile(lib + "/tst.dvf", ViewXml(kProps, kParams, kParamRows));
      WriteFile(lib + "/DevList.xml",
                R"(<?xml version="1.0"?><Root><View ID="VTST" ViewName="Test view" )"
                R"(FileName="tst.dvf" DeviceType="TST-1" DeviceClass="IM" Version="01.00.00"/></Root>)");
      LoadDeviceLibrary(lib.toStdString());
      auto project = std::make_unique<TProject>();
      auto node = std::make_unique<TIPNode>();
      node->ID = "NODE1";
      // SortAdd returns the node held by the project; moving the project's unique_ptr into the
      // frame keeps that object, so the pointer stays usable.
      Device = &project->IPNodes.SortAdd(std::move(node));
      Frame.NewProject(Installation.ProjectDir() + "/Site.pf", std::move(project));
      Host.SetProjectFrame(&Frame);
      // The transfer manager is bound to the tool address so that the simulated devices' replies
      // come back.
      net::TransferManager().SetBindAddress(*ParseIPv4(testing::kToolIP));
    }

    // An editor set up as the device page sets it up, not yet opened.
    template <class Editor>
    std::unique_ptr<Editor> Make(uint16_t port, const device::TClientTimeouts& timeouts = {}) {
      // Port 0 is used by tests that need no simulated device. The editor is resized and shown so
      // that visibility checks and column widths mean something; destroying it is what stores its
      // values in the project.
      auto editor = std::make_unique<Editor>();
      editor->DevIP = testing::DeviceIP(1);
      editor->DevAddr = kNode;
      editor->DevNode = Device;
      editor->ContentFrame = &Host;
      editor->Project = Frame.Project();
      editor->ViewID = "VTST";
      editor->SetPropertyPort(port, timeouts);
      editor->resize(700, 500);
      editor->show();
      return editor;
    }

    TProject& Project() { return *Frame.Project(); }
    // Null until a store for NODE1 exists, so it is read only after an upload or after an editor
    // has closed.
    TDeviceValueStore* Store() { return Project().ValueStoreManager.GetByID("NODE1"); }

    // Declared first, so the installation's directories exist before the frame is built and
    // outlive it on destruction.
    test::TTestInstallation Installation;
    test::TScriptedUser User;
    TProjectViewFrame Frame;
    TBaseContentFrame Host;
    TBaseDeviceNode* Device = nullptr;
  };

  static void Click(QWidget& editor, const char* button) {
    // A missing or hidden button fails with its name; the failure returns from Click only.
    auto* found = editor.findChild<QToolButton*>(button);
    QVERIFY2(found != nullptr && found->isVisible(), button);
    found->click();
  }

  static void RunToEnd(TBaseParamFrame& editor, const char* button) {
    Click(editor, button);
    // Polls until the run ends, allowing up to 15 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!editor.Running(), 15000);
  }

  // "caption=value" of every row under its group's caption, bold rows marked with "*".
  static QStringList Shown(TBaseParamFrame& editor) {
    // Lines look like "[Audio]", then "*Volume=3" or "Serial=SN1 (label)".
    QStringList lines;
    for (const auto& category : editor.Grid()->Model().Categories()) {
      lines << "[" + category->Caption + "]";
      for (const auto& row : category->Rows)
        lines << (row->Bold() ? "*" : "") + row->Caption() + "=" + row->Editor().ParamValue().toString() +
                     (row->Editable() ? "" : " (label)");
    }
    return lines;
  }

  static QString Value(TBaseParamFrame& editor, int id) {
    // Dereferences the item, so the ID must be one with a row in the view.
    return QString::fromStdString(editor.Values().GetItemByID(id)->ValueStr());
  }

 private slots:
  void opensTheViewGroupedWithStoredValues() {
    TFixture f;
    // Stored 9 for Volume shows unbolded; item 777 has no row and is ignored.
    f.Project().ValueStoreManager.CreateNew("NODE1").ParamValues.SetValueByID(100, "9");
    f.Project().ValueStoreManager.GetByID("NODE1")->ParamValues.SetValueByID(777, "x");  // not shown: ignored
    // "loud" is none of Tone's choices 0 to 2, so it is reported and Tone falls back to its
    // default 1.
    f.Project().ValueStoreManager.GetByID("NODE1")->ParamValues.SetValueByID(101, "loud");  // no choice value
    auto editor = f.Make<TDeviceParamFrame>(0);
    editor->LoadParams();
    QCOMPARE(editor->findChild<QLabel*>("ModelName")->text(), QString("TST-1"));
    // Page 1 is the grid; page 0 is the panel shown without a view.
    QCOMPARE(editor->findChild<QStackedWidget*>()->currentIndex(), 1);
    // Groups in the definition's order, rows in the view's order; no row without a group or editor kind;
    // exactly the values without a stored value are modified, so they show bold.
    QCOMPARE(Shown(*editor),
             QStringList({"[Network]", "*Enabled=1", "*Serial= (label)", "[Audio]", "Volume=9", "*Tone=1"}));
    QVERIFY(editor->Values().GetItemByID(104) == nullptr && editor->Values().GetItemByID(105) == nullptr);
    QCOMPARE(f.User.MessageTexts(), QStringList{"Invalid value! Item:Tone"});
    // Opening a view leaves the project unchanged.
    QVERIFY(!f.Frame.Modifyed());

    // Without a view, or with an unknown one, only the panel shows.
    for (const char* viewID : {"", "NOPE"}) {
      auto closed = f.Make<TDeviceParamFrame>(0);
      closed->ViewID = viewID;
      closed->LoadParams();
      QCOMPARE(closed->findChild<QStackedWidget*>()->currentIndex(), 0);
      QCOMPARE(closed->findChild<QLabel*>("NoViewPanel")->text(), QString("No Assigned Device Type"));
    }
  }

  void textsFollowTheLanguage() {
    TFixture f;
    // German texts are added for Audio and Volume only, by replacing the English items in the
    // generated XML.
    QString view = QString::fromStdString(ViewXml(kProps, kParams, kParamRows));
    view.replace(R"(Text="Audio"/>)", R"(Text="Audio"/><Items Language="DEU" Text="Ton"/>)");
    view.replace(R"(Text="Volume"/>)", R"(Text="Volume"/><Items Language="DEU" Text="Lautstärke"/>)");
    const QString file = f.Installation.ProjectDir() + "/deu.dvf";
    WriteFile(file, view.toStdString());
    auto editor = f.Make<TDeviceParamFrame>(0);
    editor->LoadDeviceView(file.toStdString());
    f.Installation.WriteLangFile("DEU", {"DM_LABEL_DeviceModel=Gerätemodell", "DM_Btn_Upload=Hochladen"});
    WriteFile(f.Installation.BinDir() + "/kv-zerevur.ini", "Language=DEU\r\n");
    // The language file and the ini are written first; the language is started, and only then
    // applied to the editor.
    f.Installation.StartLanguage();
    editor->ApplyLanguage();
    // The first three lines are [Network], Enabled and Serial, so taking two lines from the fourth
    // gives the Audio group and its first row.
    QCOMPARE(Shown(*editor).mid(3, 2), QStringList({"[Ton]", "*Lautstärke=5"}));
    QCOMPARE(Shown(*editor).at(1), QString("*Enabled=1"));  // no German caption: the English one
    QCOMPARE(editor->findChild<QLabel*>("ModelCaption")->text(), QString("Gerätemodell"));
    QCOMPARE(editor->findChild<QToolButton*>("Btn_Upload")->toolTip(), QString("Hochladen"));
  }

  void uploadThenDownloadModifiedWritesOnlyTheChange() {
    testing::TLoopbackSim sim({DeviceWords()});
    TFixture f;
    auto editor = f.Make<TDeviceParamFrame>(sim.Port());
    editor->LoadParams();
    // The progress bar shows only while a run is going on, and the Upload button is hidden
    // meanwhile.
    QVERIFY(editor->findChild<QProgressBar*>()->isHidden());
    Click(*editor, "Btn_Upload");
    QVERIFY(editor->findChild<QProgressBar*>()->isVisible());
    QCOMPARE(editor->findChild<QLabel*>("ProgressLabel")->text(), QString("Progress:"));
    QVERIFY(editor->findChild<QToolButton*>("Btn_Upload")->isHidden());
    QVERIFY(f.Frame.Modifyed());  // an upload marks the project changed at its start
    QTRY_VERIFY_WITH_TIMEOUT(!editor->Running(), 15000);
    QCOMPARE(f.User.MessageTexts(), QStringList{"Upload Succeed!"});
    // After the upload every value comes from the device (07 gives 7, 02 gives 2), so no row is
    // bold.
    QCOMPARE(Shown(*editor),
             QStringList({"[Network]", "Enabled=0", "Serial=SN1 (label)", "[Audio]", "Volume=7", "Tone=2"}));
    QVERIFY(editor->findChild<QToolButton*>("Btn_Upload")->isVisible());

    // One edit through the grid's report; only that value goes to the device, and twice when asked twice.
    f.Frame.SaveProject();
    // Reports Volume changed from 7 to 3, as the grid would after an edit.
    editor->ParamChange(100, "7", "3");
    QVERIFY(f.Frame.Modifyed());
    QCOMPARE(Shown(*editor).at(4), QString("*Volume=3"));
    const size_t before = sim.Device(1).Received().size();
    RunToEnd(*editor, "Btn_DownloadModify");
    RunToEnd(*editor, "Btn_DownloadModify");
    std::vector<uint16_t> codes;
    for (size_t i = before; i < sim.Device(1).Received().size(); ++i)
      codes.push_back(sim.Device(1).Received()[i].first);
    // Each Download Modified run sends one 0x1101 and then a single 0x1102, and Volume is still
    // modified after the first run, so the second writes it again.
    QCOMPARE(codes, (std::vector<uint16_t>{0x1101, 0x1102, 0x1101, 0x1102}));
    QCOMPARE(sim.Device(1).Property(kNode, 100), std::optional<TBytes>("\x03"));
    // The first message is the earlier upload's.
    QCOMPARE(f.User.MessageTexts().mid(1), QStringList({"Download Succeed!", "Download Succeed!"}));

    // Download All writes every writable value with a row, never the read-only serial.
    const int written = Count(sim.Device(1), 0x1102);
    // Three writes: Enabled, Volume and Tone. Serial is read-only, and items 104 and 105 have no
    // row.
    RunToEnd(*editor, "Btn_DownloadAll");
    QCOMPARE(Count(sim.Device(1), 0x1102) - written, 3);
    QCOMPARE(sim.Device(1).Property(kNode, 103), std::optional<TBytes>("SN1"));
    // Enabled still holds the zero byte it had when uploaded.
    QCOMPARE(sim.Device(1).Property(kNode, 102), std::optional<TBytes>(std::string(1, '\0')));

    // Closing the editor puts every value into the project's store.
    editor.reset();
    // The serial read from the device is stored too, and the parameter editor leaves property
    // values out of the store.
    QCOMPARE(f.Store()->ParamValues.GetValueByID(100), std::string("3"));
    QCOMPARE(f.Store()->ParamValues.GetValueByID(103), std::string("SN1"));
    QVERIFY(f.Store()->PropertyValues.Count() == 0);
  }

  void propertyUploadStoresAtOnce() {
    testing::TLoopbackSim sim({DeviceWords()});
    TFixture f;
    auto editor = f.Make<TDevicePropertyFrame>(sim.Port());
    editor->LoadProperty();
    // Before any upload both properties show their definition defaults, so both are bold.
    QCOMPARE(Shown(*editor), QStringList({"[Identity]", "*DeviceType=TST-1 (label)", "*Name=dev"}));
    RunToEnd(*editor, "Btn_Upload");
    QCOMPARE(f.User.MessageTexts(), QStringList{"Upload Succeed!"});
    // Unlike the parameter editor, the property upload fills the store without the editor being
    // closed.
    QCOMPARE(f.Store()->PropertyValues.GetValueByID(3), std::string("Sim"));
    QVERIFY(f.Frame.Modifyed());
    Click(*editor, "Btn_SaveValues");  // the dialog offers the editor's own file name; the user cancels
    QCOMPARE(f.User.FileDialogs.back().FileName, QString("PropertyNODE1.dat"));
    QCOMPARE(editor->Grid()->columnWidth(0), 330);

    // A name typed into its row and never left is stored when the editor closes.
    TPropertyGrid& grid = *editor->Grid();
    // Rows[1] of the Identity group is Name; making it current opens its line editor in the cell.
    grid.setCurrentIndex(grid.Model().IndexOf(*grid.Model().Categories()[0]->Rows[1]));
    auto* line = qobject_cast<QLineEdit*>(grid.indexWidget(grid.currentIndex()));
    QVERIFY(line != nullptr);
    line->selectAll();
    // The typed text is never committed by leaving the cell; closing the editor must take it.
    QTest::keyClicks(line, "Hall");
    editor.reset();
    QCOMPARE(f.Store()->PropertyValues.GetValueByID(3), std::string("Hall"));
  }

  void runsEndWithTheirMessage_data() {
    // Each row's words are appended to the device's description after the default prop words.
    QTest::addColumn<QString>("words");  // the device's description after its address
    QTest::addColumn<QString>("ip");     // where the editor sends
    QTest::addColumn<int>("timeOut");    // the client's reply time-out
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("enabled");  // the device's Enabled byte afterwards (hexadecimal)
    QTest::addColumn<QString>("toolTip");  // of the Enabled row afterwards
    // In the rows below, the client's reply time-out is 200 ms and the run is bounded at 1500 ms;
    // only the timeOut column differs. An untouched Enabled row has its default 1, so a successful
    // Download All leaves 01 on the device, while a failing one leaves the uploaded 00.
    QTest::newRow("other device type") << "type=TST-2"
                                       << "" << 5000 << "Btn_DownloadAll"
                                       << "Download Error,Invalid device type!"
                                       << "00"
                                       << "";
    QTest::newRow("refused write") << "refuse=7@1102"
                                   << "" << 5000 << "Btn_DownloadAll"
                                   << "Download Error! Parameter:Enabled"
                                   << "00"
                                   << "Refused by the device, code 7";
    // Per these two rows, two lost writes are got past, while three end the run with an error on
    // its first item, Enabled.
    QTest::newRow("two lost writes, then one") << "drop-in=2@1102"
                                               << "" << 5000 << "Btn_DownloadAll"
                                               << "Download Succeed!"
                                               << "01"
                                               << "";
    QTest::newRow("three lost writes") << "drop-in=3@1102"
                                       << "" << 5000 << "Btn_DownloadAll"
                                       << "Download Error! Parameter:Enabled"
                                       << "00"
                                       << "";
    QTest::newRow("refused read") << "refuse=9@1101"
                                  << "" << 5000 << "Btn_Upload"
                                  << "Upload Error,Failed on read device type!"
                                  << "00"
                                  << "";
    // The device only acknowledges; with a 300 ms time-out the first read, of the device type,
    // times out.
    QTest::newRow("silent device") << "ack-only"
                                   << "" << 300 << "Btn_Upload"
                                   << "Upload Timeout,Failed on read device type!"
                                   << "00"
                                   << "";
    // The time-out is a minute, yet the run still ends with a timeout inside RunToEnd's wait,
    // through the 1500 ms result bound.
    QTest::newRow("no end in sight") << "ack-only"
                                     << "" << 60000 << "Btn_DownloadModify"
                                     << "Download Timeout,Failed on read device type!"
                                     << "00"
                                     << "";
    // The address is unusable, so nothing reaches the device and the first read fails as an error.
    QTest::newRow("cannot be sent") << ""
                                    << "not an address" << 5000 << "Btn_Upload"
                                    << "Upload Error,Failed on read device type!"
                                    << "00"
                                    << "";
  }
  void runsEndWithTheirMessage() {
    QFETCH(QString, words);
    QFETCH(QString, ip);
    QFETCH(int, timeOut);
    QFETCH(QString, button);
    QFETCH(QString, message);
    QFETCH(QString, enabled);
    QFETCH(QString, toolTip);
    testing::TLoopbackSim sim({DeviceWords(words.toStdString())});
    TFixture f;
    device::TClientTimeouts timeouts;
    timeouts.ReplyTimeOut = 200;
    timeouts.TimeOut = timeOut;
    auto editor = f.Make<TDeviceParamFrame>(sim.Port(), timeouts);
    editor->SetResultBound(1500);
    // The address is replaced after Make and before the view loads.
    if (!ip.isEmpty()) editor->DevIP = ip.toStdString();
    editor->LoadParams();
    RunToEnd(*editor, button.toLatin1().constData());
    QCOMPARE(f.User.MessageTexts(), QStringList{message});
    QVERIFY(editor->findChild<QToolButton*>("Btn_Upload")->isVisible());
    // A failed run keeps its message as the editor's last error.
    if (!message.contains("Succeed")) QCOMPARE(editor->LastError(), message);
    QCOMPARE(QString::fromStdString(BytesToHex(sim.Device(1).Property(kNode, 102).value_or(""))), enabled);
    // Network is shown first and Enabled is its first row; only a device refusal with its code
    // puts a tool tip on it.
    const TPropertyGridRow& enabledRow = *editor->Grid()->Model().Categories()[0]->Rows[0];
    QCOMPARE(editor->Grid()->Model().IndexOf(enabledRow).data(Qt::ToolTipRole).toString(), toolTip);
  }

  void runsThatCannotWorkAreRefused_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("no rows") << "no rows"
                             << "The device view has no rows to transfer!";
    QTest::newRow("no device type") << "no property 2"
                                    << "The device definition has no device type (property 2)!";
    QTest::newRow("no data type") << "no data type"
                                  << "No data type! Item:Volume";
  }
  void runsThatCannotWorkAreRefused() {
    QFETCH(QString, fault);
    QFETCH(QString, message);
    testing::TLoopbackSim sim({DeviceWords()});
    TFixture f;
    // Each fault breaks one copy of the definition: no view rows, no property 2 (the first in
    // kProps), or a data type 99 for Volume.
    std::vector<TItem> props = kProps, params = kParams;
    std::vector<int> rows = kParamRows;
    if (fault == "no rows") rows.clear();
    if (fault == "no property 2") props.erase(props.begin());
    if (fault == "no data type") params[0].DataType = 99;
    const QString file = f.Installation.ProjectDir() + "/broken.dvf";
    WriteFile(file, ViewXml(props, params, rows));
    auto editor = f.Make<TDeviceParamFrame>(sim.Port());
    editor->LoadDeviceView(file.toStdString());
    Click(*editor, "Btn_Upload");
    // The refusal happens before any command: the run never starts and the device receives
    // nothing.
    QVERIFY(!editor->Running());
    QCOMPARE(f.User.MessageTexts(), QStringList{message});
    QVERIFY(sim.Device(1).Received().empty());
  }

  void stopEndsAnUploadSilently() {
    // The device delays its answers to 0x1101, so the upload is still waiting for the device type
    // when Stop is clicked.
    testing::TLoopbackSim sim({DeviceWords("delay=400@1101")});
    TFixture f;
    auto editor = f.Make<TDeviceParamFrame>(sim.Port());
    editor->LoadParams();
    Click(*editor, "Btn_Upload");
    QTRY_COMPARE_WITH_TIMEOUT(editor->UploadState(), pausWait, 5000);
    QCOMPARE(editor->findChild<QProgressBar*>()->value(), 0);
    Click(*editor, "Btn_Stop");
    // Stop ends the wait at once, without waiting for the delayed answer.
    QCOMPARE(editor->UploadState(), pausNone);
    // 600 ms covers the 400 ms delay, so the late reply has arrived and must neither show a
    // message nor change Volume from its default 5.
    QTest::qWait(600);
    QVERIFY(f.User.Messages.empty());
    QCOMPARE(Value(*editor, 100), QString("5"));
  }

  void valueFileRoundTripAndRefusals() {
    TFixture f;
    auto editor = f.Make<TDeviceParamFrame>(0);
    editor->LoadParams();
    editor->ParamChange(100, "5", "8");
    const QString saved = f.Installation.ProjectDir() + "/values.pvf";
    f.User.FileNames = {saved};
    Click(*editor, "Btn_SaveValues");
    QVERIFY(QFile::exists(saved));
    // Writing the value file does not store the values in the project.
    QVERIFY(editor->Modified());  // still to be stored in the project
    // Volume becomes 2 so that loading the file visibly brings back its 8.
    editor->ParamChange(100, "8", "2");

    // Loading takes the file's values back; a file without version or of another device type changes nothing.
    f.User.FileNames = {saved};
    Click(*editor, "Btn_LoadValues");
    QCOMPARE(Value(*editor, 100), QString("8"));
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    const QString unversioned = f.Installation.ProjectDir() + "/old.pvf";
    const QString otherType = f.Installation.ProjectDir() + "/other.pvf";
    // Copies of the saved file with the version attribute removed, and with another device name.
    WriteFile(unversioned, QByteArray(text).replace("PVFVer=\"PVF2016V1\"", "").toStdString());
    WriteFile(otherType,
              QByteArray(text).replace("DeviceName=\"TST-1\"", "DeviceName=\"TST-9\"").toStdString());
    editor->ParamChange(100, "8", "4");
    // The two clicks below are given these names in turn.
    f.User.FileNames = {unversioned, otherType};
    f.User.Messages.clear();
    Click(*editor, "Btn_LoadValues");
    Click(*editor, "Btn_LoadValues");
    QCOMPARE(f.User.MessageTexts(),
             QStringList({"Invalid version!", "The value file is for another device type: TST-9"}));
    // Neither refused file changed Volume from 4, nor the model shown.
    QCOMPARE(Value(*editor, 100), QString("4"));
    QCOMPARE(editor->findChild<QLabel*>("ModelName")->text(), QString("TST-1"));

    // The file's values are the device's now: closing stores them.
    f.User.FileNames = {saved};
    // Loading the good file again makes its 8 the value that closing puts into the store.
    Click(*editor, "Btn_LoadValues");
    editor.reset();
    QCOMPARE(f.Store()->ParamValues.GetValueByID(100), std::string("8"));
  }
};

KVZ_UI_TEST_MAIN(TestParams)
#include "test_params.moc"
