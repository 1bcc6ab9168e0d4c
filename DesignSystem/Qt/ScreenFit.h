#pragma once

#include <QSize>

#include <memory>

class QWidget;

namespace quillmere {

class SwayCompositor;

// Opens a top-level window whole on its screen, through WindowPlacement:
// the toolkit's side of it, which reads the screen's usable area and the
// frame the window manager draws, and sizes and places the window.
//
// Under Sway the X screen's usable area is the whole output: Sway's bars
// keep their strip of it on Wayland, where X never hears of them. Only Sway
// can tell that strip, and the window does not wait for it: it opens at
// once as X sees the screen, and is fitted once more into the part of its
// output the bars leave when Sway answers.
namespace ScreenFit {

// Sizes `window` to `preferred` (at least `minimum` where the room allows,
// lowering the window's own minimum where it does not) and places it: where
// it is when `keepPlace` (a saved frame, or where the user left it), moved
// only as far as it must, else centred. On the screen its place lies on, or
// the primary screen; under the Sway the session runs in, fitted again once
// Sway says what its bars leave.
void place(QWidget& window, QSize preferred, QSize minimum, bool keepPlace);

// The same under `compositor` (none: a desktop without Sway).
void place(QWidget& window, QSize preferred, QSize minimum, bool keepPlace,
           std::shared_ptr<const SwayCompositor> compositor);

// A window that takes its size from its content, which scrolls where the
// room is lower than it: sized to `content`, `scrollBar` wider where it is
// lower, and placed: centred when it is not shown; when it is (its content
// grew or shrank), its corner kept as far as its frame stays inside the
// usable area, else moved the least that brings it inside.
void fitContent(QWidget& window, QSize content, int scrollBar);

void fitContent(QWidget& window, QSize content, int scrollBar,
                std::shared_ptr<const SwayCompositor> compositor);

}  // namespace ScreenFit

}  // namespace quillmere
