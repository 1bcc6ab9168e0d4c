/*
 * Paints a label and its value on one line, both measured from the stored texts and fonts. The
 * value has the first claim on the width and the label elides in what remains. Changed content
 * renames the row for assistive tools and repaints it, and reaches the layout only when the size
 * asked for differs.
 */
#include "App/SharedViews/Qt/StatRow.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "App/Models/SpokenText.h"
#include "App/SharedViews/Qt/AccessibleElement.h"
#include "App/SharedViews/Qt/PopoverText.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

using PopoverText::Tone;

StatRow::StatRow(std::string label, std::string value, QWidget* parent)
    : QWidget(parent),
      label_(std::move(label)),
      value_(std::move(value)),
      labelFont_(Theme::Typography::body()),
      valueFont_(PopoverText::monospacedDigits(Theme::Typography::body())) {
    AccessibleElement::setLiveName(*this, PopoverText::text(joinSpoken({label_, value_})));
    // The width may grow or shrink with the place given; the height stays that of sizeHint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StatRow::setContent(std::string label, std::string value) {
    if (label == label_ && value == value_) {
        return;
    }
    // Taken before the texts are replaced, as sizeHint reads them.
    const QSize before = sizeHint();
    label_ = std::move(label);
    value_ = std::move(value);
    AccessibleElement::setLiveName(*this, PopoverText::text(joinSpoken({label_, value_})));
    if (sizeHint() != before) {
        updateGeometry();
    }
    update();
}

QSize StatRow::sizeHint() const {
    const double width = QFontMetricsF(labelFont_).horizontalAdvance(PopoverText::text(label_)) +
                         Theme::Space::s +
                         QFontMetricsF(valueFont_).horizontalAdvance(PopoverText::text(value_));
    return {static_cast<int>(std::ceil(width)),
            std::max(PopoverText::lineHeight(labelFont_), PopoverText::lineHeight(valueFont_))};
}

void StatRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QString value = PopoverText::text(value_);
    // Rounded up so the value's box is never narrower than its text: 41.3 becomes 42, and in a row
    // 100 wide the value starts at 58.
    const double valueWidth = std::ceil(QFontMetricsF(valueFont_).horizontalAdvance(value));
    p.setFont(valueFont_);
    p.setPen(PopoverText::color(Tone::primary));
    p.drawText(QRectF(width() - valueWidth, 0, valueWidth, height()),
               Qt::AlignRight | Qt::AlignVCenter, value);
    p.setFont(labelFont_);
    p.setPen(PopoverText::color(Tone::secondary));
    // Held at zero, as a wide value in a narrow row would leave the label a negative width.
    const double room = std::max(0.0, width() - valueWidth - Theme::Space::s);
    p.drawText(
        QRectF(0, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(labelFont_).elidedText(PopoverText::text(label_), Qt::ElideRight, room));
}

}  // namespace quillmere
