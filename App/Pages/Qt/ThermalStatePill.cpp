/*
 * Shows a thermal state as text, with a tinted symbol before it when the pill has a level.
 * SiliconPageContent::thermalPill turns the status into pill_, from which the spoken description,
 * the size and the painting all follow. sizeHint and paintEvent must use the same font, symbol
 * side and spacing, or the text would not fit the width asked for.
 */
#include "App/Pages/Qt/ThermalStatePill.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "App/SharedViews/Qt/PopoverText.h"
#include "DesignSystem/Qt/ApplicationAppearance.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Qt/SymbolImages.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/ThemeStatus.h"

namespace quillmere {

namespace {

constexpr double spacing = 8;

}  // namespace

ThermalStatePill::ThermalStatePill(const std::optional<ThermalStatus>& thermal, QWidget* parent)
    : QWidget(parent), pill_(SiliconPageContent::thermalPill(thermal)) {
    setAccessibleName(QStringLiteral("Thermal state"));
    setAccessibleDescription(QString::fromStdString(pill_.spokenValue));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ThermalStatePill::setThermal(const std::optional<ThermalStatus>& thermal) {
    auto pill = SiliconPageContent::thermalPill(thermal);
    if (pill == pill_) {
        return;
    }
    pill_ = std::move(pill);
    setAccessibleDescription(QString::fromStdString(pill_.spokenValue));
    // Text and symbol both affect the width, so the parent layout has to ask for sizeHint again;
    // update() alone would repaint at the old size.
    updateGeometry();
    update();
}

double ThermalStatePill::symbolSide() const {
    // Zero means no symbol, and sizeHint then drops the spacing as well.
    return pill_.level ? QFontMetricsF(Theme::Typography::title()).height() : 0;
}

QSize ThermalStatePill::sizeHint() const {
    const QFontMetricsF metrics(Theme::Typography::title());
    const double side = symbolSide();
    // With a line height of 20 and text 50 wide, a pill with a level needs 20 + 8 + 50 = 78, one
    // without needs 50.
    const double width = (side > 0 ? side + spacing : 0) +
                         metrics.horizontalAdvance(QString::fromStdString(pill_.text));
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(metrics.height()))};
}

void ThermalStatePill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = ApplicationAppearance::current();
    const QFontMetricsF metrics(Theme::Typography::title());
    const double lineHeight = metrics.height();
    // Centres the line when the widget is taller than its text.
    const double top = (height() - lineHeight) / 2;
    double x = 0;
    QColor textColor = PopoverText::color(PopoverText::Tone::primary, appearance);
    if (pill_.level) {
        const Theme::Status status = Theme::status(*pill_.level);
        const QColor tint = toQColor(Theme::color(status), appearance);
        const double side = symbolSide();
        SymbolImages::paint(painter, Theme::symbolName(status), QRectF(0, top, side, side), tint);
        x = side + spacing;
        textColor = tint;
    }
    painter.setFont(Theme::Typography::title());
    painter.setPen(textColor);
    // Drawing at a point places the baseline there, hence the ascent added to the line's top.
    painter.drawText(QPointF(x, top + metrics.ascent()), QString::fromStdString(pill_.text));
}

}  // namespace quillmere
