#pragma once

class QFocusEvent;
class QWidget;

namespace quillmere {

// The ring a control of ours draws round itself while it has the keyboard
// focus, in the design system's focus colour, just inside its edge.
struct FocusRing {
    static constexpr double width = 2;
    static constexpr double radius = 4;

    // Paints the ring on `control` when it has the focus; nothing else.
    static void paintOn(QWidget& control);
    // Paints the ring on `surface` whoever has the focus: for a control that
    // draws on a child of its own (a table's viewport), asked while the
    // control has it.
    static void paintInside(QWidget& surface);
    // Draws the ring over `control` and all it holds while it has the focus,
    // for a control its own children cover, such as a scroll area; as
    // showsAfter says, not after a click. The ring takes no click and is
    // nothing a screen reader meets.
    static void drawOver(QWidget& control);
    // Whether a control that paints the ring only where the keyboard took
    // the focus shows it once the focus came in by `event`, `shown` being
    // whether it did: not after a click or a popup's closing, and as before
    // where the window put the focus back on opening or coming back.
    static bool showsAfter(const QFocusEvent& event, bool shown);
};

}  // namespace quillmere
