// A popover on GNOME Shell's Wayland covers the rest of the desktop while it
// shows, since the X server hears of no press outside it there: which
// popovers cover it, that the popover's own frame stays open as it moves and
// grows, that a press on the cover closes the popover after the press's
// event, and that the cover goes with the popover.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

#include "App/MenuBar/Qt/PopoverViews.h"
#include "App/MenuBar/Qt/PressCover.h"
#include "App/MenuBar/Qt/QtPopoverHost.h"
#include "Platform/ManualExecutor.h"
#include "tests/SupportQt/EventLoopWaits.h"

namespace quillmere {
namespace {

// A popover 300×200 of `kind`, asked to cover the desktop or not, and its
// closings.
struct CoverFixture {
    CoverFixture(QtPopoverHost::Kind kind, std::optional<bool> covers) : host(kind) {
        auto widget = std::make_unique<QWidget>();
        widget->setFixedSize(300, 200);
        content = widget.get();
        host.setContent(std::make_unique<QtPopoverContent>(std::move(widget)));
        host.setClock(clock);
        if (covers) {
            host.setCoverSource([covers] { return *covers; });
        }
        host.setEvents({.didClose = [this] { ++closings; }});
    }

    // The app's cover that shows, if one does.
    static PressCover* shownCover() {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* cover = qobject_cast<PressCover*>(window);
            if (cover != nullptr && cover->isVisible()) {
                return cover;
            }
        }
        return nullptr;
    }

    std::shared_ptr<ManualExecutor> clock = std::make_shared<ManualExecutor>();
    QtPopoverHost host;
    QWidget* content = nullptr;
    int closings = 0;
};

// A click on an item near the top bar's right end.
PopoverAnchor belowTheTopBar() {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    return {static_cast<double>(screen.right() - 10), static_cast<double>(screen.top() + 16)};
}

// Where a press lands on the empty desktop (bottom left) and on the top
// bar's clock (the middle of the screen's top edge).
QPoint onTheDesktop() {
    return QGuiApplication::primaryScreen()->geometry().bottomLeft() + QPoint(20, -20);
}
QPoint onTheClock() {
    return QPoint(QGuiApplication::primaryScreen()->geometry().center().x(), 15);
}

TEST(PressCoverTest, OnlyAKeyWindowAskedToCoverTheDesktopDoesWhileItShows) {
    struct Row {
        const char* name;
        QtPopoverHost::Kind kind;
        std::optional<bool> covers;
        bool covered;
    };
    const Row rows[] = {
        {"a key window on GNOME's Wayland", QtPopoverHost::Kind::keyWindow, true, true},
        {"a key window elsewhere", QtPopoverHost::Kind::keyWindow, false, false},
        {"a key window never asked", QtPopoverHost::Kind::keyWindow, std::nullopt, false},
        {"a popup, which holds the pointer", QtPopoverHost::Kind::popup, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CoverFixture f(row.kind, row.covers);
        f.host.show(belowTheTopBar());
        PressCover* cover = CoverFixture::shownCover();
        ASSERT_EQ(cover != nullptr, row.covered);
        if (cover != nullptr) {
            const QRect popover = f.host.frameGeometry();
            ASSERT_FALSE(popover.contains(onTheDesktop()) || popover.contains(onTheClock()));
            EXPECT_EQ(cover->geometry(), QGuiApplication::primaryScreen()->virtualGeometry());
            EXPECT_EQ(cover->open(), popover);
            EXPECT_FALSE(cover->mask().intersects(popover.translated(-cover->pos())))
                << "the cover takes presses meant for the popover";
            EXPECT_TRUE(cover->mask().contains(onTheDesktop() - cover->pos()));
            EXPECT_TRUE(cover->mask().contains(onTheClock() - cover->pos()));
        }
        f.host.performClose();
        EXPECT_EQ(CoverFixture::shownCover(), nullptr) << "the cover outlived the popover";
    }
}

// A press on the desktop or the top bar closes the popover once the press's
// event is over. The cover then stays a double click's time at the press's
// place only, and takes the rest of the double click there: on GNOME a
// double click on the item closes its popover, and its second press would
// otherwise reach the item as a click, which opens the shell's menu. The
// next showing covers the desktop again.
TEST(PressCoverTest, APressOnTheCoverClosesThePopoverAndTakesTheRestOfItsDoubleClick) {
    CoverFixture f(QtPopoverHost::Kind::keyWindow, true);
    for (const QPoint at : {onTheDesktop(), onTheClock()}) {
        SCOPED_TRACE(at.y());
        f.host.show(belowTheTopBar());
        PressCover* cover = CoverFixture::shownCover();
        ASSERT_NE(cover, nullptr);
        cover->setDoubleClickInterval(std::chrono::milliseconds(400));
        const int closedBefore = f.closings;
        QTest::mousePress(cover, Qt::LeftButton, {}, at - cover->pos());
        EXPECT_TRUE(f.host.isShown()) << "closed in the middle of the press's event";
        f.clock->runUntilIdle();
        EXPECT_FALSE(f.host.isShown());
        EXPECT_EQ(f.closings, closedBefore + 1);

        ASSERT_EQ(CoverFixture::shownCover(), cover) << "nothing takes the double click's rest";
        EXPECT_FALSE(cover->covers());
        const QRegion left = cover->mask().translated(cover->pos());
        EXPECT_TRUE(left.contains(at + QPoint(3, -2)));
        EXPECT_FALSE(left.contains(at + QPoint(40, 0))) << "presses elsewhere are taken too";
        f.clock->advance(std::chrono::milliseconds(150));
        QTest::mousePress(cover, Qt::LeftButton, {}, at + QPoint(3, -2) - cover->pos());
        f.clock->runUntilIdle();
        EXPECT_EQ(f.closings, closedBefore + 1);
        f.clock->advance(std::chrono::milliseconds(250));
        EXPECT_EQ(CoverFixture::shownCover(), nullptr) << "the cover outlived the double click";
    }
}

// The popover opens again while the rest of a double click is awaited: the
// whole desktop is covered again, and stays covered after that time.
TEST(PressCoverTest, APopoverOpenedDuringTheDoubleClickIsCoveredAgain) {
    CoverFixture f(QtPopoverHost::Kind::keyWindow, true);
    f.host.show(belowTheTopBar());
    PressCover* cover = CoverFixture::shownCover();
    ASSERT_NE(cover, nullptr);
    cover->setDoubleClickInterval(std::chrono::milliseconds(400));
    QTest::mousePress(cover, Qt::LeftButton, {}, onTheDesktop() - cover->pos());
    f.clock->runUntilIdle();
    ASSERT_FALSE(f.host.isShown());
    f.host.show(belowTheTopBar());
    f.clock->advance(std::chrono::milliseconds(400));
    ASSERT_EQ(CoverFixture::shownCover(), cover);
    EXPECT_TRUE(cover->covers());
    EXPECT_TRUE(cover->mask().contains(onTheClock() - cover->pos()));
    QTest::mousePress(cover, Qt::LeftButton, {}, onTheClock() - cover->pos());
    f.clock->runUntilIdle();
    EXPECT_FALSE(f.host.isShown());
}

// The popover's content grows while it shows: its new frame stays open.
TEST(PressCoverTest, TheCoverLeavesTheGrownPopoverOpen) {
    CoverFixture f(QtPopoverHost::Kind::keyWindow, true);
    f.host.show(belowTheTopBar());
    f.content->setFixedSize(360, 420);
    ASSERT_TRUE(testing::waitUntil([&] { return f.host.height() >= 420; }));
    PressCover* cover = CoverFixture::shownCover();
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->open(), f.host.frameGeometry());
    EXPECT_FALSE(cover->mask().intersects(f.host.frameGeometry().translated(-cover->pos())));
    f.host.performClose();
}

}  // namespace
}  // namespace quillmere
