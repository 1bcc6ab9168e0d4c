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

// A reading that dirties the window after a rest is drawn as soon as the
// event loop is idle, not one interval later, which woke the GUI thread a
// second time for each reading; the link still never ticks twice within an
// interval.
TEST(TimerDisplayLinkTests, TheFirstTickAfterARestComesAtOnceAndTheRateStaysCapped) {
    using namespace std::chrono_literals;
    auto now = std::chrono::steady_clock::time_point(100s);
    int ticks = 0;
    TimerDisplayLink link([&] { ++ticks; }, FrameRateRange{1, 30, 30}, [&] { return now; });

    struct Case {
        const char* what;
        std::chrono::milliseconds sinceLastTick;
        int wait;
    };
    const Case cases[] = {
        {"a second after the last tick: at once", 1000ms, 0},
        {"exactly an interval after: at once", 34ms, 0},
        {"10 ms after: the rest of the interval", 10ms, 24},
        {"right after: the whole interval", 0ms, 34},
    };
    link.setPaused(false);
    EXPECT_EQ(link.timer().interval(), 0) << "never ticked: at once";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expire(link);  // a tick, then nothing left to draw
        EXPECT_EQ(link.timer().interval(), 34) << "ticking on: at the rate";
        link.setPaused(true);
        now += c.sinceLastTick;
        link.setPaused(false);
        EXPECT_EQ(link.timer().interval(), c.wait);
    }
    EXPECT_EQ(ticks, 4);
    EXPECT_EQ(link.intervalMilliseconds(), 34);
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
