#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QWidget>

#include <chrono>

#include "App/Pages/Qt/AccessibilityAnnouncement.h"
#include "Platform/ManualExecutor.h"
#include "tests/SupportQt/HeardAccessibility.h"

namespace quillmere {
namespace {

using namespace std::chrono_literals;

// Offscreen there is no assistive technology: the text is dropped and the
// window gains nothing.
TEST(AccessibilityAnnouncementTests, WithoutAScreenReaderNothingIsPosted) {
    ASSERT_FALSE(QAccessible::isActive());
    QWidget window;
    window.show();
    window.activateWindow();
    ManualExecutor main;
    postAccessibilityAnnouncement("CPU moved to position 2 of 10", main);
    EXPECT_TRUE(announcementNotices(&window).empty());
}

// Screen readers on Linux speak a notification that appears (Orca 43
// ignores a label that is renamed). Each announcement, the same text again
// too, shows a notification of its own named by its text; one that came
// before keeps its text, as the screen reader may not have read it yet.
TEST(AccessibilityAnnouncementTests, EachAnnouncementShowsANotificationOfItsOwn) {
    QWidget window;
    window.show();
    QApplication::setActiveWindow(&window);
    testing::HeardAccessibility heard;
    ASSERT_EQ(QApplication::activeWindow(), &window);
    ManualExecutor main;

    const QStringList texts = {"Sorted by CPU, descending", "Sorted by Memory, descending",
                               "Sorted by Memory, descending"};
    for (const QString& text : texts) {
        postAccessibilityAnnouncement(text.toStdString(), main);
    }
    const auto notices = announcementNotices(&window);
    ASSERT_EQ(notices.size(), 3u);
    for (std::size_t i = 0; i < notices.size(); ++i) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(notices[i]);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), QAccessible::Notification);
        EXPECT_EQ(accessible->text(QAccessible::Name), texts[static_cast<int>(i)]);
        EXPECT_FALSE(accessible->state().invisible);
        EXPECT_EQ(notices[i]->focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(heard.about(notices[i], QAccessible::ObjectShow).size(), 1u);
    }
}

// An announcement leaves the window once it has had time to be read, so a
// screen reader reviewing the window later meets no old text; one made
// later stays its own time.
TEST(AccessibilityAnnouncementTests, AnAnnouncementLeavesTheWindowAfterAWhile) {
    QWidget window;
    window.show();
    QApplication::setActiveWindow(&window);
    testing::HeardAccessibility heard;
    ManualExecutor main;

    postAccessibilityAnnouncement("CPU moved to position 2 of 9", main);
    main.advance(announcementLifetime / 2);
    postAccessibilityAnnouncement("Memory moved to position 3 of 9", main);
    ASSERT_EQ(announcementNotices(&window).size(), 2u);

    main.advance(announcementLifetime / 2 - 1ms);
    EXPECT_EQ(announcementNotices(&window).size(), 2u);
    main.advance(1ms);
    auto left = announcementNotices(&window);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(left[0])->text(QAccessible::Name),
              QStringLiteral("Memory moved to position 3 of 9"));
    main.advance(announcementLifetime);
    EXPECT_TRUE(announcementNotices(&window).empty());
}

}  // namespace
}  // namespace quillmere
