/*
 * Holds a list of segments with their total and turns them into widths only while painting, so a
 * new size or new numbers need no stored layout. The constructor and setSegments hand the spoken
 * text on, and paintEvent fills the segments from left to right through a rounded clip.
 */
#include "App/SharedViews/Qt/MemoryBarView.h"

#include <QPainter>
#include <QPainterPath>

#include "App/Models/MemoryBar.h"
#include "App/SharedViews/Qt/AccessibleElement.h"
#include "App/SharedViews/Qt/PopoverText.h"
#include "DesignSystem/Qt/QtColor.h"

namespace quillmere {

namespace {
constexpr double gapWidth = 1;
constexpr double cornerRadius = 2;
}  // namespace

MemoryBarView::MemoryBarView(std::vector<PopoverSpec::Segment> segments, std::uint64_t total,
                             std::string accessibilityValue, double height, QWidget* parent)
    : QWidget(parent), segments_(std::move(segments)), total_(total) {
    setObjectName(QStringLiteral("memoryBar"));
    // The cast drops any fraction, so 8.9 gives a bar 8 high; layouts can then stretch only the
    // width.
    setFixedHeight(static_cast<int>(height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    AccessibleElement::setName(*this, QString::fromUtf8(MemoryBar::accessibilityLabel));
    AccessibleElement::setLiveDescription(*this, PopoverText::text(accessibilityValue));
}

void MemoryBarView::setSegments(std::vector<PopoverSpec::Segment> segments, std::uint64_t total,
                                const std::string& accessibilityValue) {
    segments_ = std::move(segments);
    total_ = total;
    // The spoken value is passed on with the numbers, since painting doesn't update it.
    AccessibleElement::setLiveDescription(*this, PopoverText::text(accessibilityValue));
    update();
}

QSize MemoryBarView::sizeHint() const {
    return {200, height()};
}

void MemoryBarView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    // The segments are plain rectangles; this clip alone rounds the bar's outer corners.
    p.setClipPath(clip);
    // The loop reads widths[i] for every segment, so the result must hold at least as many entries
    // as segments_.
    const auto widths = MemoryBar::segmentWidths(segments_, total_, width());
    double x = 0;
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        p.fillRect(QRectF(x, 0, widths[i], height()), toQColor(segments_[i].color));
        // Widths of 50 and 30 start the second segment at 51 and a third at 82.
        x += widths[i] + gapWidth;
    }
}

}  // namespace quillmere
