// The device library window (listing, import, remove, entries the library left out), the view selection
// dialog the device pages use, and the Option menu that opens the library.

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>

#include <filesystem>
#include <fstream>

#include "UiTestSupport.h"
#include "app/AppPath.h"
#include "app/DMMainFormUnit.h"
#include "app/DeviceLibrary.h"
#include "common/FileUtil.h"
#include "forms/library/DevViewSelForm.h"
#include "forms/library/DeviceLiberayForm.h"
#include "grid/DBGrid.h"

using namespace kvz;
using namespace kvz::ui;
namespace fs = std::filesystem;

namespace {

// Rows of the shipped library in the order the grid lists them, each in the form Shown produces:
// class, device type, version and view name joined by "|". Tests compare Shown(...).mid(1) against
// this list, so the order of the entries matters.
const QStringList kShippedRows = {
    "IPG|KVZ-IPG200|01.00.00|Standard gateway", "GL|KVZ-GL300|01.00.00|Standard guard unit",
    "CS|KVZ-CS110|01.00.00|Standard lobby panel", "DS|KVZ-DS120|01.00.00|Standard door station",
    "IM|KVZ-IM700|01.00.00|Standard indoor monitor"};

// When the file cannot be opened the result is an empty array, so a missing file compares equal to
// an empty one; the tests use this to take byte snapshots of the index before and after an action.
QByteArray FileBytes(const fs::path& path) {
  QFile file(QString::fromStdString(path.string()));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// WriteFileAtomic returns an error only on failure, so an empty optional means the write
// succeeded. A failed QVERIFY here returns only from this helper, and the calling test goes on
// with the failure already recorded.
void WriteText(const fs::path& path, const std::string& text) {
  QVERIFY(!WriteFileAtomic(path, text).has_value());
}

// Only plain files are listed, not subfolders, and the names are sorted so that two snapshots of
// the same folder compare equal.
QStringList FolderFiles(const fs::path& folder) {
  QStringList names = QDir(QString::fromStdString(folder.string())).entryList(QDir::Files);
  names.sort();
  return names;
}

// What the grid shows: its column titles, then one line per row, cells joined by "|".
QStringList Shown(const TDBGrid& grid) {
  const QAbstractItemModel& model = *grid.model();
  QStringList lines;
  // Header and data rows share this one joining step and differ only in the function that yields
  // each cell, so every line has exactly columnCount() cells.
  const auto line = [&](const std::function<QString(int column)>& cell) {
    QStringList cells;
    for (int column = 0; column < model.columnCount(); ++column) cells << cell(column);
    lines << cells.join('|');
  };
  // The first line holds the horizontal header titles, e.g. "Class|Device Type|Version|View Name"
  // for the library grid.
  line([&](int column) { return model.headerData(column, Qt::Horizontal).toString(); });
  // Each data row uses the display text of every cell, one line per model row in model order.
  for (int row = 0; row < model.rowCount(); ++row)
    line([&](int column) { return model.index(row, column).data().toString(); });
  return lines;
}

// A negative row clears only the current index and leaves the selection alone, which models "no
// row has the focus"; any other row becomes current at its first column.
void Focus(TDBGrid& grid, int row) {
  if (row < 0)
    grid.selectionModel()->clearCurrentIndex();
  else
    grid.setCurrentIndex(grid.model()->index(row, 0));
}

// findChild searches all descendants by object name. When the button is missing, QVERIFY2 reports
// its name and returns before the click, so no null pointer is dereferenced.
void Click(const QWidget& window, const char* button) {
  auto* found = window.findChild<QPushButton*>(button);
  QVERIFY2(found != nullptr, button);
  found->click();
}

// An installation whose library folder holds a copy of the shipped library, loaded as the program loads it.
class TLibraryFixture {
 public:
  // The copy of the built Lib folder and the load run before any form is built, so each form
  // opened in a test starts from the shipped library.
  TLibraryFixture() {
    // Lib is declared after Installation and User, so its initializer reads AppPath() only after
    // both have been constructed; moving it above them would change that order.
    fs::copy(fs::path(KVZ_BINARY_DIR) / "Lib", Lib, fs::copy_options::recursive);
    Load();
  }
  void Load() {
    // Load is public so a test can rewrite the index and then reload the library; RunAction
    // reports whether LoadDeviceLibrary finished without an error.
    QVERIFY(RunAction([this] { LoadDeviceLibrary(Lib); }));
  }
  fs::path Index() const { return Lib / "DevList.xml"; }
  // A file to import, outside the library.
  fs::path Outside(const std::string& name) const {
    // The project folder lies outside the library, so the file starts out unowned and the library
    // has to copy it in.
    return fs::path(Installation.ProjectDir().toStdString()) / name;
  }

  test::TTestInstallation Installation;
  test::TScriptedUser User;
  fs::path Lib = AppPath().LibDir;
};

}  // namespace

class TestDeviceLibrary : public QObject {
  Q_OBJECT

 private slots:
  void listsTheLibraryViews() {
    TLibraryFixture f;
    TDeviceLiberayForm form;
    QCOMPARE(form.windowTitle(), QString("Device Liberary"));
    QCOMPARE(Shown(*form.Grid()), QStringList{"Class|Device Type|Version|View Name"} + kShippedRows);
    QVERIFY(form.findChild<QLabel*>("LB_LoadWarnings")->isHidden());
    QCOMPARE(form.Grid()->currentIndex().row(), 0);  // Remove acts on the first row until another is chosen
    // The flags of the first cell must not include ItemIsEditable: the grid only lists entries and
    // does not edit them.
    QVERIFY(!(form.Grid()->model()->flags(form.Grid()->model()->index(0, 0)) & Qt::ItemIsEditable));
  }

  void importAddsAnEntryAndItsFile_data() {
    QTest::addColumn<QString>("viewName");  // empty: the shipped file as it is
    QTest::addColumn<int>("times");
    QTest::newRow("shipped view") << "" << 1;
    QTest::newRow("renamed view") << "Entrance, north side" << 1;
    // Importing the same file twice must give two separate entries with distinct IDs.
    QTest::newRow("same file twice") << "" << 2;
  }
  void importAddsAnEntryAndItsFile() {
    QFETCH(QString, viewName);
    QFETCH(int, times);
    TLibraryFixture f;
    const fs::path source = f.Outside("door.dvf");
    // The shipped door station file is the source, so the import sees a valid view of class DS.
    std::string content = FileBytes(f.Lib / "KVZ-DS120.dvf").toStdString();
    if (!viewName.isEmpty()) {
      const std::string shipped = R"(ViewName="Standard door station")";
      // Only the first ViewName attribute is rewritten, so the renamed source differs from the
      // shipped file in its name alone.
      content.replace(content.find(shipped), shipped.size(), "ViewName=\"" + viewName.toStdString() + "\"");
    }
    WriteText(source, content);
    const QString expectedName = viewName.isEmpty() ? "Standard door station" : viewName;

    TDeviceLiberayForm form;
    for (int i = 0; i < times; ++i) {
      // Each click on Import takes one queued file name from the scripted user's open dialog.
      f.User.FileNames.push_back(QString::fromStdString(source.string()));
      Click(form, "Btn_Import");
    }
    // No message at all means every import was accepted.
    QVERIFY(f.User.Messages.empty());
    // The filter is recorded in the pipe-separated form the form passes to the dialog, pairing
    // each title with its pattern.
    QCOMPARE(f.User.FileDialogs.front().Filter, QString("Device View File|*.dvf|All File|*.*"));
    QStringList expected = QStringList{"Class|Device Type|Version|View Name"} + kShippedRows;
    // Imported rows are appended after the shipped ones, in import order.
    for (int i = 0; i < times; ++i) expected << "DS|KVZ-DS120|01.00.00|" + expectedName;
    QCOMPARE(Shown(*form.Grid()), expected);

    // Each import is an entry of its own, with a fresh copy under its own name; the chosen file stays.
    QCOMPARE(FileBytes(source).toStdString(), content);
    // A separate manager rereads the index from disk, so these checks see what was saved, not the
    // library held in memory.
    TViewManager reread;
    reread.LibFileName = f.Index().string();
    reread.LoadLib();
    QCOMPARE(reread.Count(), int(kShippedRows.size()) + times);
    QStringList newIDs;
    // With five shipped rows and times = 2, i takes the values 5 and 6, and the count must be 7.
    for (int i = int(kShippedRows.size()); i < reread.Count(); ++i) {
      const TViewFile& entry = reread[i];
      newIDs << QString::fromStdString(entry.ViewID);
      // Each copy is stored under a file named after its own ID, which keeps the copies from
      // overwriting each other.
      QCOMPARE(entry.FileName, entry.ViewID + ".dvf");
      QCOMPARE(entry.DeviceClass, std::string("DS"));
      QCOMPARE(QString::fromStdString(reread[i].DeviceView().ViewName), expectedName);
      // The form's dataset row i must carry the same ViewID as entry i of the reread library, so
      // grid rows and library entries line up by position.
      QCOMPARE(ValueAsString(form.DataSet().RecordValue(i, form.DataSet().FieldIndex("ViewID"))),
               entry.ViewID);
    }
    // After removing duplicates the list still holds `times` IDs only if every import got an ID of
    // its own.
    newIDs.removeDuplicates();
    QCOMPARE(newIDs.size(), times);
  }

  void refusedImportChangesNothing_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("content");  // not written when empty
    QTest::addColumn<QString>("message");  // empty: no message
    const QString invalid = "Invalid device view file!";
    QTest::newRow("not XML") << "notes.dvf"
                             << "plain words" << invalid;
    QTest::newRow("another file type") << "type.dvf"
                                       << R"(<Root FileType="DeviceDefine"/>)" << invalid;
    QTest::newRow("no Root") << "list.dvf"
                             << "<List/>" << invalid;
    // With empty content no file is written, so the dialog returns a path that does not exist.
    QTest::newRow("unreadable") << "gone.dvf"
                                << "" << invalid;
    // The file has the right root and file type but lacks the rest of a view, so the error has to
    // name the file instead of giving the generic text.
    QTest::newRow("damaged view, named in its error") << "damaged.dvf"
                                                      << R"(<Root FileType="DeviceView" ViewName="X"/>)"
                                                      << "damaged.dvf";
    // An empty file name queues a null string, which the scripted user returns as a cancelled
    // dialog.
    QTest::newRow("dialog cancelled") << ""
                                      << ""
                                      << "";
  }
  void refusedImportChangesNothing() {
    QFETCH(QString, fileName);
    QFETCH(QString, content);
    QFETCH(QString, message);
    TLibraryFixture f;
    // Both snapshots are taken before the form opens, so any write made by the form or by the
    // import would show up as a difference.
    const QByteArray index = FileBytes(f.Index());
    const QStringList files = FolderFiles(f.Lib);
    TDeviceLiberayForm form;
    const fs::path source = f.Outside(fileName.toStdString());
    if (!content.isEmpty()) WriteText(source, content.toStdString());
    f.User.FileNames.push_back(fileName.isEmpty() ? QString() : QString::fromStdString(source.string()));
    Click(form, "Btn_Import");

    if (message.isEmpty()) {
      QVERIFY(f.User.Messages.empty());
    } else {
      // A refusal produces exactly one error message, and its text must contain the expected part.
      QCOMPARE(f.User.Messages.size(), size_t(1));
      QVERIFY(f.User.Messages[0].Kind == TMsgKind::Error);
      QVERIFY2(f.User.Messages[0].Text.contains(message), qPrintable(f.User.Messages[0].Text));
    }
    // mid(1) skips the header line and compares only the data rows.
    QCOMPARE(Shown(*form.Grid()).mid(1), kShippedRows);
    QCOMPARE(ViewLibrary().Count(), int(kShippedRows.size()));
    // The index bytes and the folder listing on disk must both be unchanged.
    QCOMPARE(FileBytes(f.Index()), index);
    QCOMPARE(FolderFiles(f.Lib), files);
  }

  void removeAsksFirst_data() {
    QTest::addColumn<int>("focused");  // -1: no row has the focus
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("removed");
    // Row 2 is the lobby panel KVZ-CS110.
    QTest::newRow("Yes") << 2 << true << true << true;
    QTest::newRow("No") << 2 << false << true << false;
    // With no focused row, the queued answer is never used and no question is asked.
    QTest::newRow("no focused row") << -1 << true << false << false;
  }
  void removeAsksFirst() {
    QFETCH(int, focused);
    QFETCH(bool, yes);
    QFETCH(bool, asked);
    QFETCH(bool, removed);
    TLibraryFixture f;
    TDeviceLiberayForm form;
    Focus(*form.Grid(), focused);
    // The answer is queued in every case; when the form does not ask, it simply stays unused.
    f.User.Answers.push_back(yes ? TMsgButton::Yes : TMsgButton::No);
    Click(form, "Btn_Remove");

    QCOMPARE(f.User.MessageTexts(),
             asked ? QStringList{"Are you sure you want to remove this device view from the library?"}
                   : QStringList());
    QStringList rows = kShippedRows;
    // Dropping row 2 removes the KVZ-CS110 row, the one that had the focus.
    if (removed) rows.removeAt(2);
    QCOMPARE(Shown(*form.Grid()).mid(1), rows);
    // The view's own file is deleted only when the entry is removed.
    QCOMPARE(fs::exists(f.Lib / "KVZ-CS110.dvf"), !removed);
    // Once the entry is removed, the index no longer mentions its device type.
    QCOMPARE(FileBytes(f.Index()).contains("KVZ-CS110"), !removed);
    QCOMPARE(ViewLibrary().Count(), int(rows.size()));
  }

  // An entry left out at load is named under the list; one whose file lies outside the library is listed
  // but its removal is refused with the library's reason, and nothing is deleted.
  void entriesTheLibraryCannotOwn() {
    TLibraryFixture f;
    // The file sits in the library's parent folder, so it can only be reached through the
    // "../outside.dvf" entry.
    WriteText(f.Lib.parent_path() / "outside.dvf", "keep");
    // Entry L points at DataType.xml, a catalogue file of the library, and entry O points at a
    // file outside the library folder.
    WriteText(f.Index(), R"(<Root>
  <View ID="L" ViewName="Left" FileName="DataType.xml" DeviceType="T" DeviceClass="DS" Version="1"/>
  <View ID="O" ViewName="Out" FileName="../outside.dvf" DeviceType="T" DeviceClass="DS" Version="1"/>
</Root>)");
    // The library is reloaded so that the rewritten index takes effect before the form is built.
    f.Load();
    const QByteArray index = FileBytes(f.Index());
    TDeviceLiberayForm form;
    const auto* warnings = form.findChild<QLabel*>("LB_LoadWarnings");
    // The warnings label is shown only because the load left an entry out.
    QVERIFY(!warnings->isHidden());
    QVERIFY2(warnings->text().contains("Library entry L (Left) is left out"), qPrintable(warnings->text()));
    // Only entry O is listed; entry L was dropped at load.
    QCOMPARE(Shown(*form.Grid()).mid(1), QStringList{"DS|T|1|Out"});

    Focus(*form.Grid(), 0);
    f.User.Answers.push_back(TMsgButton::Yes);
    Click(form, "Btn_Remove");
    // The first message is the removal question and the second is the error that refuses the
    // removal.
    QCOMPARE(f.User.Messages.size(), size_t(2));
    QVERIFY(f.User.Messages[1].Kind == TMsgKind::Error);
    QVERIFY2(f.User.Messages[1].Text.contains("outside.dvf"), qPrintable(f.User.Messages[1].Text));
    QCOMPARE(Shown(*form.Grid()).mid(1), QStringList{"DS|T|1|Out"});
    QVERIFY(fs::exists(f.Lib.parent_path() / "outside.dvf"));
    // Refusing O must not touch the catalogue file that entry L named.
    QVERIFY(fs::exists(f.Lib / "DataType.xml"));
    // The index on disk keeps both entries byte for byte, including the one left out.
    QCOMPARE(FileBytes(f.Index()), index);
  }

  void textsComeFromTheLanguage() {
    TLibraryFixture f;
    // The CUS file supplies only these keys.
    f.Installation.WriteLangFile(
        "CUS", {"DM_LABEL_DevLib=Bibliothek", "DM_LABEL_DevClass=Klasse", "DM_Btn_Import=Einlesen",
                "DM_ERR_InvalidDeviceView=Keine Ansicht!", "DM_TIP_QueryDeleteView=Entfernen?"});
    // The settings file is written before StartLanguage reads it, and both happen before the form
    // is built, so the form takes its texts from CUS.
    WriteText(fs::path(f.Installation.BinDir().toStdString()) / "kv-zerevur.ini", "Language=CUS\r\n");
    f.Installation.StartLanguage();
    TDeviceLiberayForm form;
    QCOMPARE(form.windowTitle(), QString("Bibliothek"));
    // The first header cell of the grid comes from the language file too.
    QCOMPARE(Shown(*form.Grid()).front().section('|', 0, 0), QString("Klasse"));
    QCOMPARE(form.findChild<QPushButton*>("Btn_Import")->text(), QString("Einlesen"));
    WriteText(f.Outside("bad.dvf"), "plain words");
    f.User.FileNames.push_back(QString::fromStdString(f.Outside("bad.dvf").string()));
    // Importing plain text yields the invalid-view error, taken from DM_ERR_InvalidDeviceView.
    Click(form, "Btn_Import");
    f.User.Answers.push_back(TMsgButton::No);
    // Row 0 holds the focus from the start, so Remove asks its question; the queued No keeps the
    // entry.
    Click(form, "Btn_Remove");
    // Both message texts, in the order shown, prove that the error and the question are looked up
    // in the language file.
    QCOMPARE(f.User.MessageTexts(), QStringList({"Keine Ansicht!", "Entfernen?"}));
  }

  void selectionDialogReturnsTheChosenView_data() {
    QTest::addColumn<QString>("devType");
    QTest::addColumn<QString>("devClass");
    QTest::addColumn<int>("pick");  // the row chosen with OK; -1 closes without OK; -2: no dialog expected
    QTest::addColumn<QString>("viewID");
    // No view has type IM2, so SelView returns an empty ID without showing the dialog.
    QTest::newRow("no fit") << "IM2"
                            << "IM" << -2 << "";
    // Exactly one view fits, so its ID is returned at once without a dialog.
    QTest::newRow("one fit") << "CS1"
                             << "CS" << -2 << "V3";
    // V4 matches on device type DS1 and class CS; V1 and V2 share the type but have class DS.
    QTest::newRow("the class decides") << "DS1"
                                       << "CS" << -2 << "V4";
    // Matching is case-sensitive here: "ds1" fits no entry.
    QTest::newRow("letter case differs") << "ds1"
                                         << "DS" << -2 << "";
    // A trailing blank is not trimmed, so "DS1 " fits nothing.
    QTest::newRow("trailing blank") << "DS1 "
                                    << "DS" << -2 << "";
    // V1 and V2 both have type DS1 and class DS; choosing row 1 returns V2.
    QTest::newRow("two fits, second chosen") << "DS1"
                                             << "DS" << 1 << "V2";
    QTest::newRow("two fits, first chosen") << "DS1"
                                            << "DS" << 0 << "V1";
    QTest::newRow("two fits, closed") << "DS1"
                                      << "DS" << -1 << "";
  }
  void selectionDialogReturnsTheChosenView() {
    QFETCH(QString, devType);
    QFETCH(QString, devClass);
    QFETCH(int, pick);
    QFETCH(QString, viewID);
    TLibraryFixture f;
    // Four views: two fit DS1/DS, one fits CS1/CS, and one has type DS1 but class CS.
    WriteText(f.Index(), R"(<Root>
  <View ID="V1" ViewName="Door A" FileName="a.dvf" DeviceType="DS1" DeviceClass="DS" Version="1"/>
  <View ID="V2" ViewName="Door B" FileName="b.dvf" DeviceType="DS1" DeviceClass="DS" Version="2"/>
  <View ID="V3" ViewName="Lobby" FileName="c.dvf" DeviceType="CS1" DeviceClass="CS" Version="1"/>
  <View ID="V4" ViewName="Door as lobby" FileName="d.dvf" DeviceType="DS1" DeviceClass="CS" Version="1"/>
</Root>)");
    // The library is reloaded so the rewritten index replaces the shipped entries.
    f.Load();
    QStringList offered;
    if (pick != -2) {
      // The dialog is handed to this handler instead of running modally. The handler records the
      // offered rows, then either rejects the dialog or focuses the pick and presses OK.
      f.User.Windows.push_back([&](TBaseForm& window) {
        auto& form = dynamic_cast<TDevViewSelForm&>(window);
        offered = Shown(*form.Grid());
        if (pick < 0) return static_cast<int>(QDialog::Rejected);
        Focus(*form.Grid(), pick);
        Click(form, "Btn_OK");
        // The dialog's result after OK is what SelView sees as the modal outcome.
        return form.result();
      });
    }
    TDevViewSelForm form;
    // SelView receives the device type and a list of allowed classes, here just one class.
    QCOMPARE(QString::fromStdString(form.SelView(devType.toStdString(), {devClass.toStdString()})), viewID);
    QVERIFY(f.User.Windows.empty());  // the dialog was shown exactly when several views fit
    // Only the two DS1/DS views are offered, in index order, with the columns View Name and
    // Version.
    if (pick != -2) QCOMPARE(offered, QStringList({"View Name|Version", "Door A|1", "Door B|2"}));
    QCOMPARE(form.windowTitle(), QString("Select Device View"));
  }

  void optionMenuOpensTheLibrary() {
    TLibraryFixture f;
    TDM_MainForm main;
    auto* item = main.findChild<QAction*>("MM_Option_DevLib");
    QVERIFY(item != nullptr);
    QCOMPARE(item->text(), QString("Device &Liberary"));
    QVERIFY(item->isEnabled() && item->isVisible());
    // The same action is also placed on the tool bar.
    QVERIFY(main.findChild<QToolBar*>("ToolBar")->actions().contains(item));
    QStringList opened;
    // The library window is handed to this handler instead of running modally; the handler records
    // its rows and closes it with Rejected.
    f.User.Windows.push_back([&](TBaseForm& window) {
      auto& form = dynamic_cast<TDeviceLiberayForm&>(window);
      opened = Shown(*form.Grid()).mid(1);
      return static_cast<int>(QDialog::Rejected);
    });
    item->trigger();
    // The menu opens the library form on the loaded library, so it lists the shipped rows.
    QCOMPARE(opened, kShippedRows);
  }
};

KVZ_UI_TEST_MAIN(TestDeviceLibrary)
#include "test_library.moc"
