#pragma once

// Progress and state in the grids that follow many devices at once: a bar drawn per row from the cell's
// value, with no widget per row, so a list of hundreds of devices stays light; and the small round icon
// that stands for a state beside its text.

#include <QColor>
#include <QIcon>
#include <QStyledItemDelegate>

namespace kvz::ui {

// A round icon in `color`, for the choices of a state column (ceState) that show a state as icon and text.
QIcon StateIcon(const QColor& color);

// Draws the cell's display value (0 to 100) as a progress bar through the style. The bar is green unless the
// cell has a background colour (a column mark), which then fills the bar instead of the cell.
class TProgressDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  static QColor NormalColor() { return {46, 160, 67}; }
  // The colour the cell's bar is drawn in.
  static QColor BarColor(const QModelIndex& index);
  // The value the cell's bar shows, held to 0..100.
  static int BarValue(const QModelIndex& index);
};

}  // namespace kvz::ui
