/*
 * Paints one named symbol in one colour over its whole square; setSymbol replaces both and
 * schedules a repaint, while the size stays as constructed.
 */
#include "App/Pages/Qt/SymbolView.h"

#include <QPainter>

#include <cmath>

#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Qt/SymbolImages.h"

namespace quillmere {

SymbolView::SymbolView(std::string name, DynamicColor color, double side, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), color_(color) {
    // Rounded up so a fractional side is not cut: 10.5 gives 11 pixels, all of which the symbol
    // fills.
    const int pixels = static_cast<int>(std::ceil(side));
    setFixedSize(pixels, pixels);
    setAccessibleName(QString());
}

void SymbolView::setSymbol(std::string name, DynamicColor color) {
    name_ = std::move(name);
    color_ = color;
    update();
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    SymbolImages::paint(p, name_, QRectF(rect()), toQColor(color_));
}

}  // namespace quillmere
