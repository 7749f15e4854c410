#pragma once

// The open and save dialogs. Filters are written as pairs "Caption|patterns|Caption|patterns", the form
// the windows use for their file kinds. Like the message boxes, the dialogs can be answered by a
// function, so tests choose files without a person.

#include <QString>

#include <functional>

namespace kvz::ui {

enum class TFileDialogKind { Open, Save };

struct TFileDialogRequest {
  TFileDialogKind Kind;
  QString Folder;         // where the dialog starts
  QString FileName;       // preset file name, may be empty
  QString Filter;         // "Project File|*.pf|All File|*.*"
  QString DefaultSuffix;  // "pf": added to a typed name without extension (Save only)
};

// Returns the chosen path, or an empty text for Cancel. An empty function brings the real dialogs back.
using TFileDialogAnswerer = std::function<QString(const TFileDialogRequest&)>;
void SetFileDialogAnswerer(TFileDialogAnswerer answerer);

// The chosen path, or empty when the user cancelled. Open accepts only an existing file.
QString AskFileName(const TFileDialogRequest& request);

// "Project File|*.pf|All File|*.*" -> "Project File (*.pf);;All File (*.*)"
QString ToQtFilter(const QString& pairs);

}  // namespace kvz::ui
