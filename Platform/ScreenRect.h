#pragma once

namespace quillmere {

// A rectangle on the desktop, in whole pixels, by its top-left corner with y
// growing downwards, as X, Sway and window managers give them. (A view's own
// geometry, y growing upwards, is a LayoutRect.)
struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    int right() const { return x + width; }
    int bottom() const { return y + height; }
    // The middle, which may fall between two pixels.
    double midX() const { return x + width / 2.0; }
    double midY() const { return y + height / 2.0; }

    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

}  // namespace quillmere
