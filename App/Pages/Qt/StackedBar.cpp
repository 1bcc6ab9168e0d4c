/*
 * Paints a row of coloured segments and keeps a spoken description in step with them. The
 * constructor stores the segments and the format function; setSegments swaps the segments, then
 * refreshes the description and asks for a repaint. Widths are not stored: segmentWidths works
 * them out from the values and the current width on each paint, so a resize leaves nothing to
 * bring up to date.
 */
#include "App/Pages/Qt/StackedBar.h"

#include <QPainter>
#include <QPainterPath>

#include "App/Pages/SiliconPageContent.h"
#include "App/SharedViews/Qt/AccessibleElement.h"
#include "DesignSystem/Qt/ApplicationAppearance.h"
#include "DesignSystem/Qt/QtColor.h"

namespace quillmere {

namespace {

constexpr double cornerRadius = 2;
constexpr double gap = 1;

std::vector<double> valuesOf(const std::vector<StackedBar::Segment>& segments) {
    std::vector<double> values;
    values.reserve(segments.size());
    for (const auto& segment : segments) {
        values.push_back(segment.value);
    }
    return values;
}

}  // namespace

StackedBar::StackedBar(std::vector<Segment> segments, double height, std::string title,
                       std::function<std::string(double)> format, QWidget* parent)
    : QWidget(parent), segments_(std::move(segments)), height_(height), format_(std::move(format)) {
    // The widget gets whole pixels while height_ keeps its fraction for painting: 10.5 fixes the
    // widget at 10 and fills 10.5, the rest being clipped.
    setFixedHeight(static_cast<int>(height_));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QString::fromStdString(title));
    describe();
}

void StackedBar::setSegments(std::vector<Segment> segments) {
    segments_ = std::move(segments);  // colours cannot be compared: always repaint
    describe();
    update();
}

void StackedBar::describe() {
    // Labels and values go out as parallel lists, so both must keep the order of segments_.
    std::vector<std::string> labels;
    for (const auto& segment : segments_) {
        labels.push_back(segment.label);
    }
    AccessibleElement::setLiveDescription(
        *this, QString::fromStdString(SiliconPageContent::stackedBarSpokenValue(
                   labels, valuesOf(segments_), format_)));
}

QSize StackedBar::sizeHint() const {
    return {200, static_cast<int>(height_)};
}

std::vector<double> StackedBar::segmentWidths() const {
    return SiliconPageContent::stackedBarWidths(valuesOf(segments_), width());
}

void StackedBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Segments are plain rectangles; this clip alone rounds the bar's outer corners.
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.setClipPath(clip);
    const Appearance appearance = ApplicationAppearance::current();
    double x = 0;
    const auto widths = segmentWidths();
    // Needs one width per segment from segmentWidths. Widths of 60 and 39 put the second segment
    // at x = 61.
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        painter.fillRect(QRectF(x, 0, widths[i], height_),
                         toQColor(segments_[i].color, appearance));
        x += widths[i] + gap;
    }
}

}  // namespace quillmere
