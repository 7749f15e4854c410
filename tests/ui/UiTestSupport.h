#pragma once

// What the GUI tests share: a main that runs a test object inside the program's own application class,
// and a scripted user who answers message boxes, file dialogs and modal windows.

#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AppMessageUnit.h"
#include "app/Application.h"
#include "app/BaseFormUnit.h"
#include "app/FileDialogUnit.h"
#include "project/ProjectData.h"

namespace kvz::ui::test {

// Answers every box, dialog and modal window from queues filled by the test, and records what was asked.
// An unexpected question fails the test instead of blocking it.
class TScriptedUser {
 public:
  TScriptedUser();
  ~TScriptedUser();

  std::deque<TMsgButton> Answers;                      // for AskYesNo / AskYesNoCancel
  std::deque<QString> FileNames;                       // for the file dialogs; empty text = Cancel
  std::deque<std::function<int(TBaseForm&)>> Windows;  // for modal windows

  std::vector<TMsgRequest> Messages;            // every box shown, in order
  std::vector<TFileDialogRequest> FileDialogs;  // every file dialog shown
  QStringList MessageTexts() const;
};

// A fresh installation in a temporary folder: bin/ with the executable's files (settings, language
// files, translog.txt), Project/ for projects. The program's folders and language point there.
class TTestInstallation {
 public:
  TTestInstallation();
  QString BinDir() const { return FDir.filePath("bin"); }
  QString ProjectDir() const { return FDir.filePath("Project"); }
  // Writes bin/kv-zerevur.<code> with the given lines.
  void WriteLangFile(const QString& code, const QStringList& lines) const;
  // Starts the language again, as the program does at start-up.
  void StartLanguage() const;

 private:
  QTemporaryDir FDir;
};

// An IP node with ID "N<nodeID>", name "Node<nodeID>" and serial number "SN<nodeID>", added to the project.
TIPNode& AddTestNode(TProject& project, int nodeID, TIPNodeType type, const std::string& IP);

// A device with ID "D<addr>" and name "Dev<addr>", added to the list.
template <typename T>
T& AddTestDevice(TDeviceNodes* list, const std::string& addr) {
  auto device = std::make_unique<T>();
  device->Addr = addr;
  device->ID = "D" + addr;
  device->Name = "Dev" + addr;
  return static_cast<T&>(list->SortAdd(std::move(device)));
}

// Makes the program's view library the one in `folder`/DevList.xml with one view of each station class:
// VCS (class CS), VDS (class DS) and VIM (class IM).
void LoadStationViews(const QString& folder);

}  // namespace kvz::ui::test

// Runs the test object inside TApplication, as the program runs its windows.
#define KVZ_UI_TEST_MAIN(TestObject)        \
  int main(int argc, char** argv) {         \
    kvz::ui::TApplication app(argc, argv);  \
    TestObject test;                        \
    return QTest::qExec(&test, argc, argv); \
  }
