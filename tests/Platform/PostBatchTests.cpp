#include "Platform/PostBatch.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Platform/LatestChannel.h"
#include "Platform/ManualExecutor.h"

namespace quillmere {
namespace {

// Several readings handed on in one round reach each receiving executor as
// one task: the window's executor and the history's are woken once a round,
// not once per metric.
class PostBatchTest : public ::testing::Test {
protected:
    void TearDown() override {
        window->runUntilIdle();
        history->runUntilIdle();
    }

    std::shared_ptr<LatestChannel<int>> consumedOn(const std::shared_ptr<ManualExecutor>& executor,
                                                   std::string name) {
        auto channel = LatestChannel<int>::make();
        channel->consume(executor, [this, name](int value) {
            received.push_back(name + "=" + std::to_string(value));
        });
        channels.push_back(channel);
        return channel;
    }

    std::shared_ptr<ManualExecutor> window = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualExecutor> history = std::make_shared<ManualExecutor>();
    std::vector<std::shared_ptr<LatestChannel<int>>> channels;
    std::vector<std::string> received;
};

TEST_F(PostBatchTest, ARoundOfReadingsWakesEachExecutorOnceInTheOrderTheyCame) {
    auto cpu = consumedOn(window, "cpu");
    auto clusters = consumedOn(window, "clusters");
    auto processes = consumedOn(window, "processes");
    auto recorded = consumedOn(history, "recorded");
    {
        PostBatch round;
        cpu->yield(1);
        recorded->yield(1);
        clusters->yield(2);
        processes->yield(3);
        // Held until the round ends.
        EXPECT_EQ(window->readyCount(), 0u);
        EXPECT_EQ(history->readyCount(), 0u);
        EXPECT_TRUE(PostBatch::isOpen());
    }
    EXPECT_FALSE(PostBatch::isOpen());
    EXPECT_EQ(window->readyCount(), 1u);
    EXPECT_EQ(history->readyCount(), 1u);
    EXPECT_EQ(window->runUntilIdle(), 1u);
    EXPECT_EQ(received, (std::vector<std::string>{"cpu=1", "clusters=2", "processes=3"}));
    history->runUntilIdle();
    EXPECT_EQ(received.back(), "recorded=1");
}

TEST_F(PostBatchTest, WithoutARoundEveryHandOffIsPostedAtOnce) {
    auto cpu = consumedOn(window, "cpu");
    auto clusters = consumedOn(window, "clusters");
    cpu->yield(1);
    clusters->yield(2);
    EXPECT_EQ(window->readyCount(), 2u);
}

TEST_F(PostBatchTest, ABatchOpenedInsideAnotherGoesOutWithTheOuterOne) {
    auto cpu = consumedOn(window, "cpu");
    auto clusters = consumedOn(window, "clusters");
    {
        PostBatch outer;
        cpu->yield(1);
        {
            PostBatch inner;
            clusters->yield(2);
        }
        EXPECT_EQ(window->readyCount(), 0u);
    }
    EXPECT_EQ(window->readyCount(), 1u);
}

// A held task that throws must not take the others with it: a drain that
// never ran would leave its stream waiting for it for good.
TEST_F(PostBatchTest, EveryHeldTaskRunsWhenOneThrows) {
    std::vector<int> ran;
    {
        PostBatch round;
        PostBatch::post(window, [&] { ran.push_back(1); });
        PostBatch::post(window, [] { throw std::runtime_error("a failing drain"); });
        PostBatch::post(window, [&] { ran.push_back(3); });
    }
    EXPECT_THROW(window->runUntilIdle(), std::runtime_error);
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
}

// A batch belongs to the thread that opened it; another thread's hand-offs
// go out at once.
TEST_F(PostBatchTest, AnotherThreadsHandOffsAreNotHeld) {
    auto cpu = consumedOn(window, "cpu");
    PostBatch round;
    std::thread([&] { cpu->yield(1); }).join();
    EXPECT_EQ(window->readyCount(), 1u);
}

// A worker stuck in a round (a sampler in a hung statvfs) holds what it took
// before; the pool hands it on for it, and a stream held so would otherwise
// send nothing more. What the round hands on afterwards is held again.
TEST_F(PostBatchTest, WhatAStuckThreadHoldsCanBeHandedOnByAnother) {
    auto cpu = consumedOn(window, "cpu");
    auto memory = consumedOn(window, "memory");
    std::mutex mutex;
    std::condition_variable step;
    int stage = 0;
    const auto waitFor = [&](int wanted) {
        std::unique_lock lock(mutex);
        step.wait(lock, [&] { return stage >= wanted; });
    };
    const auto moveTo = [&](int next) {
        std::lock_guard lock(mutex);
        stage = next;
        step.notify_all();
    };
    std::thread stuck([&] {
        PostBatch round;
        cpu->yield(1);
        moveTo(1);
        waitFor(2);
        memory->yield(2);
        moveTo(3);
        waitFor(4);
    });
    std::thread::id stuckID = stuck.get_id();
    waitFor(1);
    EXPECT_EQ(window->readyCount(), 0u);
    PostBatch::releaseOn(stuckID);
    window->runUntilIdle();
    EXPECT_EQ(received, (std::vector<std::string>{"cpu=1"}));

    moveTo(2);
    waitFor(3);
    EXPECT_EQ(window->readyCount(), 0u) << "held again after the release";
    moveTo(4);
    stuck.join();
    window->runUntilIdle();
    EXPECT_EQ(received, (std::vector<std::string>{"cpu=1", "memory=2"}));
    PostBatch::releaseOn(stuckID);  // a thread that ended: nothing to do
}

}  // namespace
}  // namespace quillmere
