/*
 * Shows a status level as a text, after a symbol when the level has one. The text is resolved once
 * per change and stored, while symbol and colour are looked up from the level at each measuring
 * and painting. sizeHint and paintEvent place the symbol by the same sum, so the text, which is
 * drawn without eliding, fits the width asked for.
 */
#include "App/SharedViews/Qt/StatusBadge.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "App/Models/PopoverBlocks.h"
#include "App/SharedViews/Qt/AccessibleElement.h"
#include "App/SharedViews/Qt/PopoverText.h"
#include "DesignSystem/Qt/ApplicationAppearance.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Qt/SymbolImages.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Theme.h"
#include "DesignSystem/ThemeStatus.h"

namespace quillmere {

StatusBadge::StatusBadge(StatusLevel status, std::optional<std::string> text, QWidget* parent)
    : QWidget(parent),
      status_(status),
      text_(PopoverBlocks::statusBadgeText(status, text)),
      font_(PopoverText::withWeight(Theme::Typography::caption(), QFont::Medium)) {
    AccessibleElement::setName(*this, PopoverText::text(text_));
}

void StatusBadge::setStatus(StatusLevel status, const std::optional<std::string>& text) {
    std::string next = PopoverBlocks::statusBadgeText(status, text);
    // Compares the resolved text, so a given text equal to the stored one counts as no change. The
    // level is compared too, because the same words at another level may need another colour or
    // symbol.
    if (status == status_ && next == text_) {
        return;
    }
    // Needed before status_ changes as well as text_: a symbol that comes or goes alters the width
    // even under the same words.
    const QSize before = sizeHint();
    status_ = status;
    text_ = std::move(next);
    AccessibleElement::setName(*this, PopoverText::text(text_));
    if (sizeHint() != before) {
        updateGeometry();
    }
    update();
}

QSize StatusBadge::sizeHint() const {
    const QFontMetricsF metrics(font_);
    double width = metrics.horizontalAdvance(PopoverText::text(text_));
    if (const auto symbol = PopoverBlocks::statusBadgeSymbol(status_)) {
        // A symbol without a known width counts as 0 but keeps its gap, just as in paintEvent.
        width += SymbolImages::width(*symbol, font_.pixelSize()).value_or(0) + Theme::Space::xs;
    }
    return {static_cast<int>(std::ceil(width)), PopoverText::lineHeight(font_)};
}

void StatusBadge::paintEvent(QPaintEvent*) {
    const Appearance appearance = ApplicationAppearance::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    double x = 0;
    // Stays the ink for a level without a symbol; otherwise the level's colour replaces it for
    // symbol and text alike.
    QColor ink = PopoverText::color(PopoverText::Tone::secondary, appearance);
    if (const auto symbol = PopoverBlocks::statusBadgeSymbol(status_)) {
        ink = toQColor(Theme::color(Theme::status(status_)), appearance);
        const double size = font_.pixelSize();
        const double w = SymbolImages::width(*symbol, size).value_or(0);
        // Centres a box as high as the font's pixel size: 11 in a height of 16 starts at 2.5.
        SymbolImages::paint(p, *symbol, QRectF(0, (height() - size) / 2, w, size), ink);
        x = w + Theme::Space::xs;
    }
    p.setFont(font_);
    p.setPen(ink);
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter,
               PopoverText::text(text_));
}

}  // namespace quillmere
