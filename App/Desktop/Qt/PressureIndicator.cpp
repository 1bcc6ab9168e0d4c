/*
 * Draws the row of segments that PressureIndicatorModel gives for the current level: which fill
 * and emphasis a segment has is decided there, and only turned into colours here. The one piece of
 * state is pressure_; the constructor and setPressure store it and keep the spoken description in
 * step, and painting reads it.
 */
#include "App/Desktop/Qt/PressureIndicator.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "App/Desktop/PressureIndicatorModel.h"
#include "App/SharedViews/Qt/AccessibleElement.h"
#include "App/SharedViews/Qt/PopoverText.h"
#include "DesignSystem/Qt/ApplicationAppearance.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Surface.h"
#include "DesignSystem/ThemeStatus.h"

namespace quillmere {

namespace {

using namespace PressureIndicatorModel;

// A track segment leaves the switch and takes the last return. There is no default case, so a
// compiler can warn when an enumerator is added without a colour.
QColor fillColor(Fill fill, const Appearance& appearance) {
    switch (fill) {
        case Fill::secondary:
            return PopoverText::color(PopoverText::Tone::secondary, appearance);
        case Fill::elevated:
            return toQColor(Theme::color(Theme::Status::elevated), appearance);
        case Fill::critical:
            return toQColor(Theme::color(Theme::Status::critical), appearance);
        case Fill::track:
            break;
    }
    return toQColor(Theme::Surface::track(), appearance);
}

}  // namespace

PressureIndicator::PressureIndicator(std::optional<MemoryPressure> pressure, QWidget* parent)
    : QWidget(parent), pressure_(pressure) {
    // The name is set once and stays; the level goes into the description, which setPressure
    // renews.
    setAccessibleName(QString::fromStdString(spokenLabel()));
    AccessibleElement::setDescription(*this, QString::fromStdString(name(pressure_)));
}

void PressureIndicator::setPressure(std::optional<MemoryPressure> pressure) {
    // Shown again at every refresh of the memory page; the level it already
    // shows draws nothing.
    if (pressure == pressure_) {
        return;
    }
    // Stored first, since both the description and the repaint read pressure_.
    pressure_ = pressure;
    AccessibleElement::setDescription(*this, QString::fromStdString(name(pressure_)));
    update();
}

QSize PressureIndicator::sizeHint() const {
    const int text = PopoverText::lineHeight(Theme::Typography::caption());
    return {240, static_cast<int>(segmentHeight + rowSpacing) + text};
}

QSize PressureIndicator::minimumSizeHint() const {
    const QFontMetricsF metrics(Theme::Typography::caption());
    double names = 0;
    // Only the names are read from this row, so it is built without a level and the minimum width
    // does not change with the pressure.
    for (const auto& segment : segments(std::nullopt)) {
        names += metrics.horizontalAdvance(QString::fromStdString(segment.name));
    }
    // Rounded up so that no part of a pixel is lost, with 16 pixels to spare: names 120.3 wide
    // give 121 + 16 = 137.
    return {static_cast<int>(std::ceil(names)) + 16, sizeHint().height()};
}

void PressureIndicator::paintEvent(QPaintEvent*) {
    const Appearance appearance = ApplicationAppearance::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto row = segments(pressure_);
    // Gaps lie only between segments, so there is one fewer than segments. With three segments, a
    // width of 240 and a spacing of 3, a share is (240 - 6) / 3 = 78; the segments start at 0, 81
    // and 162, and the last ends at 240.
    const double share = (width() - segmentSpacing * (row.size() - 1)) / row.size();
    const QFont& font = Theme::Typography::caption();
    const QFontMetricsF metrics(font);
    p.setFont(font);
    const double labelTop = segmentHeight + rowSpacing;
    // Indexed by segment, so it needs an entry for each one: the outer names stand flush with the
    // ends of the row and the middle one is centred.
    const Qt::Alignment alignments[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    for (std::size_t i = 0; i < row.size(); ++i) {
        const double x = i * (share + segmentSpacing);
        QPainterPath segment;
        segment.addRoundedRect(QRectF(x, 0, share, segmentHeight), segmentRadius, segmentRadius);
        p.fillPath(segment, fillColor(row[i].fill, appearance));
        p.setPen(PopoverText::color(
            row[i].emphasised ? PopoverText::Tone::primary : PopoverText::Tone::secondary,
            appearance));
        // The names share the row equally, under their segments.
        const QRectF cell(i * width() / 3.0, labelTop, width() / 3.0, metrics.height());
        p.drawText(cell, alignments[i] | Qt::AlignVCenter, QString::fromStdString(row[i].name));
    }
}

}  // namespace quillmere
