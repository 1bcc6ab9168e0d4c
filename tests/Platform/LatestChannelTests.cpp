/*
 * Exercises a channel that keeps at most one undelivered element, a newer value taking the place
 * of one still waiting. The fixture's consumer gets its elements through a ManualExecutor, which
 * runs nothing until runUntilIdle, so a test can look at what a yield left queued before it is
 * delivered. What arrives is collected in received and finished. How a channel ends is checked
 * through its termination handler, which needs no executor to run.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Platform/LatestChannel.h"
#include "Platform/ManualExecutor.h"

namespace quillmere {
namespace {

using Channel = LatestChannel<int>;

class LatestChannelTest : public ::testing::Test {
protected:
    // Runs drains still queued while the fixture's members exist, because the handlers they call
    // capture `this`.
    void TearDown() override { executor->runUntilIdle(); }

    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<Channel> channel = Channel::make();
    std::vector<int> received;
    int finished = 0;

    void consume() {
        channel->consume(
            executor, [this](int v) { received.push_back(v); }, [this] { ++finished; });
    }
};

TEST_F(LatestChannelTest, AYieldReplacesTheUndeliveredElementAndPostsOneDrain) {
    consume();
    EXPECT_EQ(channel->yield(1), Channel::YieldResult::enqueued);
    EXPECT_EQ(channel->yield(2), Channel::YieldResult::replaced);
    // The second yield finds a drain already queued and posts no other; that one task delivers 2,
    // and 1 is lost.
    EXPECT_EQ(executor->readyCount(), 1u);
    executor->runUntilIdle();
    EXPECT_EQ(received, std::vector<int>{2});
    // The drain has run by now, so this yield must post a new one or 3 would never arrive.
    channel->yield(3);
    executor->runUntilIdle();
    EXPECT_EQ(received, (std::vector<int>{2, 3}));
}

TEST_F(LatestChannelTest, ElementsYieldedBeforeTheConsumerAttachesAreDelivered) {
    channel->yield(7);
    consume();
    executor->runUntilIdle();
    EXPECT_EQ(received, std::vector<int>{7});
}

TEST_F(LatestChannelTest, FinishDeliversThePendingElementThenEnds) {
    consume();
    channel->yield(1);
    channel->finish();
    // Finishing refuses new elements but keeps the one waiting, so the drain still delivers 1
    // before it reports the end.
    EXPECT_EQ(channel->yield(2), Channel::YieldResult::terminated);
    executor->runUntilIdle();
    EXPECT_EQ(received, std::vector<int>{1});
    EXPECT_EQ(finished, 1);
    channel->finish();
    executor->runUntilIdle();
    EXPECT_EQ(finished, 1);
}

TEST_F(LatestChannelTest, NothingIsDeliveredAfterCancelEvenWithADrainQueued) {
    consume();
    channel->yield(1);
    // The drain posted by the yield still runs, but finds nothing to deliver. Unlike finish,
    // cancel does not call the consumer's finish handler, so finished stays 0.
    channel->cancel();
    executor->runUntilIdle();
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(channel->yield(2), Channel::YieldResult::terminated);
    executor->runUntilIdle();
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(finished, 0);
}

TEST_F(LatestChannelTest, AConsumerMayCancelFromItsOwnHandler) {
    channel->consume(executor, [this](int v) {
        received.push_back(v);
        // This runs inside the drain that is delivering 1, so cancel has to work when called from
        // within a delivery.
        channel->cancel();
    });
    channel->yield(1);
    executor->runUntilIdle();
    channel->yield(2);
    executor->runUntilIdle();
    EXPECT_EQ(received, std::vector<int>{1});
}

TEST_F(LatestChannelTest, DroppingTheReceiverCancelsTheChannel) {
    std::vector<Channel::Termination> calls;
    channel->onTermination([&](auto how) { calls.push_back(how); });
    { LatestReceiver<int> receiver(channel); }
    // The receiver's destructor has already called the handler, with no executor run in between.
    EXPECT_EQ(calls, std::vector<Channel::Termination>{Channel::Termination::cancelled});
    EXPECT_EQ(channel->yield(1), Channel::YieldResult::terminated);
}

// The first ending decides what the handler is told. With finishFirst, the calls are finish,
// cancel, cancel, finish, and the one report is `finished`.
struct TerminationCase {
    const char* name;
    bool finishFirst;
    bool installAfter;
    Channel::Termination expected;
};

class LatestChannelTerminationTest : public ::testing::TestWithParam<TerminationCase> {};

TEST_P(LatestChannelTerminationTest, TheHandlerRunsExactlyOnce) {
    const auto& c = GetParam();
    auto channel = Channel::make();
    std::vector<Channel::Termination> calls;
    auto install = [&] { channel->onTermination([&](auto how) { calls.push_back(how); }); };
    if (!c.installAfter) {
        install();
    }
    if (c.finishFirst) {
        channel->finish();
    }
    channel->cancel();
    channel->cancel();
    channel->finish();
    // A handler installed on a channel that has already ended is still told, during the call that
    // installs it.
    if (c.installAfter) {
        install();
    }
    EXPECT_EQ(calls, std::vector<Channel::Termination>{c.expected});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LatestChannelTerminationTest,
    ::testing::Values(
        TerminationCase{"cancelled", false, false, Channel::Termination::cancelled},
        TerminationCase{"finished", true, false, Channel::Termination::finished},
        TerminationCase{"cancelledThenInstalled", false, true, Channel::Termination::cancelled},
        TerminationCase{"finishedThenInstalled", true, true, Channel::Termination::finished}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillmere
