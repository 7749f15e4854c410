/*
 * Provides the message boxes and the action guard. Every box goes through Ask, which hands the
 * request to the installed answerer if there is one and otherwise shows a modal QMessageBox.
 * ShowError shows its box and then throws EAbortAction. RunAction catches that silently and shows
 * any std::exception's text instead.
 */
#include "app/AppMessageUnit.h"

#include <QApplication>
#include <QMessageBox>

#include <exception>

#include "app/UiText.h"

namespace kvz::ui {

namespace {

// Empty until SetMessageAnswerer installs one; while it is empty the real boxes are shown.
TMsgAnswerer gAnswerer;

QMessageBox::StandardButtons ButtonsOf(TMsgKind kind) {
  switch (kind) {
    case TMsgKind::YesNo:
      return QMessageBox::Yes | QMessageBox::No;
    case TMsgKind::YesNoCancel:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    default:
      return QMessageBox::Ok;
  }
}

QMessageBox::Icon IconOf(TMsgKind kind) {
  switch (kind) {
    case TMsgKind::Error:
      return QMessageBox::Critical;
    case TMsgKind::Info:
      return QMessageBox::NoIcon;
    default:
      return QMessageBox::Question;
  }
}

TMsgButton ShowBox(const TMsgRequest& request) {
  // Modal over the active window, or without a parent when there is none.
  QMessageBox box(IconOf(request.Kind), request.Title, request.Text, ButtonsOf(request.Kind),
                  QApplication::activeWindow());
  box.setObjectName("MessageBox");
  switch (box.exec()) {
    case QMessageBox::Yes:
      return TMsgButton::Yes;
    case QMessageBox::No:
      return TMsgButton::No;
    case QMessageBox::Cancel:
      return TMsgButton::Cancel;
    default:
      // Closing a question box with Escape or the title bar means the most careful answer.
      return request.Kind == TMsgKind::YesNoCancel ? TMsgButton::Cancel
             : request.Kind == TMsgKind::YesNo     ? TMsgButton::No
                                                   : TMsgButton::Ok;
  }
}

TMsgButton Ask(TMsgKind kind, const QString& title, const QString& text) {
  const TMsgRequest request{kind, title, text};
  // The answerer gets the request exactly as the box would show it, title and kind included.
  return gAnswerer ? gAnswerer(request) : ShowBox(request);
}

// Shows the error without throwing, so RunAction can report a caught exception and still return
// normally.
void ShowErrorBox(const QString& text) {
  Ask(TMsgKind::Error, Tx("APP_ErrorTitle"), text);
}

}  // namespace

void SetMessageAnswerer(TMsgAnswerer answerer) {
  gAnswerer = std::move(answerer);
}

void ShowError(const QString& text) {
  ShowErrorBox(text);
  // Reached only after the box has been answered.
  throw EAbortAction{};
}

void ShowInfo(const QString& text) {
  Ask(TMsgKind::Info, QString(), text);
}

bool AskYesNo(const QString& text) {
  return Ask(TMsgKind::YesNo, Tx("APP_ConfirmTitle"), text) == TMsgButton::Yes;
}

TMsgButton AskYesNoCancel(const QString& text) {
  return Ask(TMsgKind::YesNoCancel, Tx("APP_ConfirmTitle"), text);
}

// Exceptions that are neither EAbortAction nor std::exception are not caught here and leave
// RunAction.
bool RunAction(const std::function<void()>& action) {
  try {
    action();
    return true;
  } catch (const EAbortAction&) {
  } catch (const std::exception& error) {
    // Shown under the same error title as ShowError, with the exception's text.
    ShowErrorBox(QString::fromStdString(error.what()));
  }
  return false;
}

}  // namespace kvz::ui
