#pragma once

class QWidget;

namespace quillmere {

// A page that places the keyboard itself when it takes it: on the control
// it left, on the one that took that control's place, on its search. The
// window hands the keyboard straight to that control rather than to the
// page, so the control's focus is the last one a screen reader is told of;
// the page's own focus, handed on from inside it, would be told after.
class PageKeyboardEntry {
public:
    virtual ~PageKeyboardEntry() = default;

    // The control to take the keyboard now; none leaves it to the window,
    // which gives it to the page's first control.
    virtual QWidget* keyboardEntry() = 0;
};

}  // namespace quillmere
