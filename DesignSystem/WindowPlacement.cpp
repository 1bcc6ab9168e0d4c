#include "DesignSystem/WindowPlacement.h"

#include <algorithm>

namespace quillmere::WindowPlacement {

namespace {

// The length along one axis: the wish, at least the minimum, at most the
// room (an empty room still leaves one pixel).
int length(int wish, int minimum, int room) {
    return std::max(1, std::min(std::max(wish, minimum), room));
}

// The content's start along one axis: its frame, `before` and `after` the
// content, inside [low, high) when it fits; else starting at `low`.
int start(int wish, int size, int before, int after, int low, int high) {
    const int latest = high - after - size;
    const int earliest = low + before;
    return std::max(earliest, std::min(wish, latest));
}

}  // namespace

ScreenSize room(const ScreenRect& workArea, const FrameMargins& frame) {
    return {std::max(0, workArea.width - frame.left - frame.right),
            std::max(0, workArea.height - frame.top - frame.bottom)};
}

ScreenRect fit(const Request& request) {
    const ScreenRect& area = request.workArea;
    const FrameMargins& frame = request.frame;
    const ScreenSize space = room(area, frame);
    const ScreenSize wish = request.placed
                                ? ScreenSize{request.placed->width, request.placed->height}
                                : request.preferred;
    const int height = length(wish.height, request.minimum.height, space.height);
    const int scrollBar = height < wish.height ? request.scrollBar : 0;
    const int width = length(wish.width + scrollBar, request.minimum.width, space.width);
    // Centred: the whole frame in the middle of the work area.
    const int frameWidth = width + frame.left + frame.right;
    const int frameHeight = height + frame.top + frame.bottom;
    const int centredX = area.x + (area.width - frameWidth) / 2 + frame.left;
    const int centredY = area.y + (area.height - frameHeight) / 2 + frame.top;
    const int x = request.placed ? request.placed->x : centredX;
    const int y = request.placed ? request.placed->y : centredY;
    return {start(x, width, frame.left, frame.right, area.x, area.right()),
            start(y, height, frame.top, frame.bottom, area.y, area.bottom()), width, height};
}

}  // namespace quillmere::WindowPlacement
