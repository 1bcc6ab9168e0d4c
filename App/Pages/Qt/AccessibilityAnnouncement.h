#pragma once

#include <string_view>

class QWidget;

namespace quillmere {

// Tells a screen reader `text` without moving its focus. Qt has no
// announcement request; screen readers on Linux speak a notification that
// appears, so the active window gets an invisible notification element that
// is hidden, renamed `text` and shown again for every announcement (Orca
// says "notification" and the text). Without an active assistive
// technology, or while the app is not the active one, the text is dropped
// (logged at debug); while the app is active but none of its windows is (a
// dialog has just closed), it goes to the app's first shown window. Main
// thread only.
void postAccessibilityAnnouncement(std::string_view text);

// The element the announcements of `window` go through; none until the
// first announcement reached it.
QWidget* announcementNotice(const QWidget* window);

}  // namespace quillmere
