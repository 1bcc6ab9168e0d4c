#pragma once

class QWidget;

namespace quillmere {

// The ring a control of ours draws round itself while it has the keyboard
// focus, in the design system's focus colour, just inside its edge.
struct FocusRing {
    static constexpr double width = 2;
    static constexpr double radius = 4;

    // Paints the ring on `control` when it has the focus; nothing else.
    static void paintOn(QWidget& control);
};

}  // namespace quillmere
