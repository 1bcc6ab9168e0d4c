/*
 * Draws the short sample line that stands for a series in a legend. The drawing is a static method
 * that takes its painter, rectangle and resolved colour, so other painting code can use it without
 * a widget; the widget's own paint event goes through it too.
 */
#include "App/Desktop/Qt/LineSwatch.h"

#include "App/Desktop/PageLayout.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

LineSwatch::LineSwatch(DynamicColor color, bool dashed, QWidget* parent)
    : QWidget(parent), color_(std::move(color)), dashed_(dashed) {
    setFixedSize(sizeHint());
}

QSize LineSwatch::sizeHint() const {
    return {static_cast<int>(PageLayout::lineSwatchWidth),
            static_cast<int>(PageLayout::lineSwatchHeight)};
}

void LineSwatch::paint(QPainter& painter, const QRectF& rect, const QColor& color, bool dashed) {
    // The painter may belong to a caller, so its pen and render hints are put back at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, PageLayout::lineSwatchLineWidth);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::MiterJoin);
    if (dashed) {
        // Qt measures dashes in pen widths.
        const double w = PageLayout::lineSwatchLineWidth;
        // With a 2.25-point pen, 3 points on and 2.5 off become about 1.33 and 1.11 pen widths.
        pen.setDashPattern({Theme::Stroke::dash[0] / w, Theme::Stroke::dash[1] / w});
    }
    painter.setPen(pen);
    painter.drawLine(QPointF(rect.left(), rect.center().y()), QPointF(rect.right(), rect.center().y()));
    painter.restore();
}

void LineSwatch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QRectF(rect()), toQColor(color_), dashed_);
}

}  // namespace quillmere
