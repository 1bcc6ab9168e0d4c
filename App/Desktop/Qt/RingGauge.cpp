/*
 * Paints the ring and keeps its spoken text in step with it. The constructor and setContent both
 * pass the label and title through ringGaugeSpoken; the title is used only there and not kept. The
 * fraction, colour and label are stored for paintEvent, which lays the arc over the track and the
 * label on top.
 */
#include "App/Desktop/Qt/RingGauge.h"

#include <QPainter>

#include "App/Desktop/ModulePageLayout.h"
#include "App/SharedViews/Qt/AccessibleElement.h"
#include "App/SharedViews/Qt/PopoverText.h"
#include "DesignSystem/Qt/ApplicationAppearance.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Surface.h"

namespace quillmere {

RingGauge::RingGauge(std::optional<float> fraction, DynamicColor color, std::string label,
                     std::string title, double lineWidth, QWidget* parent)
    : QWidget(parent),
      fraction_(fraction),
      color_(std::move(color)),
      label_(std::move(label)),
      lineWidth_(lineWidth) {
    const auto spoken = ModulePageLayout::ringGaugeSpoken(label_, title);
    AccessibleElement::setLiveName(*this, QString::fromStdString(spoken.label));
    AccessibleElement::setLiveDescription(*this, QString::fromStdString(spoken.value));
}

void RingGauge::setContent(std::optional<float> fraction, DynamicColor color, std::string label,
                           const std::string& title) {
    // Spoken text is renewed on every call, even when the ring stays the same, because a changed
    // title does not show in the comparison below. It is made before label is moved away.
    const auto spoken = ModulePageLayout::ringGaugeSpoken(label, title);
    AccessibleElement::setLiveName(*this, QString::fromStdString(spoken.label));
    AccessibleElement::setLiveDescription(*this, QString::fromStdString(spoken.value));
    // Shown again at every refresh of its page: the same ring draws nothing.
    // Colours are compared as they would be painted now; a change of
    // appearance repaints every widget anyway.
    const Appearance appearance = ApplicationAppearance::current();
    // Worked out before the assignments below overwrite the old values.
    const bool same = fraction == fraction_ && label == label_ &&
                      color.resolve(appearance) == color_.resolve(appearance);
    fraction_ = fraction;
    color_ = std::move(color);
    label_ = std::move(label);
    if (!same) {
        update();
    }
}

QSize RingGauge::sizeHint() const {
    return {72, 72};
}

void RingGauge::paintEvent(QPaintEvent*) {
    const Appearance appearance = ApplicationAppearance::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen paints half its width on each side of the line, so the circle is one line width
    // smaller than the shorter side. In a 72 by 72 widget a line of 8 gives a circle of 64
    // starting at 4, and the stroke just reaches the edge.
    const double side = std::min(width(), height()) - lineWidth_;
    const QRectF circle((width() - side) / 2, (height() - side) / 2, side, side);
    QPen track(toQColor(Theme::Surface::track(), appearance), lineWidth_);
    track.setCapStyle(Qt::FlatCap);
    track.setJoinStyle(Qt::MiterJoin);
    p.setPen(track);
    p.drawEllipse(circle);
    const double trim = ModulePageLayout::ringTrim(fraction_);
    if (trim > 0) {
        QPen arc(toQColor(color_, appearance), lineWidth_);
        arc.setCapStyle(Qt::RoundCap);
        // A trim of 0.25 spans 0.25 * 360 * 16 = 1440 units, negated below to run clockwise from
        // the top to the right-hand side.
        p.setPen(arc);
        // From the top, clockwise; Qt counts sixteenths of a degree anticlockwise.
        p.drawArc(circle, 90 * 16, -static_cast<int>(std::round(trim * 360 * 16)));
    }
    p.setPen(PopoverText::color(PopoverText::Tone::primary, appearance));
    // Digits of equal width keep the centred label from shifting as its number changes.
    p.setFont(PopoverText::monospacedDigits(Theme::Typography::headline()));
    p.drawText(QRectF(rect()), Qt::AlignCenter, QString::fromStdString(label_));
}

}  // namespace quillmere
