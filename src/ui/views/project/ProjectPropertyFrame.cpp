/*
 * Shows the project's own values on the property tab and writes them back. SetProject loads the
 * controls without counting that as an edit. The first real edit marks the frame modified and
 * tells the project frame. QueryLeave copies the controls into the project, with control
 * characters removed, only when something has changed.
 */
#include "views/project/ProjectPropertyFrame.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "project/ProjectText.h"
#include "views/project/ProjectViewFrame.h"

namespace kvz::ui {

TProjectPropertyFrame::TProjectPropertyFrame(QWidget* parent) : TBaseContentFrame(parent) {
  setObjectName("ProjectPropertyFrame");
  auto* layout = new QFormLayout(this);
  FControls.AddTextRows(*layout);
  FControls.AddTickRows(*layout);

  // The first edit already marks the project modified, so Save is offered at once; the values go into
  // the project when the tab is left or the project saved.
  auto changed = [this] {
    // FLoading skips the signals raised by SetProject's setters; FModified makes only the first
    // edit report.
    if (FLoading || FModified) return;
    FModified = true;
    if (FProjectFrame != nullptr) FProjectFrame->ProjectChange();
  };
  connect(FControls.Edit_Name, &QLineEdit::textChanged, this, changed);
  connect(FControls.Memo_Description, &QPlainTextEdit::textChanged, this, changed);
  connect(FControls.Memo_Mark, &QPlainTextEdit::textChanged, this, changed);
  connect(FControls.CheckBox_UnicodeEnable, &QCheckBox::toggled, this, changed);
  connect(FControls.CheckBox_RightAlignCode, &QCheckBox::toggled, this, changed);
  ApplyLanguage();
}

void TProjectPropertyFrame::ApplyLanguage() {
  FControls.ApplyLanguage();
}

void TProjectPropertyFrame::SetProject(TProject* project) {
  TBaseContentFrame::SetProject(project);
  // Setting the controls fires their change signals; FLoading makes the lambda ignore them, and
  // FModified is cleared last so a freshly loaded project starts unmodified. The project must not
  // be null.
  FLoading = true;
  FControls.Edit_Name->setText(QString::fromStdString(project->Name));
  FControls.Memo_Description->setPlainText(QString::fromStdString(project->Description));
  FControls.Memo_Mark->setPlainText(QString::fromStdString(project->Brief));
  FControls.CheckBox_UnicodeEnable->setChecked(project->EnableUnicode);
  FControls.CheckBox_RightAlignCode->setChecked(project->RightAlignCode);
  FLoading = false;
  FModified = false;
}

void TProjectPropertyFrame::QueryLeave() {
  // With no change or no project, nothing is written and the tree is not told.
  if (!FModified || FProject == nullptr) return;
  FProject->Name = WithoutControlChars(FControls.Edit_Name->text().toStdString());
  FProject->Description = WithoutControlChars(FControls.Memo_Description->toPlainText().toStdString());
  FProject->Brief = WithoutControlChars(FControls.Memo_Mark->toPlainText().toStdString());
  FProject->EnableUnicode = FControls.CheckBox_UnicodeEnable->isChecked();
  FProject->RightAlignCode = FControls.CheckBox_RightAlignCode->isChecked();
  // Cleared before the report, so a second QueryLeave without new edits writes nothing.
  FModified = false;
  if (FProjectFrame != nullptr) FProjectFrame->OnUpdateProject();
}

}  // namespace kvz::ui
