// Folders, start options and the bind address, the message helpers' way of ending an action, calls
// handed to the GUI thread, and the tab memory of pages.

#include <QFile>
#include <QTabWidget>
#include <QThread>
#include <QTimer>

#include <stdexcept>
#include <thread>

#include "UiTestSupport.h"
#include "app/AppPath.h"
#include "app/QueuedCall.h"
#include "app/StartOptions.h"
#include "net/UDPCmdTransfer.h"
#include "net/UdpSocket.h"
#include "views/PagePos.h"

using namespace kvz::ui;

class TestFoundation : public QObject {
  Q_OBJECT
 private slots:
  void appFolders_data();
  void appFolders();
  void bindAddressFromCommandLineOrSettings_data();
  void bindAddressFromCommandLineOrSettings();
  void bindAddressBindsEnginesAndDiscovery();
  void badBindAddressIsRefusedAndAppliesNothing_data();
  void badBindAddressIsRefusedAndAppliesNothing();
  void showErrorEndsTheActionSilently();
  void otherErrorsAreShownWithTheirText();
  void errorsInEventDispatchDoNotEndTheProgram();
  void queuedCallsRunOnTheGuiThreadInOrder();
  void queuedCallIsDroppedWhenItsReceiverIsGone();
  void pageMemoryReplacesAndMatchesExactly();
  void pageWithTabsReopensOnItsLastTab();
};

// Each row pairs an executable path with the application folder expected for it.
void TestFoundation::appFolders_data() {
  QTest::addColumn<QString>("exe");
  QTest::addColumn<QString>("appDir");
  QTest::newRow("bin") << "/opt/kvz/bin/kv-zerevur"
                       << "/opt/kvz";
  QTest::newRow("Bin") << "/opt/kvz/Bin/kv-zerevur"
                       << "/opt/kvz";
  QTest::newRow("BIN") << "/opt/kvz/BIN/kv-zerevur"
                       << "/opt/kvz";
  QTest::newRow("binaries is not bin") << "/opt/kvz/binaries/kv-zerevur"
                                       << "/opt/kvz/binaries";
  QTest::newRow("plain folder") << "/opt/kvz/kv-zerevur"
                                << "/opt/kvz";
}

void TestFoundation::appFolders() {
  QFETCH(QString, exe);
  QFETCH(QString, appDir);
  // A parent folder named bin in any letter case is stepped over to find AppDir, and any other
  // folder is AppDir itself. Example: "/opt/kvz/BIN/kv-zerevur" gives AppDir "/opt/kvz", LibDir
  // "/opt/kvz/Lib" and ProjectDir "/opt/kvz/Project", while "/opt/kvz/binaries" stays AppDir.
  const TAppPaths paths = ComputeAppPaths(exe.toStdString());
  const std::filesystem::path exePath = exe.toStdString();
  QCOMPARE(paths.ExeDir, exePath.parent_path());
  QCOMPARE(paths.AppDir, std::filesystem::path(appDir.toStdString()));
  QCOMPARE(paths.LibDir, std::filesystem::path(appDir.toStdString()) / "Lib");
  QCOMPARE(paths.ProjectDir, std::filesystem::path(appDir.toStdString()) / "Project");
}

void TestFoundation::bindAddressFromCommandLineOrSettings_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QString>("settingsLine");
  QTest::addColumn<QString>("bind");
  // Both "--bind X" and "--bind=X" are read; with no option and no settings line the address is
  // empty, and a plain argument such as "Site.pf" becomes ProjectFile.
  QTest::newRow("neither") << QStringList{"kv-zerevur"} << ""
                           << "";
  QTest::newRow("settings file") << QStringList{"kv-zerevur"} << "BindAddress=127.0.0.1"
                                 << "127.0.0.1";
  QTest::newRow("command line") << QStringList{"kv-zerevur", "--bind", "127.0.0.2"} << "Language=ENU"
                                << "127.0.0.2";
  QTest::newRow("command line wins") << QStringList{"kv-zerevur", "--bind=127.0.0.2", "Site.pf"}
                                     << "bindaddress=127.0.0.1"
                                     << "127.0.0.2";
}

void TestFoundation::bindAddressFromCommandLineOrSettings() {
  QFETCH(QStringList, arguments);
  QFETCH(QString, settingsLine);
  QFETCH(QString, bind);
  test::TTestInstallation installation;
  // The settings file sits in the bin folder under the executable's name with ".ini"; each row
  // writes a single CRLF-ended line.
  QFile file(installation.BinDir() + "/kv-zerevur.ini");
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(settingsLine.toUtf8() + "\r\n");
  file.close();
  const TStartOptions options = ReadStartOptions(
      arguments,
      kvz::TAppSettings::Load(kvz::SettingsFilePath(installation.BinDir().toStdString(), "kv-zerevur")));
  QCOMPARE(QString::fromStdString(options.BindAddress), bind);
  QCOMPARE(options.ProjectFile, arguments.contains("Site.pf") ? QString("Site.pf") : QString());
}

void TestFoundation::bindAddressBindsEnginesAndDiscovery() {
  test::TScriptedUser user;
  kvz::discovery::TSearchConfig search;
  QVERIFY(RunAction([&] { ApplyBindAddress("127.0.0.1", search); }));
  QCOMPARE(search.BindAddress, std::optional<uint32_t>(0x7F000001));

  // An engine made now holds its port on 127.0.0.1 alone: another local address may still take the port.
  kvz::net::TUdpSocket probe;
  // Binding port 0 lets the system pick a free port; closing the probe frees it for the engine
  // asked for next.
  QVERIFY(probe.Open() && probe.Bind(0x7F000001, 0));
  const uint16_t port = probe.LocalPort();
  probe.Close();
  QVERIFY(kvz::net::TransferManager().GetTransfer(port) != nullptr);
  QVERIFY(!kvz::net::CanBindPort(0x7F000001, port));
  QVERIFY(kvz::net::CanBindPort(0x7F000002, port));
  QVERIFY(user.Messages.empty());
}

void TestFoundation::badBindAddressIsRefusedAndAppliesNothing_data() {
  QTest::addColumn<QString>("address");
  QTest::newRow("not an address") << "intercom.local";
  QTest::newRow("octet out of range") << "127.0.0.300";
  QTest::newRow("broadcast") << "255.255.255.255";
  QTest::newRow("not on this machine") << "192.0.2.1";
}

void TestFoundation::badBindAddressIsRefusedAndAppliesNothing() {
  QFETCH(QString, address);
  test::TScriptedUser user;
  // The engines' bind address is shared across the whole process, so the check compares with
  // whatever it was before this row.
  const uint32_t enginesBefore = kvz::net::TransferManager().BindAddress();
  kvz::discovery::TSearchConfig search;
  // RunAction returns false when the action ends with an error; the refusal must leave both the
  // engines and the search config as they were.
  QVERIFY(!RunAction([&] { ApplyBindAddress(address.toStdString(), search); }));
  QCOMPARE(user.Messages.size(), size_t(1));
  QCOMPARE(user.Messages[0].Kind, TMsgKind::Error);
  // The error text ends with a blank and the rejected address as given.
  QVERIFY2(user.Messages[0].Text.endsWith(" " + address), qPrintable(user.Messages[0].Text));
  QCOMPARE(kvz::net::TransferManager().BindAddress(), enginesBefore);
  QVERIFY(!search.BindAddress.has_value());
}

void TestFoundation::showErrorEndsTheActionSilently() {
  test::TScriptedUser user;
  bool reachedEnd = false;
  // ShowError ends the action right there: the line after it never runs, and RunAction reports it
  // as not completed.
  const bool completed = RunAction([&] {
    ShowError("Bad input");
    reachedEnd = true;
  });
  QVERIFY(!completed);
  QVERIFY(!reachedEnd);
  QCOMPARE(user.MessageTexts(), QStringList{"Bad input"});
  QCOMPARE(user.Messages[0].Kind, TMsgKind::Error);
  QCOMPARE(user.Messages[0].Title, QString("Error"));
}

void TestFoundation::otherErrorsAreShownWithTheirText() {
  test::TScriptedUser user;
  // Any other exception is shown as an error carrying its own text.
  QVERIFY(!RunAction([] { throw std::runtime_error("File x.pf: attribute NodeID is not a number"); }));
  QCOMPARE(user.MessageTexts(), QStringList{"File x.pf: attribute NodeID is not a number"});
  // An action that finishes normally adds no message, so the count stays at one.
  QVERIFY(RunAction([] {}));
  QCOMPARE(user.Messages.size(), size_t(1));
}

void TestFoundation::errorsInEventDispatchDoNotEndTheProgram() {
  test::TScriptedUser user;
  bool after = false;
  // Three zero-delay timers fire in order; the first two end with errors inside event dispatch,
  // and the third still runs.
  QTimer::singleShot(0, [] { ShowError("first"); });
  QTimer::singleShot(0, [] { throw std::runtime_error("second"); });
  QTimer::singleShot(0, [&] { after = true; });
  QTRY_VERIFY(after);
  // Both errors are shown in the order their timers fired.
  QCOMPARE(user.MessageTexts(), (QStringList{"first", "second"}));
}

void TestFoundation::queuedCallsRunOnTheGuiThreadInOrder() {
  QObject receiver;
  std::vector<int> order;
  std::vector<QThread*> threads;
  std::thread core([&] {
    for (int i = 1; i <= 3; ++i)
      QueueOnObject(&receiver, [&order, &threads, i] {
        order.push_back(i);
        threads.push_back(QThread::currentThread());
      });
  });
  core.join();
  // After join nothing has run yet, since the GUI thread has not processed events; QTRY spins the
  // loop until all three have run in queue order.
  QVERIFY(order.empty());  // nothing runs on the calling thread
  QTRY_COMPARE(order, (std::vector<int>{1, 2, 3}));
  for (QThread* thread : threads) QCOMPARE(thread, receiver.thread());
}

void TestFoundation::queuedCallIsDroppedWhenItsReceiverIsGone() {
  auto receiver = std::make_unique<QObject>();
  bool ran = false;
  bool witness = false;
  // Queued first, then the receiver is destroyed before the event loop runs.
  std::thread core([&] { QueueOnObject(receiver.get(), [&ran] { ran = true; }); });
  core.join();
  receiver.reset();
  QObject other;
  // Queued after the dropped call, so once this one has run the loop has already passed the
  // dropped call.
  QueueOnObject(&other, [&witness] { witness = true; });
  QTRY_VERIFY(witness);  // the event loop went past the dropped call
  QVERIFY(!ran);
}

void TestFoundation::pageMemoryReplacesAndMatchesExactly() {
  TPagePosManager memory;
  QCOMPARE(memory.GetLastPos("TProjectContentFrame"), std::string());
  memory.SaveLastPos("TProjectContentFrame", "Page_Utility");
  memory.SaveLastPos("TBuildingContentFrame", "Page_RoomTable");
  memory.SaveLastPos("TProjectContentFrame", "Page_Property");
  QCOMPARE(memory.GetLastPos("TProjectContentFrame"), std::string("Page_Property"));
  QCOMPARE(memory.GetLastPos("TBuildingContentFrame"), std::string("Page_RoomTable"));
  // Keys match exactly, letter case included: the lower-case name finds nothing.
  QCOMPARE(memory.GetLastPos("tprojectcontentframe"), std::string());
}

void TestFoundation::pageWithTabsReopensOnItsLastTab() {
  auto makeTabs = [] {
    auto tabs = std::make_unique<QTabWidget>();
    for (const char* name : {"Page_First", "Page_Second", "Page_Third"}) {
      auto* page = new QWidget;
      page->setObjectName(name);
      tabs->addTab(page, name);
    }
    return tabs;
  };
  {
    auto tabs = makeTabs();
    RestoreLastPage("TTabbedTestPage", *tabs);
    QCOMPARE(tabs->currentIndex(), 0);  // nothing remembered yet: the default page
    tabs->setCurrentIndex(1);
    SaveLastPage("TTabbedTestPage", *tabs);
  }
  auto tabs = makeTabs();
  RestoreLastPage("TTabbedTestPage", *tabs);
  QCOMPARE(tabs->currentWidget()->objectName(), QString("Page_Second"));

  // The same store that RestoreLastPage reads; a remembered name matching no tab falls back to the
  // first tab.
  PagePosManager().SaveLastPos("TTabbedTestPage", "Page_Gone");  // a page that no longer exists
  auto other = makeTabs();
  RestoreLastPage("TTabbedTestPage", *other);
  QCOMPARE(other->currentIndex(), 0);
}

KVZ_UI_TEST_MAIN(TestFoundation)
#include "test_foundation.moc"
