// QtMainExecutor must behave as the ManualExecutor that every model test runs
// on, or the models would be tested against promises the app does not keep.
// The same scenarios run on both: on the manual executor in virtual time, on
// the Qt one in the real event loop. The Qt runs wait for a marker task
// rather than sleeping, and assert order, never durations.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "App/Foundation/Qt/QtMainExecutor.h"
#include "Platform/ManualExecutor.h"

namespace quillmere {
namespace {

using namespace std::chrono_literals;

// Time moves only when a test advances it, so the ten seconds allowed in waitFor are virtual and
// cost no real waiting.
struct ManualDriver {
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();

    void runFor(std::chrono::milliseconds duration) { executor->advance(duration); }
    template <class Predicate>
    bool waitFor(Predicate done) {
        return executor->runUntil(done, 10s);
    }
};

struct QtDriver {
    std::shared_ptr<QtMainExecutor> executor = std::make_shared<QtMainExecutor>();

    // Runs the event loop until a marker posted `duration` from now has run:
    // everything due before it has run too.
    void runFor(std::chrono::milliseconds duration) {
        // A failed assertion here returns from runFor alone; the calling test is marked as failed
        // but goes on.
        bool reached = false;
        auto marker = executor->postAfter(duration, [&] { reached = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return reached; }, 30'000));
    }
    template <class Predicate>
    bool waitFor(Predicate done) {
        return QTest::qWaitFor(done, 30'000);
    }
};

// The base class depends on Driver, so the tests must reach its members through `this->`.
template <class Driver>
class MainExecutorContract : public ::testing::Test {
protected:
    Driver driver;
    MainExecutor& executor() { return *driver.executor; }
    std::vector<std::string> order;
};

using Drivers = ::testing::Types<ManualDriver, QtDriver>;

// Gives each typed suite a readable suffix in place of an index.
class DriverNames {
public:
    template <class T>
    static std::string GetName(int) {
        return std::is_same_v<T, ManualDriver> ? "Manual" : "Qt";
    }
};

TYPED_TEST_SUITE(MainExecutorContract, Drivers, DriverNames);

// "4" is posted while "2" runs and still comes after "3", which was queued earlier. "2 done"
// before "3" shows that a post made inside a task does not run on the spot either.
TYPED_TEST(MainExecutorContract, PostsRunInOrderAfterThePostCallReturns) {
    auto& executor = this->executor();
    auto& order = this->order;
    executor.post([&] { order.push_back("1"); });
    executor.post([&] {
        order.push_back("2");
        executor.post([&] { order.push_back("4"); });
        order.push_back("2 done");
    });
    executor.post([&] { order.push_back("3"); });
    EXPECT_TRUE(order.empty()) << "nothing runs inside post";
    this->driver.runFor(20ms);
    EXPECT_EQ(order, (std::vector<std::string>{"1", "2", "2 done", "3", "4"}));
}

TYPED_TEST(MainExecutorContract, DelayedWorkRunsInDeadlineOrderAfterWhatIsReady) {
    auto& executor = this->executor();
    auto& order = this->order;
    // Posted first but due last. "b" is due 20 ms after "a" runs, at about 40 ms, so the first run
    // of 200 ms covers both and stays well short of 400; the second run goes past it.
    executor.postAfter(400ms, [&] { order.push_back("c"); });
    executor.postAfter(20ms, [&] {
        order.push_back("a");
        executor.postAfter(20ms, [&] { order.push_back("b"); });
    });
    executor.post([&] { order.push_back("now"); });
    EXPECT_TRUE(order.empty());
    this->driver.runFor(200ms);
    EXPECT_EQ(order, (std::vector<std::string>{"now", "a", "b"}));
    this->driver.runFor(300ms);
    EXPECT_EQ(order, (std::vector<std::string>{"now", "a", "b", "c"}));
}

TYPED_TEST(MainExecutorContract, CancelledWorkNeverRunsAndLeavesTheRestAlone) {
    auto& executor = this->executor();
    auto& order = this->order;
    auto cancelledAtOnce = executor.postAfter(20ms, [&] { order.push_back("cancelled at once"); });
    auto kept = executor.postAfter(40ms, [&] { order.push_back("kept"); });
    // Declared before the canceller so that the task can capture it by reference, and filled in
    // below. That is in time, because no task runs before runFor.
    DelayedTaskHandle cancelledLater;
    executor.postAfter(10ms, [&] {
        order.push_back("canceller");
        cancelledLater.cancel();
    });
    cancelledLater = executor.postAfter(60ms, [&] { order.push_back("cancelled later"); });
    // Posted last with no delay, yet expected first: the deadline decides, not the order of
    // posting.
    auto zero = executor.postAfter(0ms, [&] { order.push_back("zero"); });
    cancelledAtOnce.cancel();
    EXPECT_TRUE(cancelledAtOnce.isCancelled());
    EXPECT_FALSE(kept.isCancelled());

    // The deadlines left are 0, 10 and 40 ms. The task due at 60 is cancelled by the one at 10,
    // and 200 ms gives it ample time to show up if it were not.
    this->driver.runFor(200ms);
    EXPECT_EQ(order, (std::vector<std::string>{"zero", "canceller", "kept"}));
    kept.cancel();  // after it ran: harmless
    this->driver.runFor(20ms);
    EXPECT_EQ(order.size(), 3u);
}

TYPED_TEST(MainExecutorContract, OnlyItsOwnThreadIsCurrentAndOtherThreadsMayPost) {
    auto& executor = this->executor();
    EXPECT_TRUE(executor.isCurrent());
    // Each flag starts at the value that would fail the test, so a check passes only if the code
    // that sets it has really run.
    std::atomic<bool> currentElsewhere{true};
    std::atomic<bool> ranOnOwner{false};
    std::atomic<bool> delayedRanOnOwner{false};
    std::thread other([&] {
        currentElsewhere = executor.isCurrent();
        executor.post([&] { ranOnOwner = executor.isCurrent(); });
        executor.postAfter(10ms, [&] { delayedRanOnOwner = executor.isCurrent(); });
    });
    // Joining first means the handles and flags are no longer touched by the other thread, and
    // both posts are already queued when the owner starts to wait.
    other.join();
    EXPECT_FALSE(currentElsewhere);
    EXPECT_TRUE(this->driver.waitFor([&] { return ranOnOwner.load(); }));
    this->driver.runFor(100ms);
    EXPECT_TRUE(delayedRanOnOwner);
}

// The flag lives outside the scope, so a task that outlived its executor could still set it and be
// noticed.
TEST(QtMainExecutorTests, WorkStillWaitingWhenTheExecutorGoesIsDropped) {
    bool ran = false;
    {
        QtMainExecutor executor;
        executor.post([&] { ran = true; });
        executor.postAfter(1ms, [&] { ran = true; });
    }
    bool later = false;
    QtMainExecutor next;
    // The second executor keeps the same thread's event loop turning for 50 ms, well past the
    // dropped task's 1 ms, so a survivor would have had its chance to run.
    next.postAfter(50ms, [&] { later = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return later; }, 30'000));
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace quillmere
