#include "App/SharedViews/Qt/PopoverText.h"

#include <QFontMetricsF>

#include <cmath>

#include "DesignSystem/Qt/ApplicationAppearance.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/SystemColors.h"

namespace quillmere::PopoverText {

QColor color(Tone tone, const Appearance& appearance) {
    const SystemColors colors = SystemColors::of(appearance);
    switch (tone) {
        case Tone::primary:
            return toQColor(colors.label);
        case Tone::secondary:
            return toQColor(colors.secondaryLabel);
        case Tone::tertiary:
            return toQColor(colors.tertiaryLabel);
    }
    return toQColor(colors.label);
}

QColor color(Tone tone) {
    return color(tone, ApplicationAppearance::current());
}

QFont monospacedDigits(QFont font) {
    font.setFamily(Theme::Typography::monospacedDigitFamily());
    return font;
}

QFont withWeight(QFont font, QFont::Weight weight) {
    font.setWeight(weight);
    return font;
}

QString text(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

int lineHeight(const QFont& font) {
    const QFontMetricsF metrics(font);
    return static_cast<int>(std::ceil(metrics.ascent() + metrics.descent()));
}

}  // namespace quillmere::PopoverText
