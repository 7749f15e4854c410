/*
 * Picks file names either through a function that tests install or through a Qt file dialog built
 * from the request, and turns caption-and-pattern pairs into Qt's filter syntax.
 */
#include "app/FileDialogUnit.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QStringList>

namespace kvz::ui {

namespace {

// Empty until SetFileDialogAnswerer installs one; an empty function tests false, so AskFileName
// then shows the real dialog.
TFileDialogAnswerer gAnswerer;

QString ShowDialog(const TFileDialogRequest& request) {
  const bool save = request.Kind == TFileDialogKind::Save;
  QDir().mkpath(request.Folder);  // the project folder does not exist yet on a fresh installation
  QFileDialog dialog(QApplication::activeWindow(), QString(), request.Folder, ToQtFilter(request.Filter));
  dialog.setObjectName(save ? "SaveDialog" : "OpenDialog");
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Save accepts a name that does not exist yet, while Open accepts only an existing file.
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(request.DefaultSuffix);
  if (!request.FileName.isEmpty()) dialog.selectFile(request.FileName);
  // Cancel, or an accepted dialog without a chosen file, gives empty text.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().first();
}

}  // namespace

void SetFileDialogAnswerer(TFileDialogAnswerer answerer) {
  gAnswerer = std::move(answerer);
}

QString AskFileName(const TFileDialogRequest& request) {
  return gAnswerer ? gAnswerer(request) : ShowDialog(request);
}

QString ToQtFilter(const QString& pairs) {
  const QStringList parts = pairs.split('|');
  QStringList filters;
  // Pairs are read two at a time: a trailing caption without patterns is dropped, and empty input
  // gives an empty filter.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    // Semicolons between patterns become spaces, so "Images|*.png;*.jpg" gives "Images (*.png
    // *.jpg)".
    filters << parts[i] + " (" + patterns.replace(';', ' ') + ")";
  }
  return filters.join(";;");
}

}  // namespace kvz::ui
