// kv-zerevur: the desktop program. Start-up order: folders, application object and look, language,
// main window (which starts the transfer log and loads the device library), then the event loop.
//
// A project file named on the command line is opened at start. The hidden option --screenshot FILE
// saves a picture of the main window once it is shown and ends the program (used for the documentation).

#include <QCommandLineParser>
#include <QTimer>

#include <filesystem>

#include "app/AppMessageUnit.h"
#include "app/AppPath.h"
#include "app/AppStyle.h"
#include "app/Application.h"
#include "app/DMMainFormUnit.h"
#include "app/DeviceLibrary.h"
#include "common/AppPath.h"
#include "lang/AppLanguageUnit.h"

namespace {

void TakeScreenshot(kvz::ui::TDM_MainForm& form, const QString& fileName) {
  // Give the window a moment to lay itself out and paint before the picture is taken.
  QTimer::singleShot(500, &form, [&form, fileName] {
    const bool saved = form.grab().save(fileName);
    QCoreApplication::exit(saved ? 0 : 1);
  });
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kvz::ui;
  InitAppPath(kvz::ExecutableFolder() / std::filesystem::path(argv[0]).filename());
  TApplication app(argc, argv);
  ApplyAppStyle(app);
  kvz::StartLanguage(AppPath().ExeDir, AppPath().ExeFile.stem().string());
  QApplication::setApplicationName(QString::fromStdString(kvz::AppLanguage().ApplicationTitle()));

  QCommandLineParser parser;
  parser.addPositionalArgument("project", "Project file to open");
  QCommandLineOption screenshot("screenshot", "Save a picture of the main window to FILE and end", "FILE");
  screenshot.setFlags(QCommandLineOption::HiddenFromHelp);
  parser.addOption(screenshot);
  parser.addHelpOption();
  parser.process(app);

  TDM_MainForm form;
  // Without its catalogues the program cannot describe any device: it says which file is wrong and ends.
  if (!RunAction([] { LoadDeviceLibrary(AppPath().LibDir); })) return 1;
  ShowLibraryWarnings();
  form.show();
  if (!parser.positionalArguments().isEmpty()) form.OpenProjectFile(parser.positionalArguments().first());
  if (parser.isSet(screenshot)) TakeScreenshot(form, parser.value(screenshot));
  return QApplication::exec();
}
