// Folders, the message helpers' way of ending an action, and the tab memory of pages.

#include <QTabWidget>
#include <QTimer>

#include <stdexcept>

#include "UiTestSupport.h"
#include "app/AppPath.h"
#include "app/PagePos.h"

using namespace kvz::ui;

class TestFoundation : public QObject {
  Q_OBJECT
 private slots:
  void appFolders_data();
  void appFolders();
  void showErrorEndsTheActionSilently();
  void otherErrorsAreShownWithTheirText();
  void errorsInEventDispatchDoNotEndTheProgram();
  void pageMemoryReplacesAndMatchesExactly();
  void pageWithTabsReopensOnItsLastTab();
};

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
  const TAppPaths paths = ComputeAppPaths(exe.toStdString());
  const std::filesystem::path exePath = exe.toStdString();
  QCOMPARE(paths.ExeDir, exePath.parent_path());
  QCOMPARE(paths.AppDir, std::filesystem::path(appDir.toStdString()));
  QCOMPARE(paths.LibDir, std::filesystem::path(appDir.toStdString()) / "Lib");
  QCOMPARE(paths.ProjectDir, std::filesystem::path(appDir.toStdString()) / "Project");
}

void TestFoundation::showErrorEndsTheActionSilently() {
  test::TScriptedUser user;
  bool reachedEnd = false;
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
  QVERIFY(!RunAction([] { throw std::runtime_error("File x.pf: attribute NodeID is not a number"); }));
  QCOMPARE(user.MessageTexts(), QStringList{"File x.pf: attribute NodeID is not a number"});
  QVERIFY(RunAction([] {}));
  QCOMPARE(user.Messages.size(), size_t(1));
}

void TestFoundation::errorsInEventDispatchDoNotEndTheProgram() {
  test::TScriptedUser user;
  bool after = false;
  QTimer::singleShot(0, [] { ShowError("first"); });
  QTimer::singleShot(0, [] { throw std::runtime_error("second"); });
  QTimer::singleShot(0, [&] { after = true; });
  QTRY_VERIFY(after);
  QCOMPARE(user.MessageTexts(), (QStringList{"first", "second"}));
}

void TestFoundation::pageMemoryReplacesAndMatchesExactly() {
  TPagePosManager memory;
  QCOMPARE(memory.GetLastPos("TProjectContentFrame"), std::string());
  memory.SaveLastPos("TProjectContentFrame", "Page_Utility");
  memory.SaveLastPos("TBuildingContentFrame", "Page_RoomTable");
  memory.SaveLastPos("TProjectContentFrame", "Page_Property");
  QCOMPARE(memory.GetLastPos("TProjectContentFrame"), std::string("Page_Property"));
  QCOMPARE(memory.GetLastPos("TBuildingContentFrame"), std::string("Page_RoomTable"));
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

  PagePosManager().SaveLastPos("TTabbedTestPage", "Page_Gone");  // a page that no longer exists
  auto other = makeTabs();
  RestoreLastPage("TTabbedTestPage", *other);
  QCOMPARE(other->currentIndex(), 0);
}

KVZ_UI_TEST_MAIN(TestFoundation)
#include "test_foundation.moc"
