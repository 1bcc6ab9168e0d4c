/*
 * Tests a presence flag that follows its readings only after they have held for a settling time,
 * so that a flickering tray host does not cause a change at each flicker. Time is driven by a
 * ManualExecutor, which makes the limit testable to the millisecond. The tests feed readings,
 * advance the executor and count the calls to onChanged.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

#include "App/MenuBar/SettledPresence.h"
#include "Platform/ManualExecutor.h"

namespace quillmere {
namespace {

using namespace std::chrono_literals;

constexpr Duration settling = 1s;

class SettledPresenceTests : public ::testing::Test {
protected:
    // The callback is attached after construction, so the starting value is not counted as a
    // change. Calling this again replaces the earlier object but leaves changes as it is.
    void make(bool present) {
        presence.emplace(main, settling, present);
        presence->onChanged = [this] { ++changes; };
    }

    std::shared_ptr<ManualExecutor> main = std::make_shared<ManualExecutor>();
    // Optional, so that a test can build it with its own starting value and destroy it while a
    // reading is pending.
    std::optional<SettledPresence> presence;
    int changes = 0;
};

TEST_F(SettledPresenceTests, AHostThatFlickersEveryTenthOfASecondChangesNothingUntilItStays) {
    make(true);
    // Gone and back every 100 ms for five seconds.
    bool reading = true;
    // The first pass reads false and the fiftieth reads true, so the loop ends on the settled
    // value. No reading lasts longer than 100 ms of the required 1 s.
    for (int i = 0; i < 50; ++i) {
        reading = !reading;
        presence->read(reading);
        main->advance(100ms);
    }
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(presence->present());

    // Then it stays away: one change, a second later.
    presence->read(false);
    // Tests both sides of the limit: nothing after 999 ms, the change at 1000 ms.
    main->advance(settling - 1ms);
    EXPECT_TRUE(presence->present());
    main->advance(1ms);
    EXPECT_FALSE(presence->present());
    EXPECT_EQ(changes, 1);
    main->advance(1min);
    EXPECT_EQ(changes, 1);
}

TEST_F(SettledPresenceTests, EachWayAReadingIsTakenOnceItHasHeld) {
    struct Case {
        const char* name;
        bool settled;
        bool reading;
        int changes;
    };
    for (const Case& c : {
             Case{"a host comes", false, true, 1},
             Case{"the host goes", true, false, 1},
             Case{"the same again", true, true, 0},
         }) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so the count must start again for each.
        changes = 0;
        make(c.settled);
        presence->read(c.reading);
        EXPECT_EQ(presence->present(), c.settled) << "not before it has held";
        main->advance(settling);
        EXPECT_EQ(presence->present(), c.reading);
        EXPECT_EQ(changes, c.changes);
    }
}

TEST_F(SettledPresenceTests, AResetIsTakenAtOnceAndDropsAReadingNotYetSettled) {
    make(true);
    presence->read(false);
    // Resetting to the value already held reports no change, but it must still cancel the pending
    // false, which would otherwise settle a second later.
    presence->reset(true);
    main->advance(settling);
    EXPECT_TRUE(presence->present());
    EXPECT_EQ(changes, 0);

    presence->reset(false);
    EXPECT_FALSE(presence->present());
    EXPECT_EQ(changes, 1);
}

TEST_F(SettledPresenceTests, NothingIsTakenOnceItIsGone) {
    make(true);
    presence->read(false);
    // This is the optional's own reset, which destroys the object, and not SettledPresence::reset.
    // The advance that follows passes the moment at which the pending reading would have settled.
    presence.reset();
    main->advance(settling);
    EXPECT_EQ(changes, 0);
}

}  // namespace
}  // namespace quillmere
