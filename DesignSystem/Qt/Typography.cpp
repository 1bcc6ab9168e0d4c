/*
 * Builds each named font from one of two bases, the desktop's general font or the family with
 * equal digit widths, and sends both through one helper that sets size, weight and slant.
 * Accessors that return a reference keep their font in a local static, so a desktop font changed
 * after the first call does not reach them; those that return a value build it on each call.
 */
#include "DesignSystem/Qt/Typography.h"

#include <QFontDatabase>

namespace quillmere::Theme {

namespace {

// Takes the font by value, so the caller's copy is untouched. The pixel size replaces any point
// size the base font carried, and the desktop's own weight and italics are overridden as well.
QFont sized(QFont font, int pixelSize, QFont::Weight weight) {
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    font.setItalic(false);
    return font;
}

QFont systemFont(int pixelSize, QFont::Weight weight = QFont::Normal) {
    return sized(QFontDatabase::systemFont(QFontDatabase::GeneralFont), pixelSize, weight);
}

QFont monospacedDigitFont(int pixelSize, QFont::Weight weight = QFont::Normal) {
    QFont font(Typography::monospacedDigitFamily());
    // Stay within the family: another sans with proportional digits would
    // make changing values jitter.
    font.setStyleHint(QFont::SansSerif, QFont::PreferMatch);
    return sized(font, pixelSize, weight);
}

}  // namespace

QString Typography::monospacedDigitFamily() {
    return QStringLiteral("DejaVu Sans");
}

const QFont& Typography::display() {
    // Initialised once even if threads race here, and the reference stays valid until static
    // objects are destroyed at exit.
    static const QFont font = monospacedDigitFont(40, QFont::Light);
    return font;
}

const QFont& Typography::displayUnit() {
    static const QFont font = systemFont(20);
    return font;
}

const QFont& Typography::hero() {
    static const QFont font = monospacedDigitFont(Size::largeTitle, QFont::Light);
    return font;
}

const QFont& Typography::heroUnit() {
    static const QFont font = systemFont(Size::title3);
    return font;
}

const QFont& Typography::title() {
    static const QFont font = systemFont(Size::title3, QFont::DemiBold);
    return font;
}

const QFont& Typography::headline() {
    static const QFont font = systemFont(Size::headline, QFont::DemiBold);
    return font;
}

const QFont& Typography::body() {
    static const QFont font = systemFont(Size::body);
    return font;
}

const QFont& Typography::caption() {
    static const QFont font = systemFont(Size::caption);
    return font;
}

QFont Typography::menuBarValue() {
    return monospacedDigitFont(Size::menuBar);
}

QFont Typography::menuBarStacked() {
    return monospacedDigitFont(9, QFont::Medium);
}

QFont Typography::chartLabel() {
    return monospacedDigitFont(Size::small);
}

QFont CommandPalette::fieldFont() {
    return systemFont(Typography::Size::title3);
}

}  // namespace quillmere::Theme
