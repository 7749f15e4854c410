#include "app/AppStyle.h"

#include <QApplication>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>

namespace kvz::ui {

namespace {

QPalette DarkPalette() {
  const QColor window(45, 45, 48);
  const QColor base(30, 30, 32);
  const QColor text(225, 225, 225);
  const QColor disabledText(120, 120, 120);
  const QColor highlight(42, 130, 218);

  QPalette palette;
  palette.setColor(QPalette::Window, window);
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::Base, base);
  palette.setColor(QPalette::AlternateBase, window);
  palette.setColor(QPalette::ToolTipBase, base);
  palette.setColor(QPalette::ToolTipText, text);
  palette.setColor(QPalette::PlaceholderText, disabledText);
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::Button, window);
  palette.setColor(QPalette::ButtonText, text);
  palette.setColor(QPalette::BrightText, Qt::red);
  palette.setColor(QPalette::Link, highlight);
  palette.setColor(QPalette::Highlight, highlight);
  palette.setColor(QPalette::HighlightedText, Qt::white);
  palette.setColor(QPalette::Light, window.lighter(150));
  palette.setColor(QPalette::Mid, window.lighter(120));
  palette.setColor(QPalette::Dark, window.darker(150));
  palette.setColor(QPalette::Shadow, Qt::black);
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(QPalette::Disabled, role, disabledText);
  palette.setColor(QPalette::Disabled, QPalette::Highlight, window.lighter(130));
  return palette;
}

// Fusion outlines a check box in a shade of the window colour, which on the dark base of the grids is all
// but invisible: the unticked boxes of a grid's tick column could not be seen. Check boxes are drawn with a
// lighter window colour, so their outline stands out.
class TAppStyle : public QProxyStyle {
 public:
  TAppStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    const auto* box = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (element != PE_IndicatorCheckBox || box == nullptr)
      return QProxyStyle::drawPrimitive(element, option, painter, widget);
    QStyleOptionButton lighter(*box);
    lighter.palette.setColor(QPalette::Window, lighter.palette.color(QPalette::Window).lighter(250));
    QProxyStyle::drawPrimitive(element, &lighter, painter, widget);
  }
};

}  // namespace

void ApplyAppStyle(QApplication& app) {
  app.setStyle(new TAppStyle);
  app.setPalette(DarkPalette());
}

}  // namespace kvz::ui
