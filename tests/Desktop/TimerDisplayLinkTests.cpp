#include <gtest/gtest.h>

#include <memory>

#include <QMetaObject>
#include <QTimer>

#include "App/Desktop/FrameClock.h"
#include "App/Desktop/Qt/TimerDisplayLink.h"
#include "App/Foundation/Qt/QtMainExecutor.h"

namespace quillmere {
namespace {

// One timer expiry, delivered as the event loop would.
void expire(const TimerDisplayLink& link) {
    QMetaObject::invokeMethod(const_cast<QTimer*>(&link.timer()), "timeout");
}

TEST(TimerDisplayLinkTests, RunsAtThirtyFramesOnlyWhileTheClockHasWork) {
    auto main = std::make_shared<QtMainExecutor>();
    auto clock = FrameClock::create(main);
    int frames = 0;
    clock->onFrame = [&] { ++frames; };
    TimerDisplayLinkSource source;
    clock->attach(source);
    const auto* link = dynamic_cast<const TimerDisplayLink*>(clock->link());
    ASSERT_NE(link, nullptr);
    EXPECT_FALSE(link->timer().isActive()) << "attached paused";
    EXPECT_EQ(link->timer().interval(), 34) << "never faster than 30 a second";

    clock->setVisible(true);
    EXPECT_TRUE(link->timer().isActive());
    expire(*link);
    EXPECT_EQ(frames, 1);
    EXPECT_FALSE(link->timer().isActive()) << "nothing dirty after the frame";

    clock->markDirty();
    EXPECT_TRUE(link->timer().isActive());
    clock->setVisible(false);
    EXPECT_FALSE(link->timer().isActive());
}

TEST(TimerDisplayLinkTests, AnInvalidatedLinkNeverTicksNorRestarts) {
    int ticks = 0;
    TimerDisplayLink link([&] { ++ticks; }, FrameRateRange{1, 30, 30});
    link.setPaused(false);
    expire(link);
    EXPECT_EQ(ticks, 1);
    link.invalidate();
    EXPECT_TRUE(link.isPaused());
    link.setPaused(false);
    EXPECT_TRUE(link.isPaused());
    expire(link);
    EXPECT_EQ(ticks, 1);
}

}  // namespace
}  // namespace quillmere
