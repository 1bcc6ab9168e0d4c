/*
 * Draws a text on lines that its tile has broken for it; no line breaking happens here. setText
 * stores a new string and falls back to one unbroken line, setLines then swaps in the broken
 * lines, and paintEvent draws whatever lines are held at that moment. After setText the caller has
 * to hand over broken lines again, or the text stays on one elided line. The accessible name and
 * tooltip follow the full text, so they stay complete while lines are cut or hidden.
 */
#include "App/Pages/Qt/TileTextLines.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "App/SharedViews/Qt/AccessibleElement.h"
#include "App/SharedViews/Qt/PopoverText.h"
#include "DesignSystem/Qt/Typography.h"

namespace quillmere {

TileTextLines::TileTextLines(std::string text, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), lines_{text_} {
    setFont(PopoverText::monospacedDigits(Theme::Typography::caption()));
    AccessibleElement::setName(*this, PopoverText::text(text_));
    setToolTip(PopoverText::text(text_));
    // As tall as its lines, never taller; it asks for no least height, so
    // lines kept from a taller tile never hold the tile open.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

void TileTextLines::setText(std::string text) {
    // The same text returns early and so keeps the lines already broken for it.
    if (text == text_) {
        return;
    }
    text_ = std::move(text);
    AccessibleElement::setName(*this, PopoverText::text(text_));
    setToolTip(PopoverText::text(text_));
    setLines({text_});
}

int TileTextLines::lineHeight() const {
    return PopoverText::lineHeight(font());
}

void TileTextLines::setLines(std::vector<std::string> lines) {
    const bool shown = !lines.empty();
    if (lines != lines_) {
        // The height follows the number of lines, so the layout is asked again only when that
        // number changes; other words on as many lines only need a repaint.
        const bool resized = lines.size() != lines_.size();
        lines_ = std::move(lines);
        if (resized) {
            updateGeometry();
        }
        update();
    }
    // isVisibleTo ignores whether the parent itself is on screen yet, so a tile still being built
    // does not look hidden here.
    if (isVisibleTo(parentWidget()) != shown) {
        setVisible(shown);
    }
}

QSize TileTextLines::sizeHint() const {
    const QFontMetricsF metrics(font());
    double widest = 0;
    for (const std::string& line : lines_) {
        widest = std::max(widest, metrics.horizontalAdvance(PopoverText::text(line)));
    }
    // Rounded up, so a fraction of a point does not elide the widest line. Without lines the hint
    // still has the height of one.
    return {static_cast<int>(std::ceil(widest)),
            static_cast<int>(std::max<std::size_t>(lines_.size(), 1)) * lineHeight()};
}

QSize TileTextLines::minimumSizeHint() const {
    return {0, 0};
}

void TileTextLines::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    p.setPen(PopoverText::color(PopoverText::Tone::secondary));
    const QFontMetricsF metrics(font());
    const int step = lineHeight();
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const QRect line(0, static_cast<int>(i) * step, width(), step);
        p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(PopoverText::text(lines_[i]), Qt::ElideRight, width()));
    }
}

}  // namespace quillmere
