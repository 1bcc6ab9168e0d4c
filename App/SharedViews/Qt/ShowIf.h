#pragma once

#include <QWidget>

namespace quillmere {

// Shows or hides a widget only when that changes, so a view refilled with
// every new reading does not post a layout request each time. Nothing for
// no widget.
inline void showIf(QWidget* widget, bool shown) {
    if (widget && widget->isVisibleTo(widget->parentWidget()) != shown) {
        widget->setVisible(shown);
    }
}

}  // namespace quillmere
