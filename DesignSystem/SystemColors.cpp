/*
 * Picks a full set of colours for the light or dark look, then raises the alpha of labels and
 * separators when more contrast is asked for.
 */
#include "DesignSystem/SystemColors.h"

namespace quillmere {

namespace {

// Sets the same members as darkColors; one added to only one of the two would keep its default in
// the other look.
SystemColors lightColors() {
    SystemColors c;
    c.blue = Rgba::fromHex(0x007AFF);
    c.indigo = Rgba::fromHex(0x5856D6);
    c.purple = Rgba::fromHex(0xAF52DE);
    c.teal = Rgba::fromHex(0x30B0C7);
    c.green = Rgba::fromHex(0x34C759);
    c.brown = Rgba::fromHex(0xA2845E);
    c.cyan = Rgba::fromHex(0x32ADE6);
    c.yellow = Rgba::fromHex(0xFFCC00);
    c.orange = Rgba::fromHex(0xFF9500);
    c.red = Rgba::fromHex(0xFF3B30);
    c.windowBackground = Rgba::fromHex(0xECECEC);
    c.controlBackground = Rgba::fromHex(0xFFFFFF);
    // Labels are translucent, so they take on some of what lies beneath: black at 0.85 on white
    // comes out as grey 38 of 255.
    c.label = Rgba::black(0.85);
    c.secondaryLabel = Rgba::black(0.5);
    c.tertiaryLabel = Rgba::black(0.26);
    c.quaternaryLabel = Rgba::black(0.10);
    c.separator = Rgba::black(0.10);
    c.selectedContentBackground = Rgba::fromHex(0x0063E1);
    c.alternateSelectedControlText = Rgba::white();
    return c;
}

SystemColors darkColors() {
    SystemColors c;
    c.blue = Rgba::fromHex(0x0A84FF);
    c.indigo = Rgba::fromHex(0x5E5CE6);
    c.purple = Rgba::fromHex(0xBF5AF2);
    c.teal = Rgba::fromHex(0x40C8E0);
    c.green = Rgba::fromHex(0x30D158);
    c.brown = Rgba::fromHex(0xAC8E68);
    c.cyan = Rgba::fromHex(0x64D2FF);
    c.yellow = Rgba::fromHex(0xFFD60A);
    c.orange = Rgba::fromHex(0xFF9F0A);
    c.red = Rgba::fromHex(0xFF453A);
    c.windowBackground = Rgba::fromHex(0x323232);
    c.controlBackground = Rgba::fromHex(0x1E1E1E);
    c.label = Rgba::white(0.85);
    c.secondaryLabel = Rgba::white(0.55);
    c.tertiaryLabel = Rgba::white(0.25);
    c.quaternaryLabel = Rgba::white(0.10);
    c.separator = Rgba::white(0.10);
    c.selectedContentBackground = Rgba::fromHex(0x0058D0);
    c.alternateSelectedControlText = Rgba::white();
    return c;
}

}  // namespace

SystemColors SystemColors::of(const Appearance& appearance) {
    SystemColors c = appearance.isDark() ? darkColors() : lightColors();
    // Only alpha changes, so labels stay black on light and white on dark, and both looks end with
    // the same values: secondaryLabel goes from 0.5 or 0.55 to 0.7. quaternaryLabel and separator
    // both start at 0.10 but part here.
    if (appearance.increasedContrast) {
        c.label.alpha = 1;
        c.secondaryLabel.alpha = 0.7;
        c.tertiaryLabel.alpha = 0.45;
        c.quaternaryLabel.alpha = 0.25;
        c.separator.alpha = 0.35;
    }
    return c;
}

}  // namespace quillmere
