#include <gtest/gtest.h>

#include <QAccessible>
#include <QWidget>

#include "App/Pages/Qt/AccessibilityAnnouncement.h"

namespace quillmere {
namespace {

// Offscreen there is no assistive technology: the text is dropped and the
// window gains nothing.
TEST(AccessibilityAnnouncementTests, WithoutAScreenReaderNothingIsPosted) {
    ASSERT_FALSE(QAccessible::isActive());
    QWidget window;
    window.show();
    window.activateWindow();
    postAccessibilityAnnouncement("CPU moved to position 2 of 10");
    EXPECT_EQ(announcementLabel(&window), nullptr);
}

}  // namespace
}  // namespace quillmere
