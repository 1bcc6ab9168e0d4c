/*
 * Drives a sampling job by hand, without a scheduler, and then the dispatch timers that run such
 * work on real serial queues. A job holds subscriber channels by id and a provider built later, so
 * the order of calls matters: with no channel left, createProvider builds nothing, and without a
 * provider fire delivers nothing. The timer tests cover which queue the work lands on and how
 * arming and cancelling combine.
 */
#include <gtest/gtest.h>

#include "Core/DispatchSamplingTimer.h"
#include "Core/SamplingJob.h"
#include "Platform/ManualExecutor.h"
#include "Platform/RecordingSinks.h"
#include "tests/Support/FakeProviders.h"

namespace quillmere {
namespace {

using testing::FakeProvider;
using testing::FakeProviderControl;
using testing::makeFake;
using CPU = FakeProvider<0>;

TEST(SamplingJobTests, NoProviderIsBuiltWhenEverySubscriberLeftFirst) {
    auto control = std::make_shared<FakeProviderControl>();
    SamplingJob<CPU> job(Signpost(LogSubsystem::core, "sampling"));
    job.addContinuation(0, LatestChannel<MetricReading<double>>::make());
    // The subscriber leaves between joining and the provider being built. The job must then not
    // call the factory at all, which is why the test counts creations as well as asking
    // hasProvider.
    job.removeContinuation(0);
    job.createProvider(makeFake<CPU>(control));
    EXPECT_EQ(control->creations, 0);
    EXPECT_FALSE(job.hasProvider());
}

TEST(SamplingJobTests, FireWithoutProviderDeliversNothing) {
    SamplingJob<CPU> job(Signpost(LogSubsystem::core, "sampling"));
    auto stream = LatestChannel<MetricReading<double>>::make();
    job.addContinuation(0, stream);
    job.fire();
    auto executor = std::make_shared<ManualExecutor>();
    int delivered = 0;
    stream->consume(executor, [&](auto) { ++delivered; });
    // Draining the executor gives a wrongly sent reading the chance to arrive; without it the zero
    // below would prove nothing.
    executor->runUntilIdle();
    EXPECT_EQ(delivered, 0);
}

TEST(SamplingJobTests, SignpostsProviderCreationTicksAndRebaselines) {
    // Has to exist before the job does anything, because a capture holds just what is emitted
    // while it is attached.
    SignpostCapture signposts;
    auto control = std::make_shared<FakeProviderControl>();
    SamplingJob<CPU> job(Signpost(LogSubsystem::core, "sampling"));
    job.addContinuation(0, LatestChannel<MetricReading<double>>::make());
    job.createProvider(makeFake<CPU>(control));
    job.fire();
    job.rebaseline();
    // Building the provider is timed as an interval, whereas a tick and a rebaseline are single
    // events, so they show up under different kinds.
    EXPECT_EQ(signposts.names(SignpostKind::intervalEnd, "sampling"),
              std::vector<std::string>{"provider.create"});
    EXPECT_EQ(signposts.names(SignpostKind::event, "sampling"),
              (std::vector<std::string>{"timer.fire", "rebaseline"}));
    EXPECT_EQ(control->rebaselines, 1);
}

TEST(DispatchSamplingTimerTests, AFactoryWithAQueueRunsEverythingOnThatQueue) {
    auto queue = SerialQueue::make("com.kestrova.quillmere.history");
    DispatchSamplingTimerFactory factory(queue);
    auto executor = std::make_shared<ManualExecutor>();
    std::atomic<int> onQueue{0};
    auto timer = factory.makeTimer("history.flush", [&] { onQueue += queue->isCurrent(); });
    auto dispatchTimer = std::dynamic_pointer_cast<DispatchSamplingTimer>(timer);
    ASSERT_TRUE(dispatchTimer);
    EXPECT_EQ(dispatchTimer->queue(), queue);
    bool ranOnQueue = false;
    bool done = false;
    timer->perform([&] {
        // Read here, on the queue. Inside the posted closure it would describe the thread that
        // drains the manual executor.
        const bool current = queue->isCurrent();
        // Handing the result over through the executor means the test's own thread writes both
        // flags while it waits in runUntil, so they need no lock.
        executor->post([&, current] {
            ranOnQueue = current;
            done = true;
        });
    });
    ASSERT_TRUE(executor->runUntil([&] { return done; }, std::chrono::seconds(10)));
    EXPECT_TRUE(ranOnQueue);
}

TEST(DispatchSamplingTimerTests, AFactoryWithoutAQueueMakesANamedQueuePerTimer) {
    DispatchSamplingTimerFactory factory;
    auto a = std::dynamic_pointer_cast<DispatchSamplingTimer>(factory.makeTimer("cpu", [] {}));
    auto b = std::dynamic_pointer_cast<DispatchSamplingTimer>(factory.makeTimer("cpu", [] {}));
    EXPECT_EQ(a->queue()->label(), "com.kestrova.quillmere.sampling.cpu");
    // Both timers carry the same label, so a label does not identify a queue.
    EXPECT_NE(a->queue(), b->queue());
}

TEST(DispatchSamplingTimerTests, CancelTwiceIsHarmlessAndScheduleAfterCancelRearms) {
    DispatchSamplingTimerFactory factory;
    auto timer = std::dynamic_pointer_cast<DispatchSamplingTimer>(factory.makeTimer("x", [] {}));
    // Cancelling a timer that was never scheduled must not stop it from being armed afterwards.
    timer->cancel();
    // An hour is long enough that the timer cannot fire during the test; just the armed state
    // matters here.
    timer->schedule(std::chrono::hours(1), std::chrono::minutes(9));
    EXPECT_TRUE(timer->isArmed());
    timer->cancel();
    timer->cancel();
    EXPECT_FALSE(timer->isArmed());
    timer->schedule(std::chrono::hours(1), std::chrono::minutes(9));
    EXPECT_TRUE(timer->isArmed());
}

}  // namespace
}  // namespace quillmere
