#pragma once

#include <chrono>
#include <string_view>
#include <vector>

class QWidget;

namespace quillmere {

class MainExecutor;

// Tells a screen reader `text` without moving its focus. Qt has no
// announcement request; screen readers on Linux speak a notification that
// appears, so every announcement shows a notification element of its own in
// the active window, invisible and named `text` (Orca says "notification"
// and the text). A new announcement leaves the ones before it alone, so one
// the screen reader has not read yet is still read; each is taken out of the
// window once it has had time to be read, so no old text stays where a
// screen reader's review of the window would meet it. Without an active
// assistive technology, or while the app is not the active one, the text is
// dropped (logged at debug); while the app is active but none of its
// windows is (a dialog has just closed), it goes to the app's first shown
// window. Main thread only.
void postAccessibilityAnnouncement(std::string_view text);
// The same, the element taken out through `main`.
void postAccessibilityAnnouncement(std::string_view text, MainExecutor& main);

// How long an announcement's element stays in the window.
inline constexpr std::chrono::seconds announcementLifetime{10};

// The elements of the announcements of `window` still in it, oldest first.
std::vector<QWidget*> announcementNotices(const QWidget* window);

}  // namespace quillmere
