#pragma once

// What the desktop program is told at start: its command line and the settings file beside it.
//
//   kv-zerevur [--bind ADDR] [PROJECT]
//
// --bind runs the transfer engines and discovery on one local address (as kvz --bind does), so that the
// program can share the machine with simulated devices; BindAddress=ADDR in the settings file does the
// same, and the command line wins. The hidden option --screenshot FILE saves a picture of the main window
// once it is shown and ends the program, --screenshot-tab NAME opens the shown page on that tab, and
// --screenshot-node NODEID shows the page of that IP node instead of the project page (all used for the
// documentation).

#include <QString>
#include <QStringList>

#include <string>

#include "discovery/IPNodeSearch.h"
#include "lang/AppSettings.h"

namespace kvz::ui {

struct TStartOptions {
  QString ProjectFile;      // opened at start; empty = none
  QString ScreenshotFile;   // empty = run normally
  QString ScreenshotTab;    // object name of the shown page's tab; empty = the default
  int ScreenshotNode = -1;  // node ID of the IP node whose page is shown; -1 = the project page
  std::string BindAddress;  // empty = every local address
};

// Reads the arguments (the program's name first) and the settings. --help prints the options and ends the
// program, and so does a wrong option, with its message.
TStartOptions ReadStartOptions(const QStringList& arguments, const TAppSettings& settings);

// Puts the bind address into force: transfer engines made from now on bind it and `search` carries it. An
// address that is not a local IPv4 address changes neither and ends the action with an error naming it.
void ApplyBindAddress(const std::string& address, discovery::TSearchConfig& search);

}  // namespace kvz::ui
