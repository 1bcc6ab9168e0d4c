/*
 * Shows a value as a number and a unit, each in its own font. The accessible name follows the
 * value from construction on. Measuring and painting split the value the same way and use the same
 * fonts and gap, so a change to one needs the same change in the other, or the unit no longer fits
 * the width asked for.
 */
#include "App/SharedViews/Qt/HeroValue.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "App/SharedViews/Qt/AccessibleElement.h"
#include "App/SharedViews/Qt/PopoverText.h"
#include "DesignSystem/Qt/Typography.h"

namespace quillmere {

using PopoverText::Tone;

namespace {

double unitGap(const DisplayValue::Parts& parts) {
    return parts.attached ? 0 : 2;
}

}  // namespace

HeroValue::HeroValue(DisplayValue value, Size size, QWidget* parent)
    : QWidget(parent),
      value_(value),
      numberFont_(size == Size::display ? Theme::Typography::display() : Theme::Typography::hero()),
      unitFont_(PopoverText::monospacedDigits(size == Size::display
                                                  ? Theme::Typography::displayUnit()
                                                  : Theme::Typography::heroUnit())) {
    AccessibleElement::setLiveName(*this, PopoverText::text(value_.text()));
}

void HeroValue::setValue(DisplayValue value) {
    if (value == value_) {
        return;
    }
    // Taken while the old value still stands, since sizeHint measures `value_`. The layout is
    // asked to run again only when the size differs; otherwise a repaint is enough.
    const QSize before = sizeHint();
    value_ = value;
    AccessibleElement::setLiveName(*this, PopoverText::text(value_.text()));
    if (sizeHint() != before) {
        updateGeometry();
    }
    update();
}

QSize HeroValue::sizeHint() const {
    const DisplayValue::Parts parts = value_.parts();
    const QFontMetricsF number(numberFont_);
    const QFontMetricsF unit(unitFont_);
    double width = number.horizontalAdvance(PopoverText::text(parts.number));
    if (!parts.unit.empty()) {
        width +=
            unitGap(parts) + unit.horizontalAdvance(PopoverText::text(std::string(parts.unit)));
    }
    // Rounded up, as a width of 61.2 cut to 61 could clip the last glyph. The height comes from
    // the number's font alone.
    return {static_cast<int>(std::ceil(width)), PopoverText::lineHeight(numberFont_)};
}

void HeroValue::paintEvent(QPaintEvent*) {
    const DisplayValue::Parts parts = value_.parts();
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFontMetricsF number(numberFont_);
    // drawText takes the baseline, not the top: the ascent places the number's top at 0, and the
    // smaller unit is drawn at the same height.
    const double baseline = number.ascent();
    const QString numberText = PopoverText::text(parts.number);
    p.setFont(numberFont_);
    p.setPen(PopoverText::color(Tone::primary));
    p.drawText(QPointF(0, baseline), numberText);
    if (!parts.unit.empty()) {
        p.setFont(unitFont_);
        p.setPen(PopoverText::color(Tone::secondary));
        // After a number 40 wide, an attached unit starts at 40 and any other at 42.
        p.drawText(QPointF(number.horizontalAdvance(numberText) + unitGap(parts), baseline),
                   PopoverText::text(std::string(parts.unit)));
    }
}

}  // namespace quillmere
