/*
 * Draws a row of line swatches with titles and asks for exactly the room they take. sizeHint() and
 * paintEvent() walk the items with the same widths and gaps, so a change to one must be made in
 * the other.
 */
#include "App/Desktop/Qt/ChartLegend.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

#include <cmath>

#include "App/Desktop/PageLayout.h"
#include "App/Desktop/Qt/LineSwatch.h"
#include "App/SharedViews/Qt/PopoverText.h"
#include "DesignSystem/Qt/ApplicationAppearance.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Qt/Typography.h"

namespace quillmere {

ChartLegend::ChartLegend(std::vector<ChartSpec::LegendItem> items, QWidget* parent)
    : QWidget(parent), items_(std::move(items)) {
    // The widget is never stretched or squeezed by a layout, so its size follows sizeHint() alone.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ChartLegend::setItems(std::vector<ChartSpec::LegendItem> items) {
    // The four-iterator form also compares the lengths. Items that differ only in colour count as
    // the same, and the old colours stay.
    const bool same = std::equal(items.begin(), items.end(), items_.begin(), items_.end(),
                                 [](const auto& a, const auto& b) {
                                     // colours come with the palette, which
                                     // rebuilds the page
                                     return a.title == b.title && a.dashed == b.dashed;
                                 });
    if (same) {
        return;
    }
    items_ = std::move(items);
    updateGeometry();
    update();
}

QSize ChartLegend::sizeHint() const {
    const QFontMetricsF metrics(Theme::Typography::caption());
    double width = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        width += PageLayout::lineSwatchWidth + PageLayout::legendSwatchSpacing +
                 metrics.horizontalAdvance(QString::fromStdString(items_[i].title));
        // Gaps lie only between entries: three items have two.
        if (i > 0) {
            width += PageLayout::legendEntrySpacing;
        }
    }
    // Rounded up, since a text width of 80.3 cut to 80 could clip the last title.
    return {static_cast<int>(std::ceil(width)), PopoverText::lineHeight(Theme::Typography::caption())};
}

void ChartLegend::paintEvent(QPaintEvent*) {
    // Colours are resolved at each paint, so a repaint is enough to follow a new appearance.
    const Appearance appearance = ApplicationAppearance::current();
    QPainter p(this);
    const QFont& font = Theme::Typography::caption();
    const QFontMetricsF metrics(font);
    p.setFont(font);
    const double middle = height() / 2.0;
    double x = 0;
    for (const auto& item : items_) {
        LineSwatch::paint(p,
                          QRectF(x, middle - PageLayout::lineSwatchHeight / 2, PageLayout::lineSwatchWidth,
                                 PageLayout::lineSwatchHeight),
                          toQColor(item.color, appearance), item.dashed);
        x += PageLayout::lineSwatchWidth + PageLayout::legendSwatchSpacing;
        const QString title = QString::fromStdString(item.title);
        p.setPen(PopoverText::color(PopoverText::Tone::secondary, appearance));
        // drawText takes the baseline, so it is set to centre the text: with ascent 10, descent 2
        // and middle 8 it lies at 12, and the text spans 2 to 14.
        p.drawText(QPointF(x, middle + (metrics.ascent() - metrics.descent()) / 2), title);
        x += metrics.horizontalAdvance(title) + PageLayout::legendEntrySpacing;
    }
}

}  // namespace quillmere
