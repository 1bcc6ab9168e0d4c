/*
 * Draws the symbol of a status level that is set once, at construction. The level is mapped to a
 * Theme status, which supplies the symbol, the colour and the default spoken text.
 */
#include "App/Pages/Qt/StatusSymbol.h"

#include <QPainter>

#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Qt/SymbolImages.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/ThemeStatus.h"

namespace quillmere {

StatusSymbol::StatusSymbol(StatusLevel level, QString spoken, QWidget* parent)
    : QWidget(parent), level_(level) {
    // Filled in before use, since the same text becomes both accessible name and tooltip.
    if (spoken.isEmpty()) {
        spoken = QString::fromUtf8(Theme::label(Theme::status(level)).data());
    }
    setAccessibleName(spoken);
    setToolTip(spoken);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize StatusSymbol::sizeHint() const {
    // The 4 is added to the whole side, not to each edge.
    const int side = Theme::Typography::Size::caption + 4;
    return {side, side};
}

void StatusSymbol::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    SymbolImages::paint(painter, Theme::symbolName(Theme::status(level_)), QRectF(rect()),
                        toQColor(Theme::color(Theme::status(level_))));
}

}  // namespace quillmere
