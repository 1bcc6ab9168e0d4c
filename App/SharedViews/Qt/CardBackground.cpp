/*
 * Paints the card in two passes, a fill over the whole rectangle and then a border stroked within
 * it, with the appearance read afresh at each paint.
 */
#include "App/SharedViews/Qt/CardBackground.h"

#include <QPainter>
#include <QPainterPath>

#include "DesignSystem/Qt/ApplicationAppearance.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Surface.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

CardBackground::CardBackground(double cornerRadius, QWidget* parent)
    : QWidget(parent), cornerRadius_(cornerRadius) {}

void CardBackground::paintEvent(QPaintEvent*) {
    const Appearance appearance = ApplicationAppearance::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double line = Theme::Stroke::edge(appearance.increasedContrast);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    p.fillPath(card, toQColor(Theme::Surface::card(), appearance));
    // The border lies inside the card's edge.
    QPainterPath border;
    // A stroke lies half on each side of its path. With a line of 1 the path moves in by 0.5, so
    // the stroke covers 0 to 1 from the edge; the radius shrinks by the same 0.5 to keep both
    // curves concentric.
    const double inset = line / 2;
    border.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset),
                          cornerRadius_ - inset, cornerRadius_ - inset);
    QPen pen(toQColor(Theme::Surface::cardBorder(), appearance), line);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    p.strokePath(border, pen);
}

}  // namespace quillmere
