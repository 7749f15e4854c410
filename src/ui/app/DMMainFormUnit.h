#pragma once

#include <QMainWindow>

#include <functional>
#include <string>
#include <vector>

#include "discovery/IPNodeSearch.h"
#include "views/project/ProjectViewFrame.h"

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QToolBar;

namespace kvz::ui {

// The one top-level window: holds at most one open project in its project view frame, and carries the
// menus and tool bar that create, open, save and close projects, choose the tree view, switch the
// language and switch the transfer log.
class TDM_MainForm : public QMainWindow {
  Q_OBJECT
 public:
  explicit TDM_MainForm(QWidget* parent = nullptr);
  ~TDM_MainForm() override;

  // Where the discovery listener binds when the window is first activated (tests use a free port).
  void SetSearchConfig(const discovery::TSearchConfig& config) { FSearchConfig = config; }

  void ApplyLanguage();
  void RefreshMenuStates();

  // Opens a project file as File, Open does after its dialog: closes the open project first (with the
  // save question). Returns false when the user kept the open project or the file could not be loaded.
  bool OpenProjectFile(const QString& fileName);
  // Closes the open project, asking to save unsaved changes. False when the user chose Cancel.
  bool CloseProject();

  TProjectViewFrame* WorkFrame() const { return FWorkFrame; }

  // Marks the run as one against simulated devices: the title and the status bar say so.
  void SetSimulated(bool simulated);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  struct TLanguageMenuItem {
    std::string Code;
    QAction* Action = nullptr;
  };

  void BuildActions();
  void BuildMenus();
  void BuildToolBar();
  void BuildLanguageMenu();
  void BuildRecentMenu();
  void RefreshTitle();
  void RememberFile(const QString& fileName);
  // The main window's geometry and the project splitter, as the last run left them.
  void RestoreGeometry();
  void RememberGeometry();
  void RestoreSplitter();
  void RememberSplitter();
  QAction* NewAction(const char* name, const std::function<void()>& onTrigger);

  void NewProjectClick();
  void OpenProjectClick();
  void SaveProjectClick();
  void SaveAsClick();
  void CloseProjectClick();
  void ViewTypeClick(TProjectViewType viewType);
  void LanguageClick(const std::string& code);
  void EnableLogClick(bool checked);
  void AboutClick();
  void DeviceLibraryClick();
  void FirstActivation();

  TProjectViewType CheckedViewType() const;
  TProjectViewFrame* CreateWorkFrame();
  void InstallWorkFrame(TProjectViewFrame* frame);
  void CheckCurrentLanguage();

  TProjectViewFrame* FWorkFrame = nullptr;
  discovery::TSearchConfig FSearchConfig;
  bool FActivated = false;
  bool FSimulated = false;

  QMenu* MM_File = nullptr;
  QMenu* MM_View = nullptr;
  QMenu* MM_Option = nullptr;
  QMenu* MM_Language = nullptr;
  QMenu* MM_Help = nullptr;
  QMenu* MM_File_Recent = nullptr;
  QLabel* StatusPath = nullptr;
  QLabel* StatusSimulated = nullptr;
  QToolBar* ToolBar = nullptr;
  QAction* MM_File_New = nullptr;
  QAction* MM_File_Open = nullptr;
  QAction* MM_File_Close = nullptr;
  QAction* MM_File_Save = nullptr;
  QAction* MM_File_SaveAs = nullptr;
  QAction* MM_File_Exit = nullptr;
  QAction* MM_View_ByIP = nullptr;
  QAction* MM_View_ByBuilding = nullptr;
  QAction* MM_Option_DevLib = nullptr;
  QAction* MM_Help_About = nullptr;
  QAction* Btn_EnableLog = nullptr;
  QActionGroup* FLanguageGroup = nullptr;
  std::vector<TLanguageMenuItem> FLanguageItems;
};

}  // namespace kvz::ui
