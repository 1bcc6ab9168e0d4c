/*
 * Drives a frame state and a frame clock by hand, with a fake display link and a manual executor
 * in place of a screen and an event loop. A model's notice marks the state dirty and wakes the
 * clock; the clock lets the link run while the window is visible and there is work; a fired frame
 * calls onFrame, which refreshes the state and so reads the model. Read counts, revisions, pauses
 * and signposts show how often each step really ran. A clock test has to call attach() before it
 * can fire a link.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "App/Desktop/FrameClock.h"
#include "App/Desktop/FrameState.h"
#include "App/Foundation/Observers.h"
#include "Platform/ManualExecutor.h"
#include "Platform/RecordingSinks.h"
#include "tests/Desktop/FakeDisplayLink.h"

namespace quillmere {
namespace {

using testing::FakeDisplayLinkSource;

// A model with an Observers list and a value the state reads.
struct CounterModel {
    int value = 0;
    int reads = 0;
    Observers observers;
    template <class Owner, class Handle>
    ObserverToken observe(const std::shared_ptr<Owner>& owner, Handle handle) {
        return observers.add(owner, std::move(handle));
    }
    void change() {
        ++value;
        observers.notify();
    }
};

// Members are built in the order declared, and later ones use earlier ones: the source and the
// clock take the executor, the state's reader takes the model. A line moved up past what it uses
// would read a member that isn't built yet.
struct ClockFixture {
    std::shared_ptr<ManualExecutor> main = std::make_shared<ManualExecutor>();
    FakeDisplayLinkSource source{main};
    std::shared_ptr<FrameClock> clock = FrameClock::create(main);
    std::shared_ptr<CounterModel> model = std::make_shared<CounterModel>();
    // The reader owns a share of the model and counts its own calls, so reads tells how often the
    // state really looked.
    std::shared_ptr<FrameState<int>> state = FrameState<int>::create([m = model] {
        ++m->reads;
        return m->value;
    });
    int frames = 0;

    ClockFixture() {
        // Held weakly, so the state's wake callback doesn't keep the clock alive; once the clock
        // is gone, a notice wakes nothing.
        std::weak_ptr<FrameClock> weakClock = clock;
        state->bind({FrameState<int>::observing(model)}, [weakClock] {
            if (auto c = weakClock.lock()) {
                c->markDirty();
            }
        });
        // Captures the fixture's address, so a fixture must stay where it was built.
        clock->onFrame = [this] {
            ++frames;
            state->refresh();
        };
    }

    testing::FakeDisplayLink& link() { return source.latest(); }
};

std::vector<std::string> clockEvents(const SignpostCapture& capture) {
    return capture.names(SignpostKind::event, "frame-clock");
}

// create() reads the model once, which is why the count is 1 before anything is dirty. From 7, ten
// changes make 17, fetched by one further read at revision 1; the second refresh in a row finds
// the state clean.
TEST(FrameStateTests, ReadsAtOnceAndRefreshesOnlyWhenDirty) {
    auto model = std::make_shared<CounterModel>();
    model->value = 7;
    auto state = FrameState<int>::create([model] {
        ++model->reads;
        return model->value;
    });
    EXPECT_EQ(state->value(), 7);
    EXPECT_EQ(state->revision(), 0);
    EXPECT_FALSE(state->isDirty());

    state->refresh();  // clean: nothing is re-read
    EXPECT_EQ(model->reads, 1);
    EXPECT_EQ(state->revision(), 0);

    int wakes = 0;
    state->bind({FrameState<int>::observing(model)}, [&] { ++wakes; });
    for (int i = 0; i < 10; ++i) {
        model->change();
    }
    // Notices aren't merged at this level: a state that is already dirty still calls its wake
    // callback. The merging happens in refresh(), which reads once for all ten.
    EXPECT_EQ(wakes, 10);
    EXPECT_EQ(model->reads, 1) << "a notice never reads the model";
    state->refresh();
    state->refresh();
    EXPECT_EQ(state->value(), 17);
    EXPECT_EQ(state->revision(), 1);
    EXPECT_EQ(model->reads, 2);
}

// The reader returns 5 whatever the model holds. A refresh counts because the state was dirty, not
// because the value differs, so two of them give two calls to the view and revision 2.
TEST(FrameStateTests, ObserversHearEveryRefreshEvenOfAnEqualValue) {
    auto model = std::make_shared<CounterModel>();
    auto state = FrameState<int>::create([] { return 5; });
    state->bind({FrameState<int>::observing(model)}, nullptr);
    auto view = std::make_shared<int>(0);
    auto token = state->observe(view, [](int& heard) { ++heard; });
    model->change();
    state->refresh();
    model->change();
    state->refresh();
    EXPECT_EQ(*view, 2);
    EXPECT_EQ(state->revision(), 2);
    token.cancel();
}

TEST(FrameStateTests, CancelUnbindsEveryModelOnceAndASecondCancelDoesNothing) {
    auto first = std::make_shared<CounterModel>();
    auto second = std::make_shared<CounterModel>();
    auto state = FrameState<int>::create([] { return 0; });
    state->bind({FrameState<int>::observing(first), FrameState<int>::observing(second)}, nullptr);
    second->change();
    EXPECT_TRUE(state->isDirty());
    // Clears the flag set by the second model, so that a clean state after cancel() proves that
    // later notices no longer arrive.
    state->refresh();

    state->cancel();
    EXPECT_TRUE(first->observers.isEmpty());
    EXPECT_TRUE(second->observers.isEmpty());
    first->change();
    second->change();
    EXPECT_FALSE(state->isDirty());
    state->cancel();
    EXPECT_FALSE(state->isBound());
}

TEST(FrameStateTests, AHandlerOutlivingItsStateDoesNothing) {
    auto model = std::make_shared<CounterModel>();
    int wakes = 0;
    {
        auto state = FrameState<int>::create([] { return 0; });
        state->bind({FrameState<int>::observing(model)}, [&] { ++wakes; });
    }
    model->change();
    EXPECT_EQ(wakes, 0);
}

TEST(FrameClockTests, TenNoticesBetweenTwoFramesGiveOneRefresh) {
    ClockFixture f;
    f.clock->attach(f.source);
    f.clock->setVisible(true);
    ASSERT_TRUE(f.link().fire());  // the pass after becoming visible
    EXPECT_EQ(f.frames, 1);
    EXPECT_TRUE(f.link().isPaused()) << "the state was clean, so the link pauses";

    // Ten notices restart the link but leave one frame's work. That frame reads the value 10 and
    // the link pauses again, so the next fire() is refused and frames stays at 2: one for becoming
    // visible, one for the changes.
    for (int i = 0; i < 10; ++i) {
        f.model->change();
    }
    EXPECT_FALSE(f.link().isPaused());
    ASSERT_TRUE(f.link().fire());
    EXPECT_EQ(f.state->revision(), 1);
    EXPECT_EQ(f.state->value(), 10);
    EXPECT_TRUE(f.link().isPaused());
    EXPECT_FALSE(f.link().fire());
    EXPECT_EQ(f.frames, 2);
}

TEST(FrameClockTests, AHiddenWindowCollectsFlagsAndRefreshesOnReturn) {
    ClockFixture f;
    f.clock->attach(f.source);
    SignpostCapture signposts;
    // The notice reaches state and clock, but a hidden window keeps the link paused, so the flag
    // waits for the window's return.
    f.model->change();
    EXPECT_TRUE(f.state->isDirty());
    EXPECT_TRUE(f.link().isPaused());
    EXPECT_FALSE(f.link().fire());
    EXPECT_TRUE(clockEvents(signposts).empty()) << "no event while hidden";
    EXPECT_EQ(f.frames, 0);

    f.clock->setVisible(true);
    EXPECT_EQ(clockEvents(signposts), std::vector<std::string>{"Frame clock running"});
    ASSERT_TRUE(f.link().fire());
    EXPECT_EQ(f.state->revision(), 1);
    EXPECT_EQ(clockEvents(signposts),
              (std::vector<std::string>{"Frame clock running", "Frame clock paused"}));
    EXPECT_EQ(signposts.names(SignpostKind::intervalBegin, "frame-clock"),
              std::vector<std::string>{"Frame"});
}

TEST(FrameClockTests, ASecondSetVisibleIsSilent) {
    ClockFixture f;
    f.clock->attach(f.source);
    LogCapture logs;
    SignpostCapture signposts;
    f.clock->setVisible(true);
    const auto pauses = f.link().pauses;
    f.clock->setVisible(true);
    EXPECT_EQ(logs.messages("frame-clock"), std::vector<std::string>{"Frame clock visible"});
    EXPECT_EQ(clockEvents(signposts).size(), 1u);
    EXPECT_EQ(f.link().pauses, pauses);

    f.clock->setVisible(false);
    EXPECT_EQ(logs.messages("frame-clock").back(), "Frame clock paused: occluded or closed");
    EXPECT_TRUE(f.link().isPaused());
}

TEST(FrameClockTests, ATickWithTheGateClosedRunsNothingAndPauses) {
    ClockFixture f;
    f.clock->attach(f.source);
    f.clock->setVisible(true);
    f.clock->setVisible(false);
    // Recording starts here, so the events of the two setVisible() calls above aren't in the list
    // checked at the end.
    SignpostCapture signposts;
    // A refresh the display had already queued when the window went away.
    f.main->post([&] { f.clock->tick(); });
    f.main->runUntilIdle();
    EXPECT_EQ(f.frames, 0);
    EXPECT_TRUE(f.link().isPaused());

    f.link().setPaused(false);  // a link that was left running by someone else
    // The posted tick found the link already paused and wrote no event; this one has a running
    // link to stop, which gives the single paused event.
    f.clock->tick();
    EXPECT_TRUE(f.link().isPaused());
    EXPECT_EQ(clockEvents(signposts), std::vector<std::string>{"Frame clock paused"});
}

TEST(FrameClockTests, AttachingAfterMarkDirtyRunsOnlyWhenAlsoVisible) {
    {
        ClockFixture f;
        f.clock->markDirty();
        EXPECT_EQ(f.source.links.size(), 0u);
        f.clock->attach(f.source);
        EXPECT_TRUE(f.link().isPaused());
        EXPECT_EQ(f.source.ranges.back(), (FrameRateRange{1, 30, 30}));
    }
    {
        // Visible with no explicit mark: becoming visible asks for a pass by itself, so the new
        // link starts at once.
        ClockFixture f;
        f.clock->setVisible(true);
        f.clock->attach(f.source);
        EXPECT_FALSE(f.link().isPaused());
        EXPECT_TRUE(f.link().fire());
        EXPECT_EQ(f.frames, 1);
    }
}

TEST(FrameClockTests, AttachingAgainReplacesAndInvalidatesTheOldLink) {
    ClockFixture f;
    f.clock->attach(f.source);
    // Still read after the second attach(), so the source has to keep its old links.
    auto& first = f.link();
    f.clock->attach(f.source);
    EXPECT_TRUE(first.invalidated);
    EXPECT_FALSE(f.link().invalidated);
    f.clock->invalidate();
    EXPECT_TRUE(f.source.links.back()->invalidated);
    EXPECT_EQ(f.clock->link(), nullptr);
    f.clock->markDirty();  // detached: only the flag changes
    f.clock->setVisible(true);
    EXPECT_TRUE(f.clock->gate().isOpen());
}

TEST(FrameClockTests, WorkThatMarksDirtyDuringAFrameKeepsTheLinkRunning) {
    ClockFixture f;
    f.clock->attach(f.source);
    f.clock->setVisible(true);
    int remaining = 2;
    // Replaces the fixture's callback, so the state isn't refreshed here. A mark made inside a
    // frame must outlast that frame: starting from 2, frames one and two mark the clock again, the
    // third doesn't, and the paused link's fire() returns false, which ends the loop at 3.
    f.clock->onFrame = [&] {
        ++f.frames;
        if (remaining-- > 0) {
            f.clock->markDirty();
        }
    };
    while (f.link().fire()) {
    }
    EXPECT_EQ(f.frames, 3);
}

}  // namespace
}  // namespace quillmere
