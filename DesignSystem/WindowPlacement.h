#pragma once

#include <optional>

#include "Platform/ScreenRect.h"

namespace quillmere {

struct ScreenSize {
    int width = 0;
    int height = 0;

    friend bool operator==(const ScreenSize&, const ScreenSize&) = default;
};

// What the window manager draws around a window's content: its title bar
// and borders.
struct FrameMargins {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    friend bool operator==(const FrameMargins&, const FrameMargins&) = default;
};

// Where a window opens so that all of it can be seen: its frame inside the
// screen's usable area (the screen less its panels), never under a panel or
// past the screen's edge, on any screen from 1024 x 600 up. Every window of
// both programs opens through it; the window's content scrolls where the
// room is smaller than it would like.
namespace WindowPlacement {

// The frame most window managers draw (a title bar about 30 to 40 pixels
// high, thin borders), for a window that was never shown: its window
// manager has not told its frame yet. Rather a little too much than a
// title bar under the panel.
inline constexpr FrameMargins typicalFrame{4, 40, 4, 4};

struct Request {
    // The screen's usable area.
    ScreenRect workArea;
    // The size of the window's content it would like, and the least it is
    // made while the work area has room for that.
    ScreenSize preferred;
    ScreenSize minimum;
    // The frame around the content: the window manager's, once the window
    // was shown, else typicalFrame.
    FrameMargins frame = typicalFrame;
    // Where the content was (a saved frame, or where the user left it): kept
    // as far as it fits, else the window is centred in the work area.
    std::optional<ScreenRect> placed;
    // The width of a vertical scroll bar beside content that scrolls where
    // the room is lower than the content: the window is that much wider
    // whenever it is lower than it would like. None for content that makes
    // its own room.
    int scrollBar = 0;
};

// The room the work area leaves for a window's content inside that frame.
ScreenSize room(const ScreenRect& workArea, const FrameMargins& frame);

// The content's rectangle: the preferred size (or the placed one), at
// least the minimum while the room allows and never more than the room
// (with room for a scroll bar beside it where it is lower than it would
// like); placed where it was, moved the least that brings its frame inside
// the work area, or centred. Where the work area is smaller than the frame
// itself, the title bar stays inside, so the window can still be moved.
ScreenRect fit(const Request& request);

}  // namespace WindowPlacement

}  // namespace quillmere
