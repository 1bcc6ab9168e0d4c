#pragma once

#include <string_view>

class QWidget;

namespace quillmere {

// Tells a screen reader `text` without moving its focus. Qt has no
// announcement request, so this renames a hidden label of the active window
// and reports the name change, which readers speak. Without an active
// assistive technology, or without an active window, the text is dropped
// (logged at debug). Main thread only.
void postAccessibilityAnnouncement(std::string_view text);

// The label the announcements of `window` go through; none until the first
// announcement reached it.
QWidget* announcementLabel(const QWidget* window);

}  // namespace quillmere
