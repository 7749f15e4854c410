// kv-zerevur: the desktop program. Start-up order: folders, application object and look, language, the
// remembered window layout, the start options (app/StartOptions.h) with the bind address, main window (which
// starts the transfer log and loads the device library), the demo site or the project named at start, then
// the event loop.

#include <QPushButton>
#include <QTimer>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>

#include "app/AppMessageUnit.h"
#include "app/AppPath.h"
#include "app/AppStyle.h"
#include "app/Application.h"
#include "app/DMMainFormUnit.h"
#include "app/DemoSite.h"
#include "app/DeviceLibrary.h"
#include "app/StartOptions.h"
#include "app/WindowMemory.h"
#include "common/AppPath.h"
#include "lang/AppLanguageUnit.h"
#include "views/PagePos.h"

namespace {

constexpr int kPressIntervalMs = 300;
constexpr int kSettleMs = 500;
// After the last press the window in front is given this long to show its work under way.
constexpr int kWorkMs = 1500;

// Presses the buttons one after another, each found in the window in front at that moment. The next press
// is planned before this one, since a button that opens a modal window returns only when it closes.
void PressButtons(QWidget& mainWindow, QStringList names) {
  if (names.isEmpty()) return;
  QTimer::singleShot(kPressIntervalMs, &mainWindow, [&mainWindow, names] {
    QWidget* front = QApplication::activeModalWidget();
    QWidget& window = front != nullptr ? *front : mainWindow;
    auto* button = window.findChild<QPushButton*>(names.first());
    PressButtons(mainWindow, names.mid(1));
    if (button != nullptr) button->click();
  });
}

void TakeScreenshot(kvz::ui::TDM_MainForm& form, const QString& fileName, const QStringList& press) {
  // A size that shows a page's grid whole; then give the window a moment to lay itself out and paint
  // before the picture is taken.
  form.resize(1360, 860);
  PressButtons(form, press);
  const int delay = press.isEmpty() ? kSettleMs : kPressIntervalMs * (press.size() + 1) + kWorkMs;
  QTimer::singleShot(delay, &form, [&form, fileName] {
    QWidget* front = QApplication::activeModalWidget();
    const bool saved = (front != nullptr ? front : &form)->grab().save(fileName);
    QCoreApplication::exit(saved ? 0 : 1);
  });
}

// The version is answered before the application object exists, so that it needs no display.
bool AsksForVersion(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-v") == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kvz::ui;
  if (AsksForVersion(argc, argv)) {
    std::cout << "kv-zerevur " << KVZ_VERSION << '\n';
    return 0;
  }
  InitAppPath(kvz::ExecutableFolder() / std::filesystem::path(argv[0]).filename());
  TApplication app(argc, argv);
  ApplyAppStyle(app);
  const std::string baseName = AppPath().ExeFile.stem().string();
  kvz::StartLanguage(AppPath().SettingsDir, baseName, AppPath().LangDir);
  QApplication::setApplicationName(QString::fromStdString(kvz::AppLanguage().ApplicationTitle()));
  QApplication::setApplicationVersion(KVZ_VERSION);

  const std::filesystem::path settingsFile = kvz::SettingsFilePath(AppPath().SettingsDir, baseName);
  WindowMemory().Load(settingsFile);
  TStartOptions options = ReadStartOptions(QApplication::arguments(), kvz::TAppSettings::Load(settingsFile));
  // The demo site's devices answer on the loopback network, where the engines must be too.
  if (options.Demo) options.BindAddress = kDemoBindAddress;
  // A program that cannot run where it was told to does not start on some other address.
  kvz::discovery::TSearchConfig search;
  if (!RunAction([&] { ApplyBindAddress(options.BindAddress, search); })) return 1;
  // A pause the program cannot honour is refused, not quietly replaced.
  if (!RunAction([&] { ApplyTransferPause(options.TransferPause); })) return 1;

  TDM_MainForm form;
  form.SetSearchConfig(search);
  // Without its catalogues the program cannot describe any device: it says which file is wrong and ends.
  if (!RunAction([] { LoadDeviceLibrary(AppPath().LibDir); })) return 1;
  ShowLibraryWarnings();
  form.show();
  // The project page and the device pages open on the tab they remember, so the picture can show any.
  for (const char* page : {"TProjectContentFrame", "TBaseDeviceContentFrame"})
    if (!options.ScreenshotTab.isEmpty())
      PagePosManager().SaveLastPos(page, options.ScreenshotTab.toStdString());
  // The simulator lives as long as the event loop runs and ends before the window goes.
  std::unique_ptr<TDemoSite> demoSite;
  bool opened = false;
  if (options.Demo) {
    demoSite = std::make_unique<TDemoSite>(InstalledDemoSetup());
    opened = OpenDemoSite(form, *demoSite);
  } else if (!options.ProjectFile.isEmpty()) {
    opened = form.OpenProjectFile(options.ProjectFile);
  }
  if (opened && options.ScreenshotNode >= 0) form.WorkFrame()->ShowIPNode(options.ScreenshotNode);
  if (!options.ScreenshotFile.isEmpty())
    TakeScreenshot(form, options.ScreenshotFile, options.ScreenshotPress);
  return QApplication::exec();
}
