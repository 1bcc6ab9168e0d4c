/*
 * Paints one value under its label from texts, fonts and an optional swatch held as members, and
 * works out its size from the same members. New content or a compact switch changes them, tells
 * the layout when the size may differ and asks for a repaint. sizeHint and paintEvent must count
 * the same swatch, gaps and line heights, or a block given its full size would still cut its text.
 */
#include "App/SharedViews/Qt/StatBlock.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "App/Models/SpokenText.h"
#include "App/SharedViews/Qt/AccessibleElement.h"
#include "App/SharedViews/Qt/LegendSwatch.h"
#include "App/SharedViews/Qt/PopoverText.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

using PopoverText::Tone;

namespace {
constexpr double lineSpacing = 2;

// Only the pixel size differs when compact; the digits are monospaced at both sizes, so a changing
// number keeps its place.
QFont valueFont(bool compact) {
    QFont font = PopoverText::monospacedDigits(Theme::Typography::headline());
    if (compact) {
        font.setPixelSize(Theme::Typography::Size::small);
    }
    return font;
}

double textWidth(const QFont& font, const std::string& text) {
    return QFontMetricsF(font).horizontalAdvance(PopoverText::text(text));
}
}  // namespace

StatBlock::StatBlock(std::string label, std::string value, std::optional<DynamicColor> swatch,
                     QWidget* parent)
    : QWidget(parent),
      label_(std::move(label)),
      value_(std::move(value)),
      swatch_(std::move(swatch)),
      labelFont_(Theme::Typography::caption()),
      valueFont_(valueFont(false)) {
    // Reads the members, since the parameters have been moved from by now.
    AccessibleElement::setLiveName(*this, PopoverText::text(joinSpoken({label_, value_})));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void StatBlock::setContent(std::string label, std::string value,
                           std::optional<DynamicColor> swatch) {
    // Colours resolve only when painted and cannot be compared: a swatch of
    // another colour for the same label comes with a new palette, which
    // rebuilds the view.
    if (label == label_ && value == value_ && swatch.has_value() == swatch_.has_value()) {
        return;
    }
    // Measured while the old content is still in place: "41%" turned "42%" has the same width in
    // monospaced digits, so it is repainted without a new layout.
    const QSize before = sizeHint();
    label_ = std::move(label);
    value_ = std::move(value);
    swatch_ = std::move(swatch);
    AccessibleElement::setLiveName(*this, PopoverText::text(joinSpoken({label_, value_})));
    if (sizeHint() != before) {
        updateGeometry();
    }
    update();
}

void StatBlock::setCompact(bool compact) {
    if (compact == compact_) {
        return;
    }
    compact_ = compact;
    valueFont_ = valueFont(compact);
    updateGeometry();
    update();
}

// Measures the value in a fresh regular font, not in valueFont_, so the answer is the same while
// the block is compact.
int StatBlock::regularWidth() const {
    double labelWidth = textWidth(labelFont_, label_);
    if (swatch_) {
        labelWidth += LegendSwatch::side + Theme::Space::xs;
    }
    return static_cast<int>(std::ceil(std::max(labelWidth, textWidth(valueFont(false), value_))));
}

// The wider of the two lines, rounded up: a text 57.2 wide asks for 58 and is not elided at its
// own size.
QSize StatBlock::sizeHint() const {
    double labelWidth = textWidth(labelFont_, label_);
    if (swatch_) {
        labelWidth += LegendSwatch::side + Theme::Space::xs;
    }
    const double valueWidth = textWidth(valueFont_, value_);
    return {static_cast<int>(std::ceil(std::max(labelWidth, valueWidth))),
            PopoverText::lineHeight(labelFont_) + static_cast<int>(lineSpacing) +
                PopoverText::lineHeight(valueFont_)};
}

// Both texts elide, so the width may shrink to nothing; the height has to stay whole.
QSize StatBlock::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void StatBlock::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const int labelHeight = PopoverText::lineHeight(labelFont_);
    double x = 0;
    if (swatch_) {
        LegendSwatch::paint(p,
                            QRectF(0, (labelHeight - LegendSwatch::side) / 2, LegendSwatch::side,
                                   LegendSwatch::side),
                            toQColor(*swatch_));
        x = LegendSwatch::side + Theme::Space::xs;
    }
    p.setFont(labelFont_);
    p.setPen(PopoverText::color(Tone::secondary));
    p.drawText(QRectF(x, 0, width() - x, labelHeight), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(labelFont_)
                   .elidedText(PopoverText::text(label_), Qt::ElideRight, width() - x));
    p.setFont(valueFont_);
    p.setPen(PopoverText::color(Tone::primary));
    // The value starts at the left edge even under a swatch, one labelHeight and the gap down, as
    // sizeHint counts it.
    p.drawText(
        QRectF(0, labelHeight + lineSpacing, width(), PopoverText::lineHeight(valueFont_)),
        Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(valueFont_).elidedText(PopoverText::text(value_), Qt::ElideRight, width()));
}

}  // namespace quillmere
