// The program as a desktop program: the demo site with its simulator, the recent projects, the window's
// remembered layout across two starts, the title with its unsaved mark and the status bar's path.

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QSplitter>

#include <signal.h>

#include "UiTestSupport.h"
#include "app/DMMainFormUnit.h"
#include "app/DemoSite.h"
#include "app/DeviceLibrary.h"
#include "app/UiText.h"
#include "app/WindowMemory.h"
#include "device/OnlineCheck.h"
#include "discovery/IPNodeSearch.h"
#include "forms/discovery/IPNodeDiscoveryForm.h"
#include "net/UDPCmdTransfer.h"
#include "net/UdpSocket.h"
#include "project/ProjectPlan.h"

using namespace kvz;
using namespace kvz::ui;

namespace {

const QString kSource = KVZ_SOURCE_DIR;
constexpr char kToolAddress[] = "127.0.10.250";  // the engines, beside the demo devices (127.0.10.x)

TDemoSiteSetup DemoSetup(const QString& workDir) {
  TDemoSiteSetup setup;
  setup.Simulator = QString(KVZ_BINARY_DIR) + "/bin/kvz-devsim";
  setup.Project = kSource + "/examples/Demo.pf";
  setup.LibDir = kSource + "/Lib";
  setup.Firmware = kSource + "/examples/DemoFirmware.zip";
  setup.WorkDir = workDir;
  return setup;
}

// Every IP node of the project and every device behind it, as a check online asks for them.
std::vector<device::TOnlineTarget> OnlineTargets(const TProject& project) {
  std::vector<device::TOnlineTarget> targets;
  for (const TIPNode& node : project.IPNodes) {
    targets.push_back({node.Name, node.IP, 0});
    for (const TDeviceNodes* stations : {node.CSNodes(), node.DSNodes()})
      if (stations != nullptr)
        for (const TBaseDeviceNode& station : *stations)
          targets.push_back({node.Name + "/" + station.Addr, node.IP, std::stoi(station.Addr) + 319});
    if (node.IMNodes() != nullptr)
      for (const TBaseDeviceNode& monitor : *node.IMNodes())
        targets.push_back({node.Name + "/" + monitor.Addr, node.IP, std::stoi(monitor.Addr)});
  }
  return targets;
}

// The targets that did not answer online; empty when every one did.
QStringList NotOnline(const TProject& project) {
  device::TDeviceTransceiver client;
  device::TOnlineCheck check(client);
  check.Start(OnlineTargets(project));
  for (int i = 0; i < 200 && !check.Done(); ++i) {
    check.Poll();
    QTest::qWait(50);
  }
  QStringList missing;
  for (size_t i = 0; i < check.Count(); ++i)
    if (check.State(i) != device::osOnline) missing << QString::fromStdString(check.Target(i).Key);
  return missing;
}

bool DemoPortsFree() {
  return net::CanBindUdpPort(*ParseIPv4("127.0.10.1"), net::kUtilityPort);
}

bool HasErrorStartingWith(const test::TScriptedUser& user, const QString& start) {
  for (const TMsgRequest& request : user.Messages)
    if (request.Kind == TMsgKind::Error && request.Text.startsWith(start)) return true;
  return false;
}

QString WriteProject(const QString& folder, const QString& name) {
  TNewProjectPlan plan;
  plan.Name = name.toStdString();
  plan.DSIMCount = 1;
  const QString fileName = folder + "/" + name + ".pf";
  GetProjectData(plan)->SaveToFile(fileName.toStdString());
  return fileName;
}

QStringList RecentItems(const TDM_MainForm& form) {
  QStringList items;
  for (QAction* action : form.findChild<QMenu*>("MM_File_Recent")->actions()) items << action->text();
  return items;
}

// The demo site of one test: the main window and the simulator with a project copy of its own.
struct TDemoRun {
  QTemporaryDir Work;
  TDM_MainForm Form;
  TDemoSite Site{DemoSetup(Work.path())};
};

}  // namespace

class TestDesktop : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    net::TransferManager().SetBindAddress(*ParseIPv4(kToolAddress));
    QVERIFY(RunAction([] { LoadDeviceLibrary((kSource + "/Lib").toStdString()); }));
  }

  void demoSiteRunsEveryDeviceOfTheDemoProject();
  void simulatorThatCannotStartIsReported_data();
  void simulatorThatCannotStartIsReported();
  void simulatorThatDiesIsReported();
  void withoutDiscoveryTheDiscoveryWindowSaysWhy();
  void recentProjectsKeepTheLastEight();
  void layoutIsRememberedAcrossTwoStarts();
  void titleAndStatusBarShowTheProject();
  void droppedProjectOpensAfterTheSaveQuestion();
};

void TestDesktop::demoSiteRunsEveryDeviceOfTheDemoProject() {
  test::TTestInstallation installation;
  test::TScriptedUser user;
  {
    TDemoRun demo;
    TDM_MainForm& form = demo.Form;
    TDemoSite& site = demo.Site;
    QVERIFY2(OpenDemoSite(form, site), qPrintable(site.Error()));
    QVERIFY(site.IsRunning());
    QVERIFY(user.Messages.empty());
    // The window works on a copy; the shipped example stays as it is.
    QVERIFY(form.WorkFrame() != nullptr);
    QCOMPARE(form.WorkFrame()->FileName(), site.ProjectCopy());
    QVERIFY(site.ProjectCopy().startsWith(demo.Work.path()));
    QVERIFY(form.windowTitle().contains(Tx("DM_TIP_SimulatedDevices")));
    QVERIFY(form.findChild<QLabel*>("StatusSimulated")->isVisibleTo(&form));

    const TProject& project = *form.WorkFrame()->Project();
    QCOMPARE(OnlineTargets(project).size(), size_t{9 + 2 + 6 * 5});  // nodes, lobby panels, units
    QCOMPARE(NotOnline(project), QStringList());

    QVERIFY(form.close());
    QVERIFY(!DemoPortsFree());
  }
  // Closing the program ends the simulator: its addresses are free again, and no stop was reported.
  QVERIFY(DemoPortsFree());
  QVERIFY(user.Messages.empty());
}

void TestDesktop::simulatorThatCannotStartIsReported_data() {
  QTest::addColumn<QString>("simulator");
  QTest::addColumn<QString>("project");
  QTest::addColumn<QString>("named");  // what the report names
  const TDemoSiteSetup good = DemoSetup({});
  QTest::newRow("no simulator program")
      << "/nonexistent/kvz-devsim" << good.Project << "/nonexistent/kvz-devsim";
  QTest::newRow("simulator refuses the project") << good.Simulator << kSource + "/README.md"
                                                 << "README.md";
}

void TestDesktop::simulatorThatCannotStartIsReported() {
  QFETCH(QString, simulator);
  QFETCH(QString, project);
  QFETCH(QString, named);
  test::TTestInstallation installation;
  test::TScriptedUser user;
  QTemporaryDir work;
  TDM_MainForm form;
  TDemoSiteSetup setup = DemoSetup(work.path());
  setup.Simulator = simulator;
  setup.Project = project;
  TDemoSite site(setup);
  QVERIFY(!OpenDemoSite(form, site));
  QVERIFY(!site.IsRunning());
  QCOMPARE(user.Messages.size(), size_t{1});
  QVERIFY(HasErrorStartingWith(user, Tx("DM_ERR_SimulatorStart")));
  QVERIFY2(user.Messages[0].Text.contains(named), qPrintable(user.Messages[0].Text));
  // Nothing pretends to be simulated.
  QVERIFY(form.WorkFrame() == nullptr);
  QVERIFY(!form.windowTitle().contains(Tx("DM_TIP_SimulatedDevices")));
}

void TestDesktop::simulatorThatDiesIsReported() {
  test::TTestInstallation installation;
  test::TScriptedUser user;
  TDemoRun demo;
  QVERIFY(OpenDemoSite(demo.Form, demo.Site));
  QVERIFY(::kill(static_cast<pid_t>(demo.Site.ProcessId()), SIGKILL) == 0);
  QTRY_VERIFY(HasErrorStartingWith(user, Tx("DM_ERR_SimulatorStopped")));
  QVERIFY(!demo.Site.IsRunning());
  QVERIFY(DemoPortsFree());
}

void TestDesktop::withoutDiscoveryTheDiscoveryWindowSaysWhy() {
  // The discovery port taken, as on a system where the simulator cannot answer discovery.
  net::TUdpSocket blocker;
  if (!blocker.Open() || !blocker.Bind(net::kAnyAddress, discovery::kDiscoveryPort))
    QSKIP("the discovery port is in use here");
  test::TTestInstallation installation;
  test::TScriptedUser user;
  TDemoRun demo;
  QVERIFY(OpenDemoSite(demo.Form, demo.Site));
  QVERIFY(!demo.Site.DiscoveryProblem().isEmpty());
  QVERIFY(user.Messages.empty());
  // Everything else works: a door station behind a unit answers kvz. (The engines of this process are
  // shut down with the first test's main window, as at the end of a run.)
  QCOMPARE(QProcess::execute(QString(KVZ_BINARY_DIR) + "/bin/kvz",
                             {"--bind", "127.0.10.251", "online", "127.0.10.3", "--addr", "320"}),
           0);
  {
    TIPNodeDiscoveryForm window;
    const QLabel* note = window.findChild<QLabel*>("DiscoveryNote");
    QVERIFY(note->isVisibleTo(&window));
    QCOMPARE(note->text(), Tx("DM_TIP_DiscoveryUnavailable"));
  }
  SetDiscoveryUnavailable(false);
  TIPNodeDiscoveryForm window;
  QVERIFY(!window.findChild<QLabel*>("DiscoveryNote")->isVisibleTo(&window));
}

void TestDesktop::recentProjectsKeepTheLastEight() {
  test::TTestInstallation installation;
  test::TScriptedUser user;
  WindowMemory().Load((installation.BinDir() + "/kv-zerevur.ini").toStdString());
  TDM_MainForm form;
  QStringList files;
  for (int i = 1; i <= 9; ++i) files << WriteProject(installation.ProjectDir(), "Site" + QString::number(i));
  for (const QString& file : files) QVERIFY(form.OpenProjectFile(file));
  // Opening one of them again moves it to the top instead of listing it twice.
  QVERIFY(form.OpenProjectFile(files[4]));
  QVERIFY(form.CloseProject());

  QStringList expected{files[4], files[8], files[7], files[6], files[5], files[3], files[2], files[1]};
  QCOMPARE(WindowMemory().RecentFiles(), expected);
  form.findChild<QMenu*>("MM_File_Recent")->aboutToShow();
  const QStringList items = RecentItems(form);
  QCOMPARE(items.size(), kMaxRecentFiles);
  QVERIFY(items[0].startsWith("&1 ") && items[0].endsWith("Site5.pf"));

  // The list is in the settings file at once, beside what else the file holds.
  WindowMemory().Load((installation.BinDir() + "/kv-zerevur.ini").toStdString());
  QCOMPARE(WindowMemory().RecentFiles(), expected);

  // Choosing an item opens that project.
  form.findChild<QMenu*>("MM_File_Recent")->actions()[1]->trigger();
  QVERIFY(form.WorkFrame() != nullptr);
  QCOMPARE(form.WorkFrame()->FileName(), files[8]);

  // What a second copy of the program opened meanwhile stays in the list.
  TWindowMemory otherCopy;
  otherCopy.Load((installation.BinDir() + "/kv-zerevur.ini").toStdString());
  otherCopy.AddRecentFile(files[0]);
  QVERIFY(form.OpenProjectFile(files[1]));
  QCOMPARE(WindowMemory().RecentFiles().mid(0, 3), (QStringList{files[1], files[0], files[8]}));
}

void TestDesktop::layoutIsRememberedAcrossTwoStarts() {
  test::TTestInstallation installation;
  test::TScriptedUser user;
  const std::string ini = (installation.BinDir() + "/kv-zerevur.ini").toStdString();
  const QString project = WriteProject(installation.ProjectDir(), "Tower");
  const QRect placed(60, 80, 900, 640);
  {
    WindowMemory().Load(ini);
    TDM_MainForm form;
    form.show();
    form.setGeometry(placed);
    QVERIFY(form.OpenProjectFile(project));
    form.WorkFrame()->findChild<QSplitter*>("Splitter")->setSizes({333, 500});
    QVERIFY(form.close());
  }
  {
    WindowMemory().Load(ini);  // the second start
    TDM_MainForm form;
    form.show();
    QCOMPARE(form.geometry(), placed);
    QVERIFY(form.OpenProjectFile(project));
    QCOMPARE(form.WorkFrame()->findChild<QSplitter*>("Splitter")->sizes().value(0), 333);
    QVERIFY(form.close());
  }
}

void TestDesktop::titleAndStatusBarShowTheProject() {
  test::TTestInstallation installation;
  test::TScriptedUser user;
  TDM_MainForm form;
  QCOMPARE(form.windowTitle(), Tx("App_MainCaption"));
  const QString project = WriteProject(installation.ProjectDir(), "Tower");
  QVERIFY(form.OpenProjectFile(project));
  QCOMPARE(form.windowTitle(), "Tower[*] - " + Tx("App_MainCaption"));
  QVERIFY(!form.isWindowModified());
  QCOMPARE(form.findChild<QLabel*>("StatusPath")->text(), QDir::toNativeSeparators(project));
  form.WorkFrame()->ProjectChange();
  QVERIFY(form.isWindowModified());
  QAction* save = form.findChild<QAction*>("MM_File_Save");
  save->trigger();
  QVERIFY(!form.isWindowModified());
  QVERIFY(form.CloseProject());
  QCOMPARE(form.windowTitle(), Tx("App_MainCaption"));
  QCOMPARE(form.findChild<QLabel*>("StatusPath")->text(), QString());
}

void TestDesktop::droppedProjectOpensAfterTheSaveQuestion() {
  test::TTestInstallation installation;
  test::TScriptedUser user;
  TDM_MainForm form;
  QVERIFY(form.OpenProjectFile(WriteProject(installation.ProjectDir(), "First")));
  form.WorkFrame()->ProjectChange();
  const QString dropped = WriteProject(installation.ProjectDir(), "Dropped");
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(dropped)});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &enter);
  QVERIFY(enter.isAccepted());
  user.Answers.push_back(TMsgButton::No);  // leave the first project unsaved
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &drop);
  QCOMPARE(user.MessageTexts(), QStringList{Tx("DM_TIP_QueryProjectSave")});
  QCOMPARE(form.WorkFrame()->FileName(), dropped);
}

KVZ_UI_TEST_MAIN(TestDesktop)
#include "test_desktop.moc"
