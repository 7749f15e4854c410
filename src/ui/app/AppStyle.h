#pragma once

class QApplication;

namespace kvz::ui {

// One dark look for every window: the Fusion style with a dark palette.
void ApplyAppStyle(QApplication& app);

}  // namespace kvz::ui
