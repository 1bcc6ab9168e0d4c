/*
 * Paints a single text that elides to the width it is given, and asks its layout for the full
 * width. A new text renames the widget for assistive tools and may change its size, while a new
 * tone only needs a repaint.
 */
#include "App/SharedViews/Qt/TextLine.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "App/SharedViews/Qt/AccessibleElement.h"

namespace quillmere {

TextLine::TextLine(std::string text, QFont font, PopoverText::Tone tone, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), font_(std::move(font)), tone_(tone) {
    AccessibleElement::setLiveName(*this, PopoverText::text(text_));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TextLine::setText(std::string text) {
    if (text == text_) {
        return;
    }
    // Has to come before the move, since sizeHint measures text_.
    const QSize before = sizeHint();
    text_ = std::move(text);
    AccessibleElement::setLiveName(*this, PopoverText::text(text_));
    if (sizeHint() != before) {
        updateGeometry();
    }
    update();
}

void TextLine::setTone(PopoverText::Tone tone) {
    if (tone == tone_) {
        return;
    }
    tone_ = tone;
    update();
}

QSize TextLine::sizeHint() const {
    const QFontMetricsF metrics(font_);
    // Rounded up, or a text 57.2 wide would get 57 and lose its end to an ellipsis.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(PopoverText::text(text_)))),
            PopoverText::lineHeight(font_)};
}

QSize TextLine::minimumSizeHint() const {
    // Lets a layout squeeze the line to any width, but not below its height.
    return {0, PopoverText::lineHeight(font_)};
}

void TextLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font_);
    p.setPen(PopoverText::color(tone_));
    const QFontMetricsF metrics(font_);
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
               metrics.elidedText(PopoverText::text(text_), elide_, width()));
}

}  // namespace quillmere
