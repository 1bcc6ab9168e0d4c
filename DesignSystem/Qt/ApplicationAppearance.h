#pragma once

#include <QPalette>

#include "DesignSystem/Appearance.h"

namespace quillmere {

// The appearance the whole app shows: the one colours resolve for when a
// painter asks for no other, and the application palette that plain widgets
// draw with. Applying a new appearance sets the palette, and Qt tells every
// widget (a palette-change event and a repaint), so views follow light and
// dark mode without watching anything themselves.
//
// Main thread only.
class ApplicationAppearance {
public:
    static Appearance current();

    // Makes `appearance` current and, when a QApplication exists, sets its
    // palette. Applying the current appearance again changes nothing.
    static void apply(const Appearance& appearance);

    // The palette of an appearance, from the desktop colour table.
    static QPalette palette(const Appearance& appearance);
};

}  // namespace quillmere
