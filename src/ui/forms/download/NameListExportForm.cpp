/*
 * Writes one name-list CSV per timer tick into the chosen folder: index 0 for the whole project,
 * then one per building. showEvent restarts the count and the timer, TimerTick writes the next
 * file and moves the bar, and Finish reports all failures together and accepts. Stop rejects the
 * window, and finished stops the timer, so no file is written after that.
 */
#include "forms/download/NameListExportForm.h"

#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

#include "app/AppMessageUnit.h"
#include "common/FileUtil.h"
#include "project/ProjectData.h"

namespace kvz::ui {

namespace {
constexpr int kTickMs = 100;
}

TNameListExportForm::TNameListExportForm(TTableKind kind, const QString& prefix, const QString& caption,
                                         QWidget* parent)
    : TBaseForm(parent), FKind(kind), FPrefix(prefix) {
  setObjectName("NameListExportForm");
  setWindowTitle(caption);
  FProgress = new QProgressBar;
  FProgress->setObjectName("ProgressBar");
  FProgress->setAccessibleName(caption);
  FProgress->setMinimumWidth(360);
  Btn_Stop = new QPushButton("Stop");
  Btn_Stop->setObjectName("Btn_Stop");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FProgress);
  layout->addWidget(Btn_Stop, 0, Qt::AlignRight);
  connect(Btn_Stop, &QPushButton::clicked, this, &QDialog::reject);
  connect(this, &QDialog::finished, &FTimer, &QTimer::stop);
  FTimer.setInterval(kTickMs);
  connect(&FTimer, &QTimer::timeout, this, [this] { RunAction([this] { TimerTick(); }); });
}

int TNameListExportForm::FileCount() const {
  // Three buildings give four files, indexes 0 to 3.
  return FProject->Buildings.Count() + 1;
}

QString TNameListExportForm::FileName(int index) const {
  // A building's name is the user's text: it must not lead the file out of the folder.
  const std::string part = index == 0 ? "All" : SafeFileNamePart(FProject->Buildings[index - 1].Name);
  return FPrefix + QString::fromStdString(part) + ".csv";
}

void TNameListExportForm::showEvent(QShowEvent* event) {
  TBaseForm::showEvent(event);
  FNext = 0;
  FFailures.clear();
  FProgress->setRange(0, FileCount());
  FProgress->setValue(0);
  FTimer.start();
}

void TNameListExportForm::WriteFile(int index) {
  const std::filesystem::path path =
      std::filesystem::path(FFolder.toStdString()) / FileName(index).toStdString();
  std::optional<std::string> error;
  try {
    // Index 0 passes no building ID; index i takes building i − 1.
    const std::string building = index == 0 ? std::string() : FProject->Buildings[index - 1].ID;
    error = WriteFileAtomic(path, TableBytes(FKind, GenTable(*FProject, FKind, building, {})));
  } catch (const std::exception& failure) {
    // A table that cannot be built is recorded with its path, like a failed write.
    error = path.string() + ": " + failure.what();
  }
  // Reported once at the end; the export goes on with the next file.
  if (error) FFailures << QString::fromStdString(*error);
}

void TNameListExportForm::TimerTick() {
  if (FNext < FileCount()) {
    WriteFile(FNext);
    FProgress->setValue(++FNext);
  }
  // Checked after the write, so the tick that writes the last file also finishes, rather than one
  // tick later.
  if (FNext >= FileCount()) Finish();
}

void TNameListExportForm::Finish() {
  FTimer.stop();
  // The timer stops before the message, so no tick runs while the message is open.
  if (!FFailures.isEmpty()) RunAction([this] { ShowError(FFailures.join('\n')); });
  accept();
}

}  // namespace kvz::ui
