/*
 * Measures and paints an optional symbol followed by a title on one line. sizeHint and paintEvent
 * add up the same symbol width and gap, so a change to one must be made to the other, or the title
 * is cut short or leaves space. Colours are resolved at each paint, while texts and font stay as
 * constructed.
 */
#include "App/SharedViews/Qt/ModuleLabel.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "App/SharedViews/Qt/PopoverText.h"
#include "DesignSystem/Qt/ApplicationAppearance.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Qt/SymbolImages.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

using PopoverText::Tone;

ModuleLabel::ModuleLabel(std::string title, std::optional<std::string> symbol,
                         std::optional<DynamicColor> hue, QWidget* parent)
    : QWidget(parent),
      title_(std::move(title)),
      symbol_(std::move(symbol)),
      hue_(std::move(hue)),
      font_(PopoverText::withWeight(Theme::Typography::caption(), QFont::Medium)) {
    setAccessibleName(PopoverText::text(title_));
}

QSize ModuleLabel::sizeHint() const {
    const QFontMetricsF metrics(font_);
    double width = metrics.horizontalAdvance(PopoverText::text(title_));
    // The symbol is sized by the font's pixel size, so the font must be set in pixels; Qt returns
    // -1 for one set in points.
    const double size = font_.pixelSize();
    if (symbol_) {
        // A symbol without a known width counts as 0 but still adds the gap, as it does in
        // paintEvent.
        width += SymbolImages::width(*symbol_, size).value_or(0) + Theme::Space::xs;
    }
    // Rounding up keeps the title whole: 40.2 for the title, 12 for the symbol and a gap of 4 make
    // 56.2, so 57.
    return {static_cast<int>(std::ceil(width)), PopoverText::lineHeight(font_)};
}

void ModuleLabel::paintEvent(QPaintEvent*) {
    // Read once, so the symbol and the title match within a paint.
    const Appearance appearance = ApplicationAppearance::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    double x = 0;
    if (symbol_) {
        const double size = font_.pixelSize();
        const double w = SymbolImages::width(*symbol_, size).value_or(0);
        const QColor tint =
            hue_ ? toQColor(*hue_, appearance) : PopoverText::color(Tone::secondary, appearance);
        // Centred by height: a symbol of 12 in a label 16 high starts at 2.
        SymbolImages::paint(p, *symbol_, QRectF(0, (height() - size) / 2, w, size), tint);
        x = w + Theme::Space::xs;
    }
    p.setFont(font_);
    p.setPen(PopoverText::color(Tone::secondary, appearance));
    const QFontMetricsF metrics(font_);
    // A label narrower than its hint ends in an ellipsis, and the symbol keeps its full width.
    const QString elided =
        metrics.elidedText(PopoverText::text(title_), Qt::ElideRight, width() - x);
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, elided);
}

}  // namespace quillmere
