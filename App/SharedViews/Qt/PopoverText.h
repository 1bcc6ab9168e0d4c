#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

#include <optional>
#include <string>

#include "DesignSystem/Appearance.h"
#include "DesignSystem/DynamicColor.h"

// What the popovers' building blocks share: the toolkit's text tones resolved
// for the appearance of each paint, fonts with monospaced digits, and the
// conversion of ready texts. Main thread only.
namespace quillmere::PopoverText {

// The hierarchical text colours.
enum class Tone { primary, secondary, tertiary };

QColor color(Tone tone, const Appearance& appearance);
QColor color(Tone tone);  // for the app's appearance now
DynamicColor dynamicColor(Tone tone);

// Gives the widget's text (its window-text role) the tone, in every
// appearance the app switches to while the widget lives.
void setTone(QWidget& widget, Tone tone);

// The same font in the family whose digits all have one width.
QFont monospacedDigits(QFont font);
QFont withWeight(QFont font, QFont::Weight weight);

QString text(const std::string& s);

// The height of one line of the font, rounded up.
int lineHeight(const QFont& font);

}  // namespace quillmere::PopoverText
