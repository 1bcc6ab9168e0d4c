/*
 * Draws one legend entry as two lines, a swatch with the label above and the value below, and
 * measures it for the layout. The constructor and setEntry() keep the text, the spoken name and
 * the stroke colour in step. sizeHint() and paintEvent() use the same fonts and spacings, so a
 * change to one has to be made in the other or text is cut off.
 */
#include "App/MenuBar/Qt/NetworkLegendEntry.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "App/Models/SpokenText.h"
#include "App/SharedViews/Qt/AccessibleElement.h"
#include "App/SharedViews/Qt/PopoverText.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {
constexpr double rowSpacing = 4;
constexpr double lineSpacing = 2;

// The line of a dashed series is drawn lighter.
DynamicColor strokeHue(const DynamicColor& hue, bool dashed) {
    return dashed ? withOpacity(hue, Theme::Chart::secondaryOpacity) : hue;
}
}  // namespace

// hue_ is computed from baseHue_ and entry_, which works because both are declared before it in
// the class; members are initialised in that order.
NetworkLegendEntry::NetworkLegendEntry(PopoverSpec::LegendEntry entry, DynamicColor hue,
                                       QWidget* parent)
    : QWidget(parent),
      entry_(std::move(entry)),
      baseHue_(std::move(hue)),
      hue_(strokeHue(baseHue_, entry_.dashed)),
      labelFont_(Theme::Typography::caption()),
      valueFont_(PopoverText::monospacedDigits(Theme::Typography::headline())) {
    AccessibleElement::setName(*this, PopoverText::text(joinSpoken({entry_.label, entry_.value})));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void NetworkLegendEntry::setEntry(PopoverSpec::LegendEntry entry) {
    // Equal figures cause no repaint and no new spoken name.
    if (entry == entry_) {
        return;
    }
    // Measured while entry_ still holds the old text, which sizeHint() reads.
    const QSize before = sizeHint();
    if (entry.dashed != entry_.dashed) {
        // Starts from baseHue_, not from hue_, so the lighter opacity is never applied on top of
        // itself.
        hue_ = strokeHue(baseHue_, entry.dashed);
    }
    entry_ = std::move(entry);
    AccessibleElement::setName(*this, PopoverText::text(joinSpoken({entry_.label, entry_.value})));
    // The layout is asked again only when the size differs; otherwise a repaint is enough.
    if (sizeHint() != before) {
        updateGeometry();
    }
    update();
}

QSize NetworkLegendEntry::sizeHint() const {
    const double label =
        swatchWidth + rowSpacing +
        QFontMetricsF(labelFont_).horizontalAdvance(PopoverText::text(entry_.label));
    const double value =
        QFontMetricsF(valueFont_).horizontalAdvance(PopoverText::text(entry_.value));
    // With a label 40.2 wide and a value 50 wide, the label line needs 14 + 4 + 40.2 = 58.2, which
    // rounds up to 59 and gives a width of 60.
    return {static_cast<int>(std::ceil(std::max(label, value))) + 1,
            PopoverText::lineHeight(labelFont_) + static_cast<int>(lineSpacing) +
                PopoverText::lineHeight(valueFont_)};
}

void NetworkLegendEntry::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const int labelHeight = PopoverText::lineHeight(labelFont_);
    QPen pen(toQColor(hue_), Theme::Stroke::line, Qt::SolidLine, Qt::RoundCap);
    if (entry_.dashed) {
        const auto& dash = Theme::Stroke::dash;
        // Qt counts dash lengths in pen widths, so they are divided by the line width: a dash of 6
        // with a pen of 2 is given as 3.
        pen.setDashPattern({dash[0] / Theme::Stroke::line, dash[1] / Theme::Stroke::line});
        // Round caps would reach into the gaps and make them shorter.
        pen.setCapStyle(Qt::FlatCap);
    }
    p.setPen(pen);
    const double y = labelHeight / 2.0;
    // One unit is left at each end, from 1 to 13, as room for the round caps.
    p.drawLine(QPointF(1, y), QPointF(swatchWidth - 1, y));

    p.setFont(labelFont_);
    p.setPen(PopoverText::color(PopoverText::Tone::secondary));
    const double textX = swatchWidth + rowSpacing;
    p.drawText(QRectF(textX, 0, width() - textX, labelHeight), Qt::AlignLeft | Qt::AlignVCenter,
               PopoverText::text(entry_.label));
    p.setFont(valueFont_);
    p.setPen(PopoverText::color(PopoverText::Tone::primary));
    p.drawText(QRectF(0, labelHeight + lineSpacing, width(), PopoverText::lineHeight(valueFont_)),
               Qt::AlignLeft | Qt::AlignVCenter, PopoverText::text(entry_.value));
}

}  // namespace quillmere
