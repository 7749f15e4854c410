/*
 * Reads the command line and the settings into TStartOptions, then puts the bind address and the
 * transfer pause into force. The pause is kept in a file-level value that TransferPauseMs hands to
 * the windows.
 */
#include "app/StartOptions.h"

#include <QCommandLineParser>

#include <optional>

#include "app/AppMessageUnit.h"
#include "app/UiText.h"
#include "common/MyUtilityUnit.h"
#include "net/UDPCmdTransfer.h"
#include "transfer/WorkerThread.h"

namespace kvz::ui {

namespace {
// Holds the default step pause until ApplyTransferPause replaces it.
int gTransferPauseMs = transfer::kStepPauseMs;
}  // namespace

TStartOptions ReadStartOptions(const QStringList& arguments, const TAppSettings& settings) {
  QCommandLineParser parser;
  parser.addPositionalArgument("project", "Project file to open");
  const QCommandLineOption bind("bind", "Run the UDP engines and discovery on this one local IPv4 address",
                                "ADDR");
  QCommandLineOption screenshot("screenshot", "Save a picture of the main window to FILE and end", "FILE");
  // The screenshot options work but are left out of the --help text.
  screenshot.setFlags(QCommandLineOption::HiddenFromHelp);
  QCommandLineOption screenshotTab("screenshot-tab", "Open the project page on this tab", "NAME");
  screenshotTab.setFlags(QCommandLineOption::HiddenFromHelp);
  QCommandLineOption screenshotPress("screenshot-press", "Press these buttons, each in the window in front",
                                     "NAME,...");
  screenshotPress.setFlags(QCommandLineOption::HiddenFromHelp);
  QCommandLineOption screenshotNode("screenshot-node", "Show the page of the IP node with this node ID",
                                    "NODEID");
  screenshotNode.setFlags(QCommandLineOption::HiddenFromHelp);
  const QCommandLineOption demo("demo", "Run the demo site: simulated devices and the demo project");
  parser.addOptions({bind, demo, screenshot, screenshotTab, screenshotPress, screenshotNode});
  parser.addHelpOption();
  parser.addVersionOption();
  // QCommandLineParser::process prints and exits on --help, --version or an unknown option, so the
  // lines below only see valid options.
  parser.process(arguments);

  TStartOptions options;
  if (!parser.positionalArguments().isEmpty()) options.ProjectFile = parser.positionalArguments().first();
  options.ScreenshotFile = parser.value(screenshot);
  options.ScreenshotTab = parser.value(screenshotTab);
  // Empty parts are skipped: "A,,B" gives two names, and an option that is not given gives an
  // empty list.
  options.ScreenshotPress = parser.value(screenshotPress).split(',', Qt::SkipEmptyParts);
  // Set only when the option is given, so -1 keeps meaning the project page; a value that is not a
  // number converts to 0.
  if (parser.isSet(screenshotNode)) options.ScreenshotNode = parser.value(screenshotNode).toInt();
  options.Demo = parser.isSet(demo);
  // The command line wins over the settings file; the text is checked only later, in
  // ApplyBindAddress.
  options.BindAddress =
      parser.isSet(bind) ? parser.value(bind).toStdString() : settings.Get(kBindAddressSetting);
  options.TransferPause = settings.Get(kTransferPauseSetting);
  return options;
}

void ApplyBindAddress(const std::string& address, discovery::TSearchConfig& search) {
  // An empty address leaves the engines and the search on every local address.
  if (address.empty()) return;
  // Only text of IPv4 form is parsed; binding port 0 on it then tests that the address belongs to
  // this machine.
  const std::optional<uint32_t> parsed = IsIPv4Text(address) ? ParseIPv4(address) : std::nullopt;
  // Checked before anything is set, so a refused address leaves no engine or search half bound.
  if (!parsed || !net::CanBindPort(*parsed, 0))
    ShowError(Tx("DM_ERR_BindAddress") + " " + QString::fromStdString(address));
  net::TransferManager().SetBindAddress(*parsed);
  search.BindAddress = *parsed;
}

void ApplyTransferPause(const std::string& text) {
  const std::optional<int> pause = transfer::ParseStepPause(text);
  if (!pause) ShowError(Tx("DM_ERR_TransferPause") + " " + QString::fromStdString(text));
  gTransferPauseMs = *pause;
}

int TransferPauseMs() {
  return gTransferPauseMs;
}

}  // namespace kvz::ui
