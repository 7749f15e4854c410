// The main window: menu states, the project lifecycle with the save question, the language switch, the
// transfer log switch and the discovery listener.

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

#include <fstream>

#include "UiTestSupport.h"
#include "app/AppPath.h"
#include "app/DMMainFormUnit.h"
#include "app/DeviceLibrary.h"
#include "common/FileUtil.h"
#include "forms/project/ProjectPropertyForm.h"
#include "lang/AppLanguageUnit.h"
#include "net/LogUnit.h"
#include "net/UdpSocket.h"
#include "project/ProjectPlan.h"

using namespace kvz;
using namespace kvz::ui;

namespace {

// The enabled items of the File, View and Option menus, in menu order.
QString EnabledItems(const TDM_MainForm& form) {
  QStringList enabled;
  // The names are checked in this fixed order, so the result string always follows menu order.
  for (const char* name : {"MM_File_New", "MM_File_Open", "MM_File_Close", "MM_File_Save", "MM_File_SaveAs",
                           "MM_File_Exit", "MM_View_ByIP", "MM_View_ByBuilding", "MM_Option_DevLib"}) {
    const auto* action = form.findChild<QAction*>(name);
    // section('_', 2) keeps the text after the second underscore, e.g. "MM_File_SaveAs" gives
    // "SaveAs" and "MM_Option_DevLib" gives "DevLib". An action that is missing counts as
    // disabled.
    if (action != nullptr && action->isEnabled()) enabled << QString(name).section('_', 2);
  }
  return enabled.join(' ');
}

// The action is found by object name among the form's descendants. When it is missing, the name is
// reported and nothing is triggered.
void Trigger(const TDM_MainForm& form, const char* name) {
  auto* action = form.findChild<QAction*>(name);
  QVERIFY2(action != nullptr, name);
  action->trigger();
}

// A plan with one CS and two DSIM nodes; the tree checks below expect three nodes from it. The
// file is saved as <name>.pf in the given folder, and its path is returned.
QString WriteProject(const QString& folder, const std::string& name) {
  TNewProjectPlan plan;
  plan.Name = name;
  plan.CSCount = 1;
  plan.DSIMCount = 2;
  const QString fileName = folder + "/" + QString::fromStdString(name) + ".pf";
  GetProjectData(plan)->SaveToFile(fileName.toStdString());
  return fileName;
}

// A fresh TProject reads the file, so the check sees what was saved on disk and not what the
// window holds.
std::string ProjectNameInFile(const QString& fileName) {
  TProject project;
  project.LoadFromFile(fileName.toStdString());
  return project.Name;
}

}  // namespace

class TestMainForm : public QObject {
  Q_OBJECT
 private slots:
  void menuStatesFollowTheProject();
  void saveTakesTheEditsOfTheShownPage();
  void saveQuestionOnExit_data();
  void saveQuestionOnExit();
  void newProjectMakesAndSavesThePlannedProject();
  void newProjectThatCannotBeSavedStaysOpenForSaveAs();
  void aFileThatDoesNotLoadLeavesNoProjectOpen();
  void openingByBuildingBuildsTheBuildingTree();
  void languageSwitchRecaptionsMenusAndTree();
  void customLanguageChecksNoItem();
  void logSwitchStartsTheLogAnew();
  void discoveryStartsOnceAndReportsABusyPort();
  void discoveryRunsFromFirstActivationUntilClose();
  void deviceLibraryLoadsOrNamesTheBrokenFile();
};

void TestMainForm::menuStatesFollowTheProject() {
  test::TTestInstallation installation;
  test::TScriptedUser user;
  TDM_MainForm form;
  // Without a project only the file-level items and the library are enabled.
  QCOMPARE(EnabledItems(form), QString("New Open Exit DevLib"));

  // OpenProjectFile reports whether the project loaded.
  QVERIFY(form.OpenProjectFile(WriteProject(installation.ProjectDir(), "Tower")));
  QCOMPARE(EnabledItems(form), QString("Close SaveAs Exit ByIP ByBuilding"));  // Save only after a change

  // Marking the project as changed is what enables Save.
  form.WorkFrame()->ProjectChange();
  QCOMPARE(EnabledItems(form), QString("Close Save SaveAs Exit ByIP ByBuilding"));

  // Saving clears the changed state, so Save is disabled again.
  Trigger(form, "MM_File_Save");
  QCOMPARE(EnabledItems(form), QString("Close SaveAs Exit ByIP ByBuilding"));

  // Closing returns the menus to the no-project state.
  Trigger(form, "MM_File_Close");
  QCOMPARE(EnabledItems(form), QString("New Open Exit DevLib"));
  QVERIFY(user.Messages.empty());  // nothing unsaved: no question
}

void TestMainForm::saveTakesTheEditsOfTheShownPage() {
  test::TTestInstallation installation;
  test::TScriptedUser user;
  const QString fileName = WriteProject(installation.ProjectDir(), "Tower");
  TDM_MainForm form;
  QVERIFY(form.OpenProjectFile(fileName));
  // The name is typed into the shown page; ProjectChange is never called directly.
  form.WorkFrame()->ContentFrame()->findChild<QLineEdit*>("Edit_Name")->setText("Renamed");
  // Typing alone enables Save.
  QVERIFY(form.findChild<QAction*>("MM_File_Save")->isEnabled());
  // Save takes the text that is still in the field and writes it to the file.
  Trigger(form, "MM_File_Save");
  QCOMPARE(ProjectNameInFile(fileName), std::string("Renamed"));
  QVERIFY(!form.findChild<QAction*>("MM_File_Save")->isEnabled());

  // Save As writes the pending edits to the new file and goes on with it.
  form.WorkFrame()->ContentFrame()->findChild<QLineEdit*>("Edit_Name")->setText("Copy");
  user.FileNames = {installation.ProjectDir() + "/Copy.pf"};
  Trigger(form, "MM_File_SaveAs");
  // The Save As dialog suggests the current file name in the project's folder.
  QCOMPARE(user.FileDialogs[0].FileName, QString("Tower.pf"));
  QCOMPARE(user.FileDialogs[0].Folder, installation.ProjectDir());
  QCOMPARE(ProjectNameInFile(installation.ProjectDir() + "/Copy.pf"), std::string("Copy"));
  // The original file keeps the name saved earlier; Save As writes only the new file.
  QCOMPARE(ProjectNameInFile(fileName), std::string("Renamed"));
  // After Save As the window works on the new file.
  QCOMPARE(form.WorkFrame()->FileName(), installation.ProjectDir() + "/Copy.pf");
}

void TestMainForm::saveQuestionOnExit_data() {
  QTest::addColumn<TMsgButton>("answer");
  QTest::addColumn<bool>("closed");
  QTest::addColumn<QString>("nameInFile");
  QTest::newRow("Yes saves and exits") << TMsgButton::Yes << true << "Renamed";
  QTest::newRow("No exits without saving") << TMsgButton::No << true << "Tower";
  // Cancel must keep the window open and the project unsaved and still modified.
  QTest::newRow("Cancel keeps program and project") << TMsgButton::Cancel << false << "Tower";
}

void TestMainForm::saveQuestionOnExit() {
  QFETCH(TMsgButton, answer);
  QFETCH(bool, closed);
  QFETCH(QString, nameInFile);
  test::TTestInstallation installation;
  test::TScriptedUser user;
  const QString fileName = WriteProject(installation.ProjectDir(), "Tower");
  TDM_MainForm form;
  // The window is shown so that isVisible tells whether close took effect.
  form.show();
  QVERIFY(form.OpenProjectFile(fileName));
  // The project is renamed directly and then marked as changed, so closing has something unsaved
  // to ask about.
  form.WorkFrame()->Project()->Name = "Renamed";
  form.WorkFrame()->ProjectChange();

  user.Answers = {answer};
  // close() returns false when the closing was refused, which happens here only for Cancel.
  QCOMPARE(form.close(), closed);
  QCOMPARE(user.MessageTexts(), QStringList{"This project has been modified. Do you want to save it?"});
  // The save question offers three buttons: Yes, No and Cancel.
  QCOMPARE(user.Messages[0].Kind, TMsgKind::YesNoCancel);
  QCOMPARE(QString::fromStdString(ProjectNameInFile(fileName)), nameInFile);
  QCOMPARE(form.isVisible(), !closed);
  if (!closed) {
    QVERIFY(form.WorkFrame() != nullptr);
    QVERIFY(form.WorkFrame()->Modifyed());
    QCOMPARE(form.WorkFrame()->Project()->Name, std::string("Renamed"));
  }
}

void TestMainForm::newProjectMakesAndSavesThePlannedProject() {
  test::TTestInstallation installation;
  test::TScriptedUser user;
  const QString fileName = installation.ProjectDir() + "/Site.pf";
  user.FileNames = {fileName};
  // The handler fills the project properties form and presses Save: 2 CS, 1 GU and 3 DSIM nodes,
  // six in all.
  user.Windows.push_back([](TBaseForm& window) {
    window.findChild<QLineEdit*>("Edit_Name")->setText("Site");
    window.findChild<QSpinBox*>("Edit_CSCount")->setValue(2);
    window.findChild<QSpinBox*>("Edit_GUCount")->setValue(1);
    window.findChild<QSpinBox*>("Edit_DSIMCount")->setValue(3);
    // Btn_Save closes the form, and its result is returned as the modal outcome.
    window.findChild<QPushButton*>("Btn_Save")->click();
    return window.result();
  });
  TDM_MainForm form;
  Trigger(form, "MM_File_New");

  // One file dialog only: the save dialog that follows the properties form.
  QCOMPARE(user.FileDialogs.size(), size_t(1));
  QCOMPARE(user.FileDialogs[0].Folder, installation.ProjectDir());
  QCOMPARE(user.FileDialogs[0].Filter, QString("Project File|*.pf|All File|*.*"));
  QVERIFY(form.WorkFrame() != nullptr);
  QVERIFY(!form.WorkFrame()->Modifyed());  // saved at once
  TProject saved;
  QVERIFY(saved.LoadFromFile(fileName.toStdString()));
  QCOMPARE(saved.Name, std::string("Site"));
  // 2 + 1 + 3 = 6 IP nodes are stored in the saved file.
  QCOMPARE(saved.IPNodes.Count(), 6);
  // The tree's top item shows the same six nodes.
  QCOMPARE(form.WorkFrame()->ProjectTree()->topLevelItem(0)->childCount(), 6);
  QCOMPARE(EnabledItems(form), QString("Close SaveAs Exit ByIP ByBuilding"));
}

void TestMainForm::newProjectThatCannotBeSavedStaysOpenForSaveAs() {
  test::TTestInstallation installation;
  test::TScriptedUser user;
  // The target folder does not exist, so the first save fails.
  user.FileNames = {installation.ProjectDir() + "/no-such-folder/Site.pf"};
  user.Windows.push_back([](TBaseForm& window) {
    window.findChild<QLineEdit*>("Edit_Name")->setText("Site");
    window.findChild<QPushButton*>("Btn_Save")->click();
    return window.result();
  });
  TDM_MainForm form;
  Trigger(form, "MM_File_New");
  // The failed save gives exactly one error, which names the file.
  QCOMPARE(user.Messages.size(), size_t(1));
  QCOMPARE(user.Messages[0].Kind, TMsgKind::Error);
  QVERIFY2(user.Messages[0].Text.contains("Site.pf"), qPrintable(user.Messages[0].Text));
  QVERIFY(form.WorkFrame() != nullptr);
  // The new project stays open and unsaved instead of being discarded.
  QVERIFY(form.WorkFrame()->Modifyed());
  // Save is offered at once, also on the tool bar, which does not wait for the File menu to open.
  QCOMPARE(EnabledItems(form), QString("Close Save SaveAs Exit ByIP ByBuilding"));

  // Save As to a valid path writes the project and clears its changed state.
  user.FileNames = {installation.ProjectDir() + "/Site.pf"};
  Trigger(form, "MM_File_SaveAs");
  QCOMPARE(ProjectNameInFile(installation.ProjectDir() + "/Site.pf"), std::string("Site"));
  QVERIFY(!form.WorkFrame()->Modifyed());
}

void TestMainForm::aFileThatDoesNotLoadLeavesNoProjectOpen() {
  test::TTestInstallation installation;
  test::TScriptedUser user;
  const QString fileName = installation.ProjectDir() + "/broken.pf";
  // The NodeID "seven" is not a number, so the file is well-formed XML that still fails to load.
  const std::string broken =
      "<?xml version=\"1.0\"?><Root FileType=\"RQ-Project\"><Project Name=\"X\"/>"
      "<IPNodes><IPNode NodeID=\"seven\"/></IPNodes></Root>";
  // An empty optional from WriteFileAtomic means the write succeeded.
  QVERIFY(!WriteFileAtomic(fileName.toStdString(), broken));
  TDM_MainForm form;
  user.FileNames = {fileName};
  Trigger(form, "MM_File_Open");
  // A project that fails to load leaves no work frame open.
  QVERIFY(form.WorkFrame() == nullptr);
  QCOMPARE(EnabledItems(form), QString("New Open Exit DevLib"));
  QCOMPARE(user.Messages.size(), size_t(1));
  QCOMPARE(user.Messages[0].Kind, TMsgKind::Error);
  QVERIFY2(user.Messages[0].Text.contains("broken.pf"), qPrintable(user.Messages[0].Text));

  // A file that does not exist is also refused, and the last message names it.
  QVERIFY(!form.OpenProjectFile(installation.ProjectDir() + "/missing.pf"));
  QVERIFY(form.WorkFrame() == nullptr);
  QVERIFY(user.Messages.back().Text.contains("missing.pf"));
}

void TestMainForm::openingByBuildingBuildsTheBuildingTree() {
  test::TTestInstallation installation;
  test::TScriptedUser user;
  TDM_MainForm form;
  const QString fileName = WriteProject(installation.ProjectDir(), "Tower");
  QVERIFY(form.OpenProjectFile(fileName));
  // Switching to the building view before closing, so the reopened project can show whether the
  // choice was kept.
  Trigger(form, "MM_View_ByBuilding");
  Trigger(form, "MM_File_Close");
  // Without a project the View items are disabled.
  QVERIFY(!form.findChild<QAction*>("MM_View_ByBuilding")->isEnabled());
  QVERIFY(form.OpenProjectFile(fileName));
  // The building view chosen before Close is used again for the next project.
  QCOMPARE(form.WorkFrame()->ViewType(), pvtBuilding);
  const QTreeWidgetItem* root = form.WorkFrame()->ProjectTree()->topLevelItem(0);
  // No node belongs to a building, so all three sit under one "Unassigned" group.
  QCOMPARE(root->childCount(), 1);
  QCOMPARE(root->child(0)->text(0), QString("Unassigned"));
  QCOMPARE(root->child(0)->childCount(), 3);

  Trigger(form, "MM_View_ByIP");
  QCOMPARE(form.WorkFrame()->ViewType(), pvtIP);
  // In the IP view the three nodes hang directly under the root.
  QCOMPARE(form.WorkFrame()->ProjectTree()->topLevelItem(0)->childCount(), 3);
}

void TestMainForm::languageSwitchRecaptionsMenusAndTree() {
  test::TTestInstallation installation;
  test::TScriptedUser user;
  // The German file names itself "Deutsch" and supplies texts for the menu, the unassigned group
  // and the properties tab.
  installation.WriteLangFile("DEU", {"App_Menu_File_New=&Neu", "APP_Language_German=Deutsch",
                                     "DM_LABEL_UnAssigned=Ohne Gebäude", "DM_LABEL_ProjectProp=Projekt"});
  installation.WriteLangFile("ENU", {"App_Menu_File_New=&New"});
  TDM_MainForm form;
  auto* german = form.findChild<QAction*>("MM_Language_DEU");
  QVERIFY(german->isVisible());
  QVERIFY(!form.findChild<QAction*>("MM_Language_FRA")->isVisible());  // no file, no item
  // English is checked at start.
  QVERIFY(form.findChild<QAction*>("MM_Language_ENU")->isChecked());
  QVERIFY(form.OpenProjectFile(WriteProject(installation.ProjectDir(), "Tower")));
  // The building view is chosen so that the "Unassigned" node exists and its text can change.
  Trigger(form, "MM_View_ByBuilding");

  german->trigger();
  QCOMPARE(form.findChild<QAction*>("MM_File_New")->text(), QString("&Neu"));
  QCOMPARE(german->text(), QString("Deutsch"));
  QVERIFY(german->isChecked());
  QVERIFY(!form.findChild<QAction*>("MM_Language_ENU")->isChecked());
  const QTreeWidgetItem* root = form.WorkFrame()->ProjectTree()->topLevelItem(0);
  QCOMPARE(root->child(0)->text(0), QString("Ohne Gebäude"));
  // The first tab of the shown page is recaptioned too.
  QVERIFY(form.WorkFrame()->ContentFrame()->findChild<QTabWidget*>()->tabText(0) == "Projekt");
  QFile settings(installation.BinDir() + "/kv-zerevur.ini");
  QVERIFY(settings.open(QIODevice::ReadOnly));
  // The chosen language is written to the settings file.
  QVERIFY(settings.readAll().contains("Language=DEU"));

  form.findChild<QAction*>("MM_Language_ENU")->trigger();
  QCOMPARE(form.findChild<QAction*>("MM_File_New")->text(), QString("&New"));
  // A key the English file lacks keeps the German text: texts are not reset on a switch.
  QCOMPARE(root->child(0)->text(0), QString("Ohne Gebäude"));
  // Switching language shows no message.
  QVERIFY(user.Messages.empty());
}

void TestMainForm::customLanguageChecksNoItem() {
  test::TTestInstallation installation;
  installation.WriteLangFile("CUS", {"App_Menu_File_New=&Fresh"});
  installation.WriteLangFile("ENU", {"App_Menu_File_New=&New"});
  // The setting spells the language in lower case, and the CUS texts still apply, as the check
  // below shows.
  QVERIFY(!WriteFileAtomic((installation.BinDir() + "/kv-zerevur.ini").toStdString(), "Language=cus\r\n"));
  installation.StartLanguage();
  TDM_MainForm form;
  QCOMPARE(form.findChild<QAction*>("MM_File_New")->text(), QString("&Fresh"));
  // No menu item exists for CUS, so no language item is checked.
  QVERIFY(form.findChild<QAction*>("MM_Language_CUS") == nullptr);
  QVERIFY(form.findChild<QAction*>("MM_Language_ENU")->isVisible());
  QVERIFY(!form.findChild<QAction*>("MM_Language_ENU")->isChecked());
  // Choosing English checks its item and loads its texts.
  form.findChild<QAction*>("MM_Language_ENU")->trigger();
  QVERIFY(form.findChild<QAction*>("MM_Language_ENU")->isChecked());
  QCOMPARE(form.findChild<QAction*>("MM_File_New")->text(), QString("&New"));
}

void TestMainForm::logSwitchStartsTheLogAnew() {
  test::TTestInstallation installation;
  const QString logFile = installation.BinDir() + "/translog.txt";
  // The old log content has to disappear once the window is built.
  QVERIFY(!WriteFileAtomic(logFile.toStdString(), "previous run\r\n"));
  TDM_MainForm form;
  auto* enableLog = form.findChild<QAction*>("Btn_EnableLog");
  // Logging is on at start.
  QVERIFY(enableLog->isChecked());
  QCOMPARE(QFile(logFile).size(), 0);  // each run starts the file anew

  // A written line makes the file grow.
  net::WriteLog("a line");
  QVERIFY(QFile(logFile).size() > 0);
  // Turning logging off closes the log, and later lines are not written.
  enableLog->trigger();
  QVERIFY(!enableLog->isChecked());
  QVERIFY(!net::IsLogOpen());
  net::WriteLog("not written");
  enableLog->trigger();
  QVERIFY(enableLog->isChecked());
  QVERIFY(net::IsLogOpen());
  // Turning logging on again truncates the file, so the earlier line is gone as well.
  QCOMPARE(QFile(logFile).size(), 0);
}

void TestMainForm::discoveryStartsOnceAndReportsABusyPort() {
  test::TTestInstallation installation;
  test::TScriptedUser user;
  net::TUdpSocket occupant;
  // A socket bound to a free local port beforehand makes that port busy for the window's listener.
  QVERIFY(occupant.Open());
  QVERIFY(occupant.Bind(0x7F000001, 0));  // 127.0.0.1, any free port
  discovery::TSearchConfig config;
  config.BindAddress = 0x7F000001;
  // The window is told to bind the same address and port.
  config.LocalPort = occupant.LocalPort();
  TDM_MainForm form;
  // The configuration is set before the window is shown and activated, since discovery starts on
  // activation.
  form.SetSearchConfig(config);
  form.show();
  QApplication::setActiveWindow(&form);
  // QTRY_COMPARE polls because the start happens on an event after activation.
  QTRY_COMPARE(user.MessageTexts(), QStringList{"Bind Search Port Error!"});
  // A busy port is reported as information, not as an error.
  QCOMPARE(user.Messages[0].Kind, TMsgKind::Info);

  // A second activation does not try again.
  QWidget other;
  other.show();
  QApplication::setActiveWindow(&other);
  QApplication::setActiveWindow(&form);
  // The wait gives any second attempt time to report.
  QTest::qWait(50);
  QCOMPARE(user.Messages.size(), size_t(1));
  // After the failed start no search thread is left running.
  QVERIFY(discovery::NodeSearchThread() == nullptr);
}

void TestMainForm::discoveryRunsFromFirstActivationUntilClose() {
  test::TTestInstallation installation;
  test::TScriptedUser user;
  discovery::TSearchConfig config;
  config.BindAddress = 0x7F000001;
  // Port 0 lets the system pick any free port, so binding succeeds.
  config.LocalPort = 0;
  TDM_MainForm form;
  form.SetSearchConfig(config);
  QVERIFY(discovery::NodeSearchThread() == nullptr);  // not before the window is active
  form.show();
  QApplication::setActiveWindow(&form);
  // The thread starts only after activation, so the test polls for it.
  QTRY_VERIFY(discovery::NodeSearchThread() != nullptr);
  QVERIFY(form.close());
  // Closing the window stops the search thread.
  QVERIFY(discovery::NodeSearchThread() == nullptr);
  QVERIFY(user.Messages.empty());
}

void TestMainForm::deviceLibraryLoadsOrNamesTheBrokenFile() {
  test::TTestInstallation installation;
  test::TScriptedUser user;
  // The Lib folder of the source tree loads without error.
  QVERIFY(RunAction([] { LoadDeviceLibrary(std::filesystem::path(KVZ_SOURCE_DIR) / "Lib"); }));
  QVERIFY(ViewLibrary().Count() > 0);

  QVERIFY(!RunAction([] { LoadDeviceLibrary(AppPath().LibDir); }));  // an empty library folder
  // The failed load produces exactly one message.
  QCOMPARE(user.Messages.size(), size_t(1));
  // The editor kinds are read first, so an empty folder is reported by that file's name.
  QVERIFY2(user.Messages[0].Text.contains("PCViewType.xml"), qPrintable(user.Messages[0].Text));

  // An index entry whose file is a catalogue is left out, and the user is told which one.
  const std::filesystem::path lib = AppPath().LibDir;
  // The catalogue files are copied so the load gets past them and reaches the index.
  std::filesystem::create_directories(lib);
  for (const char* file : {"PCViewType.xml", "DataType.xml", "Permission.xml"})
    std::filesystem::copy_file(std::filesystem::path(KVZ_SOURCE_DIR) / "Lib" / file, lib / file);
  // The temporary stream writes and closes the index at the end of this statement, before the load
  // reads it.
  std::ofstream(lib / "DevList.xml")
      << R"(<Root><View ID="T" ViewName="Bad" FileName="DataType.xml"/></Root>)";
  // An entry that is left out does not make the load fail.
  QVERIFY(RunAction([] { LoadDeviceLibrary(AppPath().LibDir); }));
  // The only entry was left out, so the library is empty.
  QCOMPARE(ViewLibrary().Count(), 0);
  // ShowLibraryWarnings reports the left-out entries as a second message.
  ShowLibraryWarnings();
  QCOMPARE(user.Messages.size(), size_t(2));
  QVERIFY2(user.Messages[1].Text.contains("Library entry T (Bad) is left out"),
           qPrintable(user.Messages[1].Text));
}

KVZ_UI_TEST_MAIN(TestMainForm)
#include "test_mainform.moc"
