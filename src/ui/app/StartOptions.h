#pragma once

// What the desktop program is told at start: its command line and the settings file beside it.
//
//   kv-zerevur [--bind ADDR] [PROJECT]
//   kv-zerevur --demo
//   kv-zerevur --version
//
// --bind runs the transfer engines and discovery on one local address (as kvz --bind does), so that the
// program can share the machine with simulated devices; BindAddress=ADDR in the settings file does the
// same, and the command line wins. --demo runs the demo site: simulated devices on the loopback network
// and a copy of the demo project (app/DemoSite.h). The hidden option --screenshot FILE saves a picture of the
// main window once it is shown and ends the program, --screenshot-tab NAME opens the shown page on that tab,
// --screenshot-node NODEID shows the page of that IP node instead of the project page, and
// --screenshot-press NAME,NAME,... presses those buttons one after another, each in the window in front,
// and pictures the window in front (all used for the documentation). TransferPause=MS in the settings file
// sets the pause of the transfer workers between two steps (5 ms unless set).

#include <QString>
#include <QStringList>

#include <string>

#include "discovery/IPNodeSearch.h"
#include "lang/AppSettings.h"

namespace kvz::ui {

struct TStartOptions {
  QString ProjectFile;          // opened at start; empty = none
  QString ScreenshotFile;       // empty = run normally
  QString ScreenshotTab;        // object name of the shown page's tab; empty = the default
  int ScreenshotNode = -1;      // node ID of the IP node whose page is shown; -1 = the project page
  QStringList ScreenshotPress;  // object names of the buttons to press before the picture
  std::string BindAddress;      // empty = every local address
  std::string TransferPause;
  bool Demo = false;  // run the demo site
};

// Reads the arguments (the program's name first) and the settings. --help and --version print the options
// or the version and end the program, and so does a wrong option, with its message.
TStartOptions ReadStartOptions(const QStringList& arguments, const TAppSettings& settings);

// Puts the bind address into force: transfer engines made from now on bind it and `search` carries it. An
// address that is not a local IPv4 address changes neither and ends the action with an error naming it.
void ApplyBindAddress(const std::string& address, discovery::TSearchConfig& search);

// Puts the transfer pause into force for the batches the windows start from now on. A text that is not a
// whole number of milliseconds in range ends the action with an error naming it; nothing changes then.
void ApplyTransferPause(const std::string& text);
// The pause the windows give their batches.
int TransferPauseMs();

}  // namespace kvz::ui
