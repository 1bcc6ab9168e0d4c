#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QWidget>

#include "App/Pages/Qt/AccessibilityAnnouncement.h"
#include "tests/SupportQt/HeardAccessibility.h"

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
    EXPECT_EQ(announcementNotice(&window), nullptr);
}

// Screen readers on Linux speak a notification that appears (Orca 43
// ignores a label that is renamed): every announcement, the same text again
// too, shows the window's notification anew under the text's name.
TEST(AccessibilityAnnouncementTests, EachAnnouncementShowsANotificationNamedByTheText) {
    QWidget window;
    window.show();
    QApplication::setActiveWindow(&window);
    testing::HeardAccessibility heard;
    ASSERT_EQ(QApplication::activeWindow(), &window);

    for (const char* text : {"Sorted by Memory, descending", "Sorted by Memory, descending"}) {
        postAccessibilityAnnouncement(text);
        QWidget* notice = announcementNotice(&window);
        ASSERT_NE(notice, nullptr);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(notice);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), QAccessible::Notification);
        EXPECT_EQ(accessible->text(QAccessible::Name), QString::fromUtf8(text));
        EXPECT_FALSE(accessible->state().invisible);
        EXPECT_EQ(notice->focusPolicy(), Qt::NoFocus);
    }
    EXPECT_EQ(heard.about(announcementNotice(&window), QAccessible::ObjectShow).size(), 2u);
}

}  // namespace
}  // namespace quillmere
