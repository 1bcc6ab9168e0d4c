/*
 * Fills a widget one pixel high with the theme's card border colour.
 */
#include "App/MenuBar/Qt/PopoverDivider.h"

#include <QPainter>

#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Surface.h"

namespace quillmere {

PopoverDivider::PopoverDivider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PopoverDivider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Asked for at each paint, so no colour is stored here.
    p.fillRect(rect(), toQColor(Theme::Surface::cardBorder()));
}

}  // namespace quillmere
