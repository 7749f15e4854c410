/*
 * Paints a cell's integer value as a horizontal progress bar through the widget's style, and makes
 * the small round state icons. paint first has the style draw the bare cell panel for selection
 * and focus, then draws the bar inside it. The bar's fill comes from the static helper BarValue
 * and its colour from BarColor; both read only the index.
 */
#include "grid/ProgressDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionProgressBar>

#include <algorithm>

namespace kvz::ui {

QIcon StateIcon(const QColor& color) {
  // A 10-pixel circle inside a 12-pixel transparent pixmap leaves a 1-pixel margin, so the
  // antialiased edge is not clipped. The outline is a darker shade of the fill.
  QPixmap pixmap(12, 12);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(color);
  painter.setPen(color.darker());
  painter.drawEllipse(1, 1, 10, 10);
  return QIcon(pixmap);
}

QColor TProgressDelegate::BarColor(const QModelIndex& index) {
  const QVariant background = index.data(Qt::BackgroundRole);
  if (background.canConvert<QColor>()) {
    const QColor color = background.value<QColor>();
    if (color.isValid()) return color;
  }
  return NormalColor();
}

int TProgressDelegate::BarValue(const QModelIndex& index) {
  // A value that does not convert reads as 0. For example, 130 shows a full bar at 100, and -5
  // shows an empty bar at 0.
  return std::clamp(index.data(Qt::DisplayRole).toInt(), 0, 100);
}

void TProgressDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  QStyleOptionViewItem cell = option;
  initStyleOption(&cell, index);
  // The mark's colour belongs to the bar; the cell keeps the grid's own background and selection.
  cell.backgroundBrush = QBrush();
  // Clearing the text keeps the panel from drawing the raw number under the bar's own percentage
  // label.
  cell.text.clear();
  const QWidget* widget = option.widget;
  QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
  style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, widget);

  QStyleOptionProgressBar bar;
  bar.initFrom(widget);
  bar.rect = option.rect.adjusted(2, 2, -2, -2);
  bar.minimum = 0;
  bar.maximum = 100;
  bar.progress = BarValue(index);
  bar.text = QString::number(bar.progress) + '%';
  bar.textVisible = true;
  bar.textAlignment = Qt::AlignCenter;
  bar.state = option.state | QStyle::State_Horizontal;
  bar.palette = option.palette;
  bar.palette.setColor(QPalette::Highlight, BarColor(index));
  style->drawControl(QStyle::CE_ProgressBar, &bar, painter, widget);
}

}  // namespace kvz::ui
