#include "App/Desktop/Qt/HeatStrip.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>
#include <cmath>

#include "App/Desktop/HeatStripLayout.h"
#include "App/SharedViews/Qt/AccessibleElement.h"
#include "App/SharedViews/Qt/LegendSwatch.h"
#include "App/SharedViews/Qt/PopoverText.h"
#include "DesignSystem/ChartPalette.h"
#include "DesignSystem/Qt/ApplicationAppearance.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Qt/ViewEnvironmentProperty.h"
#include "DesignSystem/Surface.h"

namespace quillmere {

namespace {

QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

// What `ink` makes painted over the opaque `surface`: an opaque colour.
QColor over(const QColor& ink, const QColor& surface) {
    const float a = ink.alphaF();
    const auto mix = [a](float top, float bottom) { return top * a + bottom * (1 - a); };
    return QColor::fromRgbF(mix(ink.redF(), surface.redF()), mix(ink.greenF(), surface.greenF()),
                            mix(ink.blueF(), surface.blueF()));
}

}  // namespace

HeatStrip::HeatStrip(std::vector<float> values, std::optional<std::vector<CoreKind>> kinds,
                     Theme::Metric hue, QWidget* parent)
    : QWidget(parent), values_(std::move(values)), kinds_(std::move(kinds)), hue_(hue) {
    AccessibleElement::setName(*this, QString::fromStdString(HeatStripLayout::spokenLabel()));
    AccessibleElement::setDescription(
        *this, QString::fromStdString(HeatStripLayout::spokenSummary(values_, kinds_)));
}

void HeatStrip::setValues(std::vector<float> values, std::optional<std::vector<CoreKind>> kinds) {
    // A page shows the strip again whenever any of its states refreshes; the
    // same loads draw nothing, as every paint of the cells costs the painter's
    // helper threads a wakeup. (NaN never equals itself and draws.)
    if (values == values_ && kinds == kinds_) {
        return;
    }
    const double legendBefore = legendHeight();
    const double canvasBefore = canvasHeight();
    const auto before = HeatStripLayout::layoutCells(values_, kinds_, width(), canvasBefore);
    values_ = std::move(values);
    kinds_ = std::move(kinds);
    // The averages move with every reading: read when asked, not sent.
    AccessibleElement::setLiveDescription(
        *this, QString::fromStdString(HeatStripLayout::spokenSummary(values_, kinds_)));
    if (legendHeight() != legendBefore) {
        updateGeometry();
        update();
        return;
    }
    // Only the cells whose fill changed are drawn again, and the card only
    // behind them: on a quiet machine that is the foot of a few cells.
    const auto areas = HeatStripLayout::changedAreas(
        before, HeatStripLayout::layoutCells(values_, kinds_, width(), canvasBefore));
    if (!areas) {
        update();
        return;
    }
    QRegion region;
    for (const LayoutRect& area : *areas) {
        // A pixel round each for the antialiased edges.
        region += QRectF(area.x, canvasBefore - area.maxY(), area.width, area.height)
                      .toAlignedRect()
                      .adjusted(-1, -1, 1, 1);
    }
    if (!region.isEmpty()) {
        update(region);
    }
}

double HeatStrip::canvasHeight() const {
    return std::max(0.0, height() - legendHeight());
}

double HeatStrip::legendHeight() const {
    if (HeatStripLayout::legend(values_, kinds_).empty()) {
        return 0;
    }
    return HeatStripLayout::legendSpacing + PopoverText::lineHeight(Theme::Typography::caption());
}

QSize HeatStrip::sizeHint() const {
    return {240, 40 + static_cast<int>(std::ceil(legendHeight()))};
}

QSize HeatStrip::minimumSizeHint() const {
    return {40, 12 + static_cast<int>(std::ceil(legendHeight()))};
}

void HeatStrip::paintEvent(QPaintEvent*) {
    const Appearance appearance = ApplicationAppearance::current();
    const Theme::ChartPalette palette = viewEnvironment(this).chartPalette;
    const QColor hue = toQColor(Theme::hue(palette, hue_), appearance);
    // The strip lies on a card. Its translucent track, and the fills over it,
    // are painted as the opaque colours they make there, which gives the same
    // pixels: the painter fills opaque colours on its own thread, while a
    // translucent fill as tall as a cell wakes its helper threads at every
    // reading.
    const QColor track = over(toQColor(Theme::Surface::track(), appearance),
                              toQColor(Theme::Surface::card(), appearance));

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double canvasHeight = this->canvasHeight();
    const auto cells = HeatStripLayout::layoutCells(values_, kinds_, width(), canvasHeight);
    // Layout y grows upwards from the canvas's bottom edge.
    auto toRect = [canvasHeight](const LayoutRect& r) {
        return QRectF(r.x, canvasHeight - r.maxY(), r.width, r.height);
    };
    for (const auto& cell : cells.cells) {
        QPainterPath trackPath;
        trackPath.addRoundedRect(toRect(cell.track), cells.cornerRadius, cells.cornerRadius);
        p.fillPath(trackPath, track);
        if (cell.fill) {
            QPainterPath fillPath;
            fillPath.addRoundedRect(toRect(*cell.fill), cells.cornerRadius, cells.cornerRadius);
            p.fillPath(fillPath, over(withOpacity(hue, cell.fillOpacity), track));
        }
    }

    const auto legend = HeatStripLayout::legend(values_, kinds_);
    if (legend.empty()) {
        return;
    }
    const QFont& font = Theme::Typography::caption();
    const QFontMetricsF metrics(font);
    p.setFont(font);
    const double lineHeight = PopoverText::lineHeight(font);
    const double top = canvasHeight + HeatStripLayout::legendSpacing;
    double x = 0;
    for (const auto& entry : legend) {
        const QRectF swatch(x, top + (lineHeight - LegendSwatch::side) / 2, LegendSwatch::side,
                            LegendSwatch::side);
        LegendSwatch::paint(p, swatch, withOpacity(hue, entry.opacity));
        x += LegendSwatch::side + HeatStripLayout::legendSwatchSpacing;
        const QString text = QString::fromStdString(entry.text);
        p.setPen(PopoverText::color(PopoverText::Tone::secondary, appearance));
        p.drawText(QPointF(x, top + metrics.ascent() + (lineHeight - metrics.height()) / 2), text);
        x += metrics.horizontalAdvance(text) + HeatStripLayout::legendEntrySpacing;
    }
}

}  // namespace quillmere
