#pragma once

#include <QSize>

class QWidget;

namespace quillmere {

// Opens a top-level window whole on its screen, through WindowPlacement:
// the toolkit's side of it, which reads the screen's usable area and the
// frame the window manager draws, and sizes and places the window.
namespace ScreenFit {

// Sizes `window` to `preferred` (at least `minimum` where the room allows,
// lowering the window's own minimum where it does not) and places it: where
// it is when `keepPlace` (a saved frame, or where the user left it), moved
// only as far as it must, else centred. On the screen its place lies on, or
// the primary screen.
void place(QWidget& window, QSize preferred, QSize minimum, bool keepPlace);

}  // namespace ScreenFit

}  // namespace quillmere
