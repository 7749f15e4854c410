#pragma once

// What the program remembers of its windows from one run to the next, in the settings file: the recent
// projects, the main window's size and position, the project splitter and the grids' column widths. Read
// once at start; the recent projects are written as they change, the rest when the main window closes.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "lang/AppSettings.h"

namespace kvz::ui {

inline constexpr int kMaxRecentFiles = 8;

class TWindowMemory {
 public:
  // Reads the remembered values of the settings file; a missing file remembers nothing.
  void Load(const std::filesystem::path& settingsFile);
  // Writes every remembered value into the settings file, keeping its other lines. An error text, or
  // nothing on success.
  std::optional<std::string> Save() const;

  // The recent projects, the last opened first.
  QStringList RecentFiles() const;
  // Puts the file first (once), keeping at most kMaxRecentFiles, and saves at once.
  void AddRecentFile(const QString& fileName);

  // Window and splitter states, as Qt saves them.
  QByteArray State(const std::string& key) const;
  void SetState(const std::string& key, const QByteArray& state);
  // Column widths of a grid; empty when none are remembered.
  QList<int> Widths(const std::string& key) const;
  void SetWidths(const std::string& key, const QList<int>& widths);

 private:
  std::string Value(const std::string& name) const;
  void SetValue(const std::string& name, const std::string& value);

  std::filesystem::path FFile;
  TAppSettings FRead;                          // the file as it was at start
  std::map<std::string, std::string> FValues;  // values set since, as the file holds them
};

// The program's one memory.
TWindowMemory& WindowMemory();

}  // namespace kvz::ui
