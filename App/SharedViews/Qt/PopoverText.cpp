/*
 * Maps each tone to a dynamic system colour in one place, dynamicColor. The color functions
 * resolve it to a fixed QColor for painting code, while setTone hands the dynamic colour itself to
 * the palette. The rest are small font and string helpers that work on copies and keep no state.
 */
#include "App/SharedViews/Qt/PopoverText.h"

#include <QFontMetricsF>

#include <cmath>

#include "DesignSystem/Qt/ApplicationAppearance.h"
#include "DesignSystem/Qt/DynamicPalette.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/SystemColors.h"

namespace quillmere::PopoverText {

DynamicColor dynamicColor(Tone tone) {
    switch (tone) {
        case Tone::primary:
            return DynamicColor::system(&SystemColors::label);
        case Tone::secondary:
            return DynamicColor::system(&SystemColors::secondaryLabel);
        case Tone::tertiary:
            return DynamicColor::system(&SystemColors::tertiaryLabel);
    }
    // Reached only by a value outside the enum, which gets the primary colour.
    return DynamicColor::system(&SystemColors::label);
}

QColor color(Tone tone, const Appearance& appearance) {
    return toQColor(dynamicColor(tone), appearance);
}

// The result is a snapshot: fetch it again at each paint rather than keeping it.
QColor color(Tone tone) {
    return color(tone, ApplicationAppearance::current());
}

void setTone(QWidget& widget, Tone tone) {
    DynamicPalette::setColor(widget, QPalette::WindowText, dynamicColor(tone));
}

QFont monospacedDigits(QFont font) {
    font.setFamily(Theme::Typography::monospacedDigitFamily());
    return font;
}

QFont withWeight(QFont font, QFont::Weight weight) {
    font.setWeight(weight);
    return font;
}

// Passing the length keeps any zero bytes inside the string, where a plain C string would end.
QString text(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

int lineHeight(const QFont& font) {
    const QFontMetricsF metrics(font);
    // The sum is rounded, not its parts: 11.2 and 2.3 give 14, where rounding each would give 15.
    // Leading is left out.
    return static_cast<int>(std::ceil(metrics.ascent() + metrics.descent()));
}

}  // namespace quillmere::PopoverText
