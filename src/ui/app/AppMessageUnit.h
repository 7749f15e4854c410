#pragma once

// The four message boxes every window uses, and the guard that ends a user action. The boxes can be
// answered by a function instead of a person, so whole flows run in tests.

#include <QString>

#include <functional>

namespace kvz::ui {

enum class TMsgKind { Error, Info, YesNo, YesNoCancel };
enum class TMsgButton { Ok, Yes, No, Cancel };

struct TMsgRequest {
  TMsgKind Kind;
  QString Title;
  QString Text;
};

// Answers a box instead of showing it. An empty function brings the real boxes back.
using TMsgAnswerer = std::function<TMsgButton(const TMsgRequest&)>;
void SetMessageAnswerer(TMsgAnswerer answerer);

// Thrown by ShowError to leave the current user action silently; RunAction and the application's event
// dispatch swallow it. Deliberately not a std::exception, so that no handler reports it a second time.
struct EAbortAction {};

// Shows the error and then abandons the current user action.
[[noreturn]] void ShowError(const QString& text);
void ShowInfo(const QString& text);
bool AskYesNo(const QString& text);
TMsgButton AskYesNoCancel(const QString& text);

// Runs one user action: ShowError inside it ends it silently; any other error is shown with its text and
// ends it too. The program then waits for the next action. Returns false when the action was ended early.
bool RunAction(const std::function<void()>& action);

// A slot that runs `action` through RunAction, for connecting menu items, buttons and other signals.
template <typename F>
auto Guarded(F action) {
  return [action](auto&&... args) { RunAction([&] { action(args...); }); };
}

}  // namespace kvz::ui
