/*
 * Runs the main window: it builds its actions, menus and tool bar once, then swaps a single
 * project view frame in and out as projects are created, opened and closed. FWorkFrame is the
 * shared state: RefreshMenuStates reads it to enable items and rebuild the title, and CloseProject
 * must succeed before any new frame is installed. Menu handlers all pass through NewAction and
 * Guarded. Window geometry, splitter layout and recent files persist through WindowMemory. The
 * transfer log opens at construction; the node search starts at first activation and stops at
 * close or destruction.
 */
#include "app/DMMainFormUnit.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

#include "app/AppMessageUnit.h"
#include "app/AppPath.h"
#include "app/FileDialogUnit.h"
#include "app/UiText.h"
#include "app/WindowMemory.h"
#include "forms/library/DeviceLiberayForm.h"
#include "forms/project/ProjectPropertyForm.h"
#include "net/LogUnit.h"
#include "transfer/FirmDownloader.h"

namespace kvz::ui {

namespace {

// Pairs of description and pattern separated by bars, handed unchanged to AskFileName by New, Open
// and Save As.
const QString kProjectFilter = "Project File|*.pf|All File|*.*";

// The constructor and the log switch both use this path, so turning the log off and on again
// writes to the same file.
std::string TransferLogPath() {
  return (AppPath().SettingsDir / "translog.txt").string();
}

// The Language menu's order; the custom language is chosen only in the settings file and has no item.
const char* const kMenuLanguages[] = {"ENU", "CHS", "CHT", "FRA", "DEU", "ESP",
                                      "ITA", "PTG", "RUS", "TRK", "SKY"};

// Keys under which WindowMemory keeps the byte blobs from saveGeometry and the splitter's
// saveState.
constexpr char kMainWindowState[] = "MainWindow";
constexpr char kSplitterState[] = "ProjectSplitter";

// The project file among dropped things: the first local file, or empty text.
QString DroppedFile(const QMimeData* data) {
  // Non-local URLs are skipped, so a drop that holds only such URLs yields empty text and is
  // refused by dragEnterEvent.
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) return url.toLocalFile();
  return {};
}

// Falls back to the bare code when the catalogue has no entry for it, so such an item reads "SKY".
QString DisplayName(const std::string& code) {
  for (const TLanguageItem& language : AppLanguage().Catalogue())
    if (language.Code == code) return QString::fromStdString(language.DisplayName);
  return QString::fromStdString(code);
}

}  // namespace

TDM_MainForm::TDM_MainForm(QWidget* parent) : QMainWindow(parent) {
  setObjectName("DM_MainForm");
  // Actions come first because BuildMenus and BuildToolBar add the same QAction objects to both
  // places.
  BuildActions();
  BuildMenus();
  BuildToolBar();
  statusBar()->setObjectName("StatusBar");
  // StatusPath must exist before ApplyLanguage, whose RefreshTitle writes the file path into it.
  StatusPath = new QLabel(this);
  StatusPath->setObjectName("StatusPath");
  statusBar()->addWidget(StatusPath, 1);
  setAcceptDrops(true);
  // Placed after BuildMenus because the default height adds the menu bar's size hint.
  RestoreGeometry();
  ApplyLanguage();
  net::OpenLog(TransferLogPath());
  // setChecked emits no triggered signal, so this only reports whether the log opened and does not
  // reopen it.
  Btn_EnableLog->setChecked(net::IsLogOpen());
  // With no project open yet, this disables Close, Save, Save As and the view items.
  RefreshMenuStates();
}

TDM_MainForm::~TDM_MainForm() {
  // The frame goes first, without telling a half-destroyed window about it.
  if (FWorkFrame != nullptr) {
    FWorkFrame->disconnect(this);
    delete FWorkFrame;
  }
  // Also when the program ends without closing the window first.
  discovery::StopNodeSearch();
  transfer::ShutdownTransfers();
  net::CloseLog();
}

// Each action has the window as its parent and as the connection's context, so actions and
// connections end with the window; the triggered flag is dropped.
QAction* TDM_MainForm::NewAction(const char* name, const std::function<void()>& onTrigger) {
  auto* action = new QAction(this);
  action->setObjectName(name);
  connect(action, &QAction::triggered, this, Guarded([onTrigger](bool) { onTrigger(); }));
  return action;
}

void TDM_MainForm::BuildActions() {
  QStyle* style = QApplication::style();
  MM_File_New = NewAction("MM_File_New", [this] { NewProjectClick(); });
  MM_File_New->setIcon(style->standardIcon(QStyle::SP_FileIcon));
  MM_File_New->setShortcut(QKeySequence::New);
  MM_File_Open = NewAction("MM_File_Open", [this] { OpenProjectClick(); });
  MM_File_Open->setIcon(style->standardIcon(QStyle::SP_DialogOpenButton));
  MM_File_Open->setShortcut(QKeySequence::Open);
  MM_File_Close = NewAction("MM_File_Close", [this] { CloseProjectClick(); });
  MM_File_Close->setShortcut(QKeySequence::Close);
  MM_File_Save = NewAction("MM_File_Save", [this] { SaveProjectClick(); });
  MM_File_Save->setIcon(style->standardIcon(QStyle::SP_DialogSaveButton));
  MM_File_Save->setShortcut(QKeySequence::Save);
  MM_File_SaveAs = NewAction("MM_File_SaveAs", [this] { SaveAsClick(); });
  MM_File_SaveAs->setShortcut(QKeySequence::SaveAs);
  // Exit goes through close(), so it meets closeEvent and its save question just as the window's
  // close button does.
  MM_File_Exit = NewAction("MM_File_Exit", [this] { close(); });
  MM_File_Exit->setShortcut(QKeySequence::Quit);

  MM_View_ByIP = NewAction("MM_View_ByIP", [this] { ViewTypeClick(pvtIP); });
  MM_View_ByBuilding = NewAction("MM_View_ByBuilding", [this] { ViewTypeClick(pvtBuilding); });
  // A QActionGroup is exclusive by default, so checking one view unchecks the other.
  auto* viewGroup = new QActionGroup(this);
  for (QAction* action : {MM_View_ByIP, MM_View_ByBuilding}) {
    action->setCheckable(true);
    viewGroup->addAction(action);
  }
  // setChecked does not emit triggered, so ViewTypeClick does not run here; CheckedViewType reads
  // this state for the first frame.
  MM_View_ByIP->setChecked(true);

  MM_Option_DevLib = NewAction("MM_Option_DevLib", [this] { DeviceLibraryClick(); });
  MM_Option_DevLib->setIcon(style->standardIcon(QStyle::SP_DirIcon));

  MM_Help_About = NewAction("MM_Help_About", [this] { AboutClick(); });
  // The log switch acts on the new check state, which triggered carries; a programmatic setChecked does not
  // reopen the log.
  Btn_EnableLog = new QAction(this);
  Btn_EnableLog->setObjectName("Btn_EnableLog");
  Btn_EnableLog->setCheckable(true);
  connect(Btn_EnableLog, &QAction::triggered, this,
          Guarded([this](bool checked) { EnableLogClick(checked); }));
}

void TDM_MainForm::BuildMenus() {
  // Menu titles start empty; ApplyLanguage fills them in.
  MM_File = menuBar()->addMenu(QString());
  MM_File->setObjectName("MM_File");
  MM_File->addActions({MM_File_New, MM_File_Open});
  MM_File_Recent = MM_File->addMenu(QString());
  MM_File_Recent->setObjectName("MM_File_Recent");
  // Rebuilt every time the submenu opens, so files remembered since the last build appear.
  connect(MM_File_Recent, &QMenu::aboutToShow, this, [this] { BuildRecentMenu(); });
  BuildRecentMenu();
  MM_File->addActions({MM_File_Close, MM_File_Save, MM_File_SaveAs});
  MM_File->addSeparator();
  MM_File->addAction(MM_File_Exit);
  // Opening the File menu recomputes the item states, so Save matches the frame's modified flag at
  // that moment.
  connect(MM_File, &QMenu::aboutToShow, this, [this] { RefreshMenuStates(); });

  MM_View = menuBar()->addMenu(QString());
  MM_View->setObjectName("MM_View");
  MM_View->addActions({MM_View_ByIP, MM_View_ByBuilding});

  MM_Option = menuBar()->addMenu(QString());
  MM_Option->setObjectName("MM_Option");
  MM_Option->addAction(MM_Option_DevLib);

  MM_Language = menuBar()->addMenu(QString());
  MM_Language->setObjectName("MM_Language");
  BuildLanguageMenu();

  MM_Help = menuBar()->addMenu(QString());
  MM_Help->setObjectName("MM_Help");
  MM_Help->addActions({MM_Help_About, Btn_EnableLog});
}

void TDM_MainForm::BuildToolBar() {
  ToolBar = addToolBar(QString());
  ToolBar->setObjectName("ToolBar");
  ToolBar->setMovable(false);
  ToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  ToolBar->addActions({MM_File_New, MM_File_Open, MM_File_Save});
  ToolBar->addSeparator();
  ToolBar->addActions({MM_View_ByIP, MM_View_ByBuilding});
  ToolBar->addSeparator();
  ToolBar->addAction(MM_Option_DevLib);
}

void TDM_MainForm::BuildLanguageMenu() {
  FLanguageGroup = new QActionGroup(this);
  // The custom language has no item: then no item is checked.
  FLanguageGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  // The code is copied into a std::string, so each lambda captures its own copy and not a pointer
  // into the table.
  for (const std::string code : kMenuLanguages) {
    // The object name is built from the code, for example "MM_Language_CHS".
    QAction* action = NewAction(("MM_Language_" + code).c_str(), [this, code] { LanguageClick(code); });
    action->setCheckable(true);
    // A language is offered only when its file lies beside the executable.
    action->setVisible(AppLanguage().HasLangFile(code));
    FLanguageGroup->addAction(action);
    MM_Language->addAction(action);
    FLanguageItems.push_back({code, action});
  }
}

// One item per recent project, the last opened first, numbered for the keyboard.
void TDM_MainForm::BuildRecentMenu() {
  // QMenu::clear deletes actions the menu owns, which is why each item is reparented to the
  // submenu below; with the window as parent, old items would pile up on every rebuild.
  MM_File_Recent->clear();
  const QStringList files = WindowMemory().RecentFiles();
  for (int i = 0; i < files.size(); ++i) {
    const QString fileName = files[i];
    QAction* action = NewAction("MM_File_Recent_Item", [this, fileName] { OpenProjectFile(fileName); });
    action->setParent(MM_File_Recent);
    // For i = 0 and "/p/x.pf" the text is "&1 /p/x.pf"; the ampersand makes 1 the keyboard
    // mnemonic.
    action->setText(QString("&%1 %2").arg(i + 1).arg(QDir::toNativeSeparators(fileName)));
    MM_File_Recent->addAction(action);
  }
}

void TDM_MainForm::RememberFile(const QString& fileName) {
  // Stored as an absolute path, so an entry opens the same file whatever the working directory is.
  WindowMemory().AddRecentFile(QFileInfo(fileName).absoluteFilePath());
  BuildRecentMenu();
}

// "Project name* - KV-Zerevur": the mark shows while the project has unsaved changes.
void TDM_MainForm::RefreshTitle() {
  // For example, a modified project "Plant" on a simulated run reads "Plant* - caption (simulated
  // text)"; Qt shows the asterisk in place of "[*]" only while the window is marked modified.
  QString title = Tx("App_MainCaption");
  if (FSimulated) title += " (" + Tx("DM_TIP_SimulatedDevices") + ")";
  if (FWorkFrame != nullptr) {
    // A new project's frame is installed before it is given its project.
    const TProject* project = FWorkFrame->Project();
    QString name = project != nullptr ? QString::fromStdString(project->Name) : QString();
    // completeBaseName removes only the last suffix, so "/p/site.v2.pf" gives "site.v2".
    if (name.isEmpty()) name = QFileInfo(FWorkFrame->FileName()).completeBaseName();
    title = name + "[*] - " + title;
  }
  setWindowTitle(title);
  setWindowModified(FWorkFrame != nullptr && FWorkFrame->Modifyed());
  StatusPath->setText(FWorkFrame != nullptr ? QDir::toNativeSeparators(FWorkFrame->FileName()) : QString());
}

void TDM_MainForm::SetSimulated(bool simulated) {
  FSimulated = simulated;
  // The label is created on the first call and kept; later calls only show or hide it.
  if (StatusSimulated == nullptr) {
    StatusSimulated = new QLabel(this);
    StatusSimulated->setObjectName("StatusSimulated");
    statusBar()->addPermanentWidget(StatusSimulated);
  }
  StatusSimulated->setVisible(simulated);
  // Sets the label's text and rebuilds the title with the simulated suffix.
  ApplyLanguage();
}

void TDM_MainForm::RestoreGeometry() {
  // restoreGeometry returns false for missing or unusable state, as on a first run; the window
  // then takes its default size centred on the primary screen.
  if (restoreGeometry(WindowMemory().State(kMainWindowState))) return;
  resize(1125, 777 + menuBar()->sizeHint().height());
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

void TDM_MainForm::RememberGeometry() {
  WindowMemory().SetState(kMainWindowState, saveGeometry());
}

void TDM_MainForm::RestoreSplitter() {
  // Called only from InstallWorkFrame, after FWorkFrame is set; a frame without a child named
  // "Splitter" keeps its own layout.
  if (auto* splitter = FWorkFrame->findChild<QSplitter*>("Splitter"))
    splitter->restoreState(WindowMemory().State(kSplitterState));
}

void TDM_MainForm::RememberSplitter() {
  if (FWorkFrame == nullptr) return;
  if (auto* splitter = FWorkFrame->findChild<QSplitter*>("Splitter"))
    WindowMemory().SetState(kSplitterState, splitter->saveState());
}

void TDM_MainForm::ApplyLanguage() {
  MM_File->setTitle(Tx("App_Menu_File"));
  MM_File_New->setText(Tx("App_Menu_File_New"));
  MM_File_Open->setText(Tx("App_Menu_File_Open"));
  MM_File_Close->setText(Tx("App_Menu_File_Close"));
  MM_File_Save->setText(Tx("App_Menu_File_Save"));
  MM_File_SaveAs->setText(Tx("App_Menu_File_SaveAs"));
  MM_File_Exit->setText(Tx("App_Menu_File_Exit"));
  MM_File_Recent->setTitle(Tx("DM_MM_File_Recent"));
  MM_View->setTitle(Tx("APP_Menu_View"));
  MM_View_ByIP->setText(Tx("DM_MM_View_ByIP"));
  MM_View_ByBuilding->setText(Tx("DM_MM_View_ByBuilding"));
  MM_Option->setTitle(Tx("App_Menu_Option"));
  MM_Option_DevLib->setText(Tx("DM_MM_Option_DevLib"));
  MM_Language->setTitle(Tx("APP_Menu_Language"));
  MM_Help->setTitle(Tx("APP_Menu_Help"));
  MM_Help_About->setText(Tx("APP_Menu_About"));
  Btn_EnableLog->setText("Enable Log");
  ToolBar->setWindowTitle(Tx("App_MainCaption"));
  // The items show names from the catalogue and not translated texts, so they read the same in
  // every language.
  for (const TLanguageMenuItem& item : FLanguageItems) item.Action->setText(DisplayName(item.Code));
  CheckCurrentLanguage();
  if (StatusSimulated != nullptr) StatusSimulated->setText(Tx("DM_TIP_DemoSiteStatus"));
  // Runs last because the title depends on the caption text just switched.
  RefreshTitle();
}

void TDM_MainForm::CheckCurrentLanguage() {
  const std::string current = GetCurrLangCode();
  // A code that no item holds, such as the custom language, leaves every item unchecked.
  for (const TLanguageMenuItem& item : FLanguageItems) item.Action->setChecked(item.Code == current);
}

// Runs at construction, on every OnProjectChange of the frame, each time the File menu opens, and
// after each save, install and close.
void TDM_MainForm::RefreshMenuStates() {
  const bool open = FWorkFrame != nullptr;
  MM_File_New->setEnabled(!open);
  MM_File_Open->setEnabled(!open);
  MM_File_Close->setEnabled(open);
  MM_File_SaveAs->setEnabled(open);
  // Save is enabled only when a project is open and its frame reports unsaved changes.
  MM_File_Save->setEnabled(open && FWorkFrame->Modifyed());
  MM_File_Exit->setEnabled(true);
  MM_View_ByIP->setEnabled(open);
  MM_View_ByBuilding->setEnabled(open);
  // Pages of an open project hold views of the library: it changes only while none is open.
  MM_Option_DevLib->setEnabled(!open);
  // Like Open: another project opens once this one is closed.
  MM_File_Recent->setEnabled(!open && !WindowMemory().RecentFiles().isEmpty());
  RefreshTitle();
}

// Read from the menu and not from a frame, so the next project opens in the view last chosen.
TProjectViewType TDM_MainForm::CheckedViewType() const {
  return MM_View_ByBuilding->isChecked() ? pvtBuilding : pvtIP;
}

TProjectViewFrame* TDM_MainForm::CreateWorkFrame() {
  auto* frame = new TProjectViewFrame(this);
  frame->SetViewType(CheckedViewType());
  return frame;
}

// FWorkFrame is set before RestoreSplitter and RefreshMenuStates, which both read it.
// setCentralWidget gives the window ownership until CloseProject takes the frame back.
void TDM_MainForm::InstallWorkFrame(TProjectViewFrame* frame) {
  FWorkFrame = frame;
  setCentralWidget(frame);
  connect(frame, &TBaseProjectFrame::OnProjectChange, this, &TDM_MainForm::RefreshMenuStates);
  RestoreSplitter();
  frame->show();
  RefreshMenuStates();
}

// The file name and the properties are asked before anything closes, so cancelling either dialog
// leaves the current state as it was; New is enabled only when no project is open.
void TDM_MainForm::NewProjectClick() {
  const QString fileName =
      AskFileName({TFileDialogKind::Save, QString::fromStdString(AppPath().ProjectDir.string()), QString(),
                   kProjectFilter, "pf"});
  if (fileName.isEmpty()) return;
  TProjectPropertyForm form(this);
  if (form.Execute() != QDialog::Accepted) return;
  // Cancelling the save question here drops the properties just entered.
  if (!CloseProject()) return;
  std::unique_ptr<TProject> project = form.GetProjectData();
  TProjectViewFrame* frame = CreateWorkFrame();
  InstallWorkFrame(frame);
  // The frame saves the new project at once; when that fails it stays open and modified, so nothing the
  // user typed is lost and Save or Save As can try again.
  frame->NewProject(fileName, std::move(project));
  RememberFile(fileName);
}

void TDM_MainForm::OpenProjectClick() {
  const QString fileName = AskFileName({TFileDialogKind::Open,
                                        QString::fromStdString(AppPath().ProjectDir.string()),
                                        QString(),
                                        kProjectFilter,
                                        {}});
  if (!fileName.isEmpty()) OpenProjectFile(fileName);
}

// Until it is installed, the frame is owned by the unique_ptr, so a failed load deletes it when
// the function returns.
bool TDM_MainForm::OpenProjectFile(const QString& fileName) {
  if (!CloseProject()) return false;
  std::unique_ptr<TProjectViewFrame> frame(CreateWorkFrame());
  // A file that does not load leaves no project open: the error names the file and the frame goes.
  if (!RunAction([&] { frame->LoadProject(fileName); })) return false;
  InstallWorkFrame(frame.release());
  RememberFile(fileName);
  return true;
}

void TDM_MainForm::SaveProjectClick() {
  if (FWorkFrame == nullptr) return;
  // Pending page edits reach the model before it is written.
  FWorkFrame->CommitPage();
  FWorkFrame->SaveProject();
  RefreshMenuStates();
}

void TDM_MainForm::SaveAsClick() {
  if (FWorkFrame == nullptr) return;
  FWorkFrame->CommitPage();
  const QFileInfo current(FWorkFrame->FileName());
  const QString fileName =
      AskFileName({TFileDialogKind::Save, current.absolutePath(), current.fileName(), kProjectFilter, "pf"});
  if (fileName.isEmpty()) return;
  FWorkFrame->SaveAs(fileName);
  RememberFile(fileName);
  // Saving under a new name changes both the file name and the modified state that the title and
  // menus show.
  RefreshMenuStates();
}

void TDM_MainForm::CloseProjectClick() {
  CloseProject();
}

// With no project open there is nothing to ask, and the result is true.
bool TDM_MainForm::CloseProject() {
  if (FWorkFrame != nullptr) {
    // Committing first lets unsaved page edits count toward Modifyed, so the question is asked for
    // them too.
    FWorkFrame->CommitPage();
    if (FWorkFrame->Modifyed()) {
      switch (AskYesNoCancel(Tx("DM_TIP_QueryProjectSave"))) {
        case TMsgButton::Yes:
          FWorkFrame->SaveProject();  // a failed save ends the action here, with the project still open
          break;
        case TMsgButton::No:
          break;
        // Cancel, or any answer other than Yes and No, keeps the project open.
        default:
          return false;
      }
    }
    // Saved while the frame and its splitter still exist.
    RememberSplitter();
    TProjectViewFrame* frame = FWorkFrame;
    // FWorkFrame is cleared and the frame disconnected before it is deleted, so no OnProjectChange
    // reaches RefreshMenuStates with a dying frame. takeCentralWidget stops the window from also
    // owning it.
    FWorkFrame = nullptr;
    frame->disconnect(this);
    takeCentralWidget();
    delete frame;
  }
  RefreshMenuStates();
  return true;
}

void TDM_MainForm::ViewTypeClick(TProjectViewType viewType) {
  if (FWorkFrame != nullptr) FWorkFrame->SetViewType(viewType);
}

void TDM_MainForm::LanguageClick(const std::string& code) {
  // A non-empty result is an error text; the new language is applied either way.
  const std::optional<std::string> error = AppLanguage().ChangeLanguage(code);
  ApplyLanguage();
  // Hosted frames must be told too, as the window's ApplyLanguage does not reach them.
  if (FWorkFrame != nullptr) FWorkFrame->ApplyLanguage();
  // The switch stands even when the settings file could not be rewritten; the user learns why it will
  // not be remembered.
  if (error) ShowError(QString::fromStdString(*error));
}

void TDM_MainForm::EnableLogClick(bool checked) {
  // checked is the new state that triggered carries, not a toggle of the log's current state.
  if (checked)
    net::OpenLog(TransferLogPath());
  else
    net::CloseLog();
  // The item shows whether the log is really written, also when the file could not be created.
  Btn_EnableLog->setChecked(net::IsLogOpen());
}

void TDM_MainForm::AboutClick() {
  ShowInfo(Tx("App_MainCaption") + "\n" + Tx("DM_TIP_AboutVersion") + " " + KVZ_VERSION + "\n\n" +
           Tx("DM_TIP_AboutText"));
}

void TDM_MainForm::DeviceLibraryClick() {
  // Reachable only while no project is open, because RefreshMenuStates disables the item
  // otherwise.
  TDeviceLiberayForm form(this);
  form.Execute();
}

void TDM_MainForm::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // ActivationChange arrives on every focus change. The flag is set before FirstActivation, so a
  // message box shown there cannot make it run a second time.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !FActivated) {
    FActivated = true;
    FirstActivation();
  }
}

void TDM_MainForm::FirstActivation() {
  // The window stays usable without the search; the user is only told that its port could not be
  // bound.
  if (!discovery::StartNodeSearch(FSearchConfig)) ShowInfo(discovery::kBindSearchPortError);
}

void TDM_MainForm::closeEvent(QCloseEvent* event) {
  bool closed = false;
  // A failed save inside CloseProject ends the action; RunAction stops it here, closed stays
  // false, and the window stays open with the project.
  RunAction([&] { closed = CloseProject(); });
  if (!closed) {
    event->ignore();
    return;
  }
  // Also stopped in the destructor, so it is stopped on exits that skip this event.
  discovery::StopNodeSearch();
  RememberGeometry();
  WindowMemory().Save();  // a file that cannot be written costs only the remembered layout
  event->accept();
}

void TDM_MainForm::dragEnterEvent(QDragEnterEvent* event) {
  // Accepting only drags that carry a local file lets every other drag show as refused.
  if (!DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

// A dropped file opens as File, Open would open it, with the save question for the open project first.
void TDM_MainForm::dropEvent(QDropEvent* event) {
  const QString fileName = DroppedFile(event->mimeData());
  if (fileName.isEmpty()) return;
  event->acceptProposedAction();
  // The result is not needed: OpenProjectFile already reports a load that fails, and a cancelled
  // save question leaves the open project as it was.
  OpenProjectFile(fileName);
}

}  // namespace kvz::ui
