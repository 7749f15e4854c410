#include "app/WindowMemory.h"

#include <QUrl>

namespace kvz::ui {

namespace {

// Values carry only ASCII, so that the settings file's code page loses nothing: paths are kept as file
// URLs, states in base 64, widths as numbers.
std::string RecentName(int index) {
  return "RecentFile" + std::to_string(index + 1);
}

TSettingKey SettingKey(const std::string& name) {
  return {name, ""};
}

}  // namespace

void TWindowMemory::Load(const std::filesystem::path& settingsFile) {
  FFile = settingsFile;
  FRead = TAppSettings::Load(settingsFile);
  FValues.clear();
}

std::optional<std::string> TWindowMemory::Save() const {
  if (FFile.empty()) return std::nullopt;  // nothing was loaded: a run that keeps no settings
  // Read again, so that what others wrote meanwhile (the language) stays.
  TAppSettings settings = TAppSettings::Load(FFile);
  for (const auto& [name, value] : FValues) settings.Set(SettingKey(name), value);
  return settings.Save();
}

std::string TWindowMemory::Value(const std::string& name) const {
  const auto changed = FValues.find(name);
  return changed != FValues.end() ? changed->second : FRead.Get(SettingKey(name));
}

void TWindowMemory::SetValue(const std::string& name, const std::string& value) {
  FValues[name] = value;
}

QStringList TWindowMemory::RecentFiles() const {
  QStringList files;
  for (int i = 0; i < kMaxRecentFiles; ++i) {
    const QUrl url(QString::fromStdString(Value(RecentName(i))), QUrl::StrictMode);
    if (url.isLocalFile() && !files.contains(url.toLocalFile())) files << url.toLocalFile();
  }
  return files;
}

void TWindowMemory::AddRecentFile(const QString& fileName) {
  // Another running copy of the program may have opened projects since: the list goes on from the file.
  if (!FFile.empty()) {
    FRead = TAppSettings::Load(FFile);
    for (int i = 0; i < kMaxRecentFiles; ++i) FValues.erase(RecentName(i));
  }
  QStringList files = RecentFiles();
  files.removeAll(fileName);
  files.prepend(fileName);
  for (int i = 0; i < kMaxRecentFiles; ++i)
    SetValue(RecentName(i), i < files.size()
                                ? QUrl::fromLocalFile(files[i]).toString(QUrl::FullyEncoded).toStdString()
                                : "");
  // A list that cannot be written is only a convenience lost; the action that opened the file goes on.
  Save();
}

QByteArray TWindowMemory::State(const std::string& key) const {
  return QByteArray::fromBase64(QByteArray::fromStdString(Value("State." + key)));
}

void TWindowMemory::SetState(const std::string& key, const QByteArray& state) {
  SetValue("State." + key, state.toBase64().toStdString());
}

QList<int> TWindowMemory::Widths(const std::string& key) const {
  QList<int> widths;
  for (const QString& text : QString::fromStdString(Value("Columns." + key)).split(',', Qt::SkipEmptyParts)) {
    bool ok = false;
    const int width = text.toInt(&ok);
    if (!ok || width < 0) return {};
    widths << width;
  }
  return widths;
}

void TWindowMemory::SetWidths(const std::string& key, const QList<int>& widths) {
  QStringList texts;
  for (int width : widths) texts << QString::number(width);
  SetValue("Columns." + key, texts.join(',').toStdString());
}

TWindowMemory& WindowMemory() {
  static TWindowMemory memory;
  return memory;
}

}  // namespace kvz::ui
