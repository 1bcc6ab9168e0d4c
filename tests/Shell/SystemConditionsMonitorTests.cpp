/*
 * Tests how the monitor turns system notices into a stream of conditions for its listener. The
 * fake source keeps the handlers the monitor registers, so a test fires notices by calling them,
 * and a manual executor decides when posted work and timed lock checks run. Forwarded values
 * collect in a vector, whose first entry is the start state. Tests therefore create the monitor,
 * send notices, drain the executor and then compare.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <vector>

#include "App/Shell/SystemConditionsMonitor.h"
#include "Platform/ManualExecutor.h"

namespace quillmere {
namespace {

using namespace std::chrono_literals;
using LockState = ConditionsSource::LockState;

// Flags print as 1 or 0, in the same order as the four-value initialisers below: {true, false,
// true, false} gives asleep=1 locked=0 active=1 lowPower=0.
void PrintTo(const SystemConditions& c, std::ostream* os) {
    *os << "{asleep=" << c.displayAsleep << " locked=" << c.screenLocked
        << " active=" << c.sessionActive << " lowPower=" << c.lowPowerMode << "}";
}

// A source whose notices the test sends by hand. Lock queries are answered
// from a script (then `lockAnswer`), at once or when the test says.
class FakeConditionsSource final : public ConditionsSource {
public:
    class Token final : public Observation {
    public:
        explicit Token(FakeConditionsSource& source) : source_(source) {}
        // Dropping the token empties the source's handlers, which is how a test can see that
        // observation has ended. The token holds a plain reference, so the source must outlive it.
        ~Token() override { source_.handlers = {}; }

    private:
        FakeConditionsSource& source_;
    };

    // One set of handlers is kept, so a second observer would replace the first, and the first
    // one's token would then clear the handlers of the second.
    std::unique_ptr<Observation> observe(Handlers h) override {
        handlers = std::move(h);
        return std::make_unique<Token>(*this);
    }
    bool isLowPowerModeEnabled() const override { return lowPower; }
    // Replies before returning and uses up one script entry per query. With the script {notLocked,
    // locked} the first query gets notLocked, the second locked, and a third falls back to
    // lockAnswer.
    void readScreenLocked(std::function<void(LockState)> reply) override {
        ++lockQueries;
        LockState answer = lockAnswer;
        if (!lockScript.empty()) {
            answer = lockScript.front();
            lockScript.pop_front();
        }
        reply(answer);
    }
    // The reply is stored and not called, so the session state stays unanswered until a test
    // invokes sessionReply.
    void readSessionState(std::function<void(SessionState)> reply) override {
        sessionReply = std::move(reply);
    }

    Handlers handlers;
    bool lowPower = false;
    LockState lockAnswer = LockState::notLocked;
    std::deque<LockState> lockScript;
    int lockQueries = 0;
    std::function<void(SessionState)> sessionReply;
};

class SystemConditionsMonitorTests : public ::testing::Test {
protected:
    void makeMonitor() {
        monitor = SystemConditionsMonitor::make(
            [this](SystemConditions c) { forwarded.push_back(c); }, source, main);
        // Drains what start-up posted, so the start state is already in the forwarded list when
        // the test goes on.
        main->runUntilIdle();
    }

    std::shared_ptr<ManualExecutor> main = std::make_shared<ManualExecutor>();
    std::shared_ptr<FakeConditionsSource> source = std::make_shared<FakeConditionsSource>();
    // Declared after the source and so destroyed before it, while the source that the token writes
    // to still exists.
    std::shared_ptr<SystemConditionsMonitor> monitor;
    std::vector<SystemConditions> forwarded;
};

constexpr SystemConditions awake{false, false, true, false};

TEST_F(SystemConditionsMonitorTests, PublishesTheStartStateWithTheCurrentLowPowerMode) {
    source->lowPower = true;
    makeMonitor();
    ASSERT_EQ(forwarded.size(), 1u);
    EXPECT_EQ(forwarded[0], (SystemConditions{false, false, true, true}));
}

TEST_F(SystemConditionsMonitorTests, NoticesChangeOneFieldAndRepeatsAreSilent) {
    makeMonitor();
    struct Case {
        const char* name;
        std::function<void(FakeConditionsSource&)> notice;
        std::vector<SystemConditions> expected;  // after the start state
    };
    const std::vector<Case> cases = {
        {"displays sleep twice: one value",
         [](auto& s) {
             s.handlers.displaysAsleep(true);
             s.handlers.displaysAsleep(true);
         },
         {{true, false, true, false}}},
        {"session resigns, then becomes active",
         [](auto& s) { s.handlers.sessionActive(false); },
         {{false, false, false, false}}},
        {"unlock while not locked: nothing", [](auto& s) { s.handlers.screenUnlocked(); }, {}},
        {"Low Power Mode turned on",
         [](auto& s) {
             s.lowPower = true;
             s.handlers.powerStateChanged();
         },
         {{false, false, true, true}}},
        {"power notice without a change: nothing",
         [](auto& s) { s.handlers.powerStateChanged(); },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs a source of its own. makeMonitor builds the new monitor before the
        // assignment lets go of the old one, so with a shared source the old token would then wipe
        // the new monitor's handlers.
        source = std::make_shared<FakeConditionsSource>();
        forwarded.clear();
        makeMonitor();
        c.notice(*source);
        main->runUntilIdle();
        ASSERT_GE(forwarded.size(), 1u);
        EXPECT_EQ(forwarded[0], awake);
        // The start state was checked just above, so the comparison begins with the second value.
        // An empty expected list means the notice produced nothing.
        EXPECT_EQ(std::vector<SystemConditions>(forwarded.begin() + 1, forwarded.end()),
                  c.expected);
    }
}

TEST_F(SystemConditionsMonitorTests, ABurstReachesTheSchedulerAsItsNewestValue) {
    makeMonitor();
    // Three changes are made before the executor runs. The display ends up awake again, so the one
    // value forwarded differs from the start state in sessionActive alone, and the passing sleep
    // is not seen.
    source->handlers.displaysAsleep(true);
    source->handlers.sessionActive(false);
    source->handlers.displaysAsleep(false);
    main->runUntilIdle();
    ASSERT_EQ(forwarded.size(), 2u);
    EXPECT_EQ(forwarded[1], (SystemConditions{false, false, false, false}));
}

TEST_F(SystemConditionsMonitorTests, AReportedLockIsBelievedOnlyWhenTheSessionConfirmsIt) {
    struct Case {
        const char* name;
        std::deque<LockState> answers;
        // When screenLocked turns true, in virtual milliseconds; -1: never.
        int lockedAtMs;
        // How many times the source must have been asked in total, counting the query made when
        // the lock is reported.
        int queries;
    };
    // A notLocked answer leads to another check 500 ms later, with three checks at most. For
    // {notLocked, locked} the queries fall at 0 and 500 ms, so the lock shows at 500 after two. An
    // unknown answer counts as confirmation.
    const std::vector<Case> cases = {
        {"session cannot say: locked at once", {LockState::unknown}, 0, 1},
        {"session says locked: at once", {LockState::locked}, 0, 1},
        {"confirmed on the second check",
         {LockState::notLocked, LockState::locked},
         500,
         2},
        {"confirmed on the third check",
         {LockState::notLocked, LockState::notLocked, LockState::locked},
         1000,
         3},
        {"never confirmed: three checks, then nothing",
         {LockState::notLocked, LockState::notLocked, LockState::notLocked},
         -1,
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new executor starts its own virtual time and leaves behind whatever the previous row's
        // monitor still had scheduled.
        main = std::make_shared<ManualExecutor>();
        source = std::make_shared<FakeConditionsSource>();
        source->lockScript = c.answers;
        forwarded.clear();
        makeMonitor();
        source->handlers.screenLockReported();
        int lockedAt = -1;
        // The pass at 0 drains the executor without moving time, so an immediate lock is recorded
        // as 0. Running on to 3000 ms, well beyond the third check at 1000, would expose a fourth
        // query.
        for (int ms = 0; ms <= 3000; ms += 100) {
            if (ms > 0) {
                main->advance(100ms);
            }
            main->runUntilIdle();
            if (lockedAt < 0 && monitor->conditions().screenLocked) {
                lockedAt = ms;
            }
        }
        EXPECT_EQ(lockedAt, c.lockedAtMs);
        EXPECT_EQ(source->lockQueries, c.queries);
        // A confirmed lock must be forwarded once, and later steps must not repeat it.
        const auto lockedValues = std::count_if(forwarded.begin(), forwarded.end(),
                                                [](const auto& v) { return v.screenLocked; });
        EXPECT_EQ(lockedValues, c.lockedAtMs < 0 ? 0 : 1);
    }
}

TEST_F(SystemConditionsMonitorTests, TheSessionStateReadAtStartIsApplied) {
    // An app started on a locked screen must not sample until unlock.
    makeMonitor();
    ASSERT_TRUE(source->sessionReply);
    // A field left as nullopt leaves the current value alone, so sessionActive stays true while
    // screenLocked changes.
    source->sessionReply({.screenLocked = true, .sessionActive = std::nullopt});
    main->runUntilIdle();
    ASSERT_EQ(forwarded.size(), 2u);
    EXPECT_EQ(forwarded[1], (SystemConditions{false, true, true, false}));
    EXPECT_TRUE(forwarded[1].userAway());

    source->handlers.screenUnlocked();
    main->runUntilIdle();
    EXPECT_EQ(forwarded.back(), awake);
}

TEST_F(SystemConditionsMonitorTests, AnUnansweredSessionReadKeepsTheDefaults) {
    makeMonitor();
    // Both fields are empty in this reply, so nothing changes and no second value is forwarded.
    source->sessionReply({});
    main->runUntilIdle();
    EXPECT_EQ(forwarded, std::vector<SystemConditions>{awake});
}

TEST_F(SystemConditionsMonitorTests, AfterStopNothingChangesOrReachesTheScheduler) {
    makeMonitor();
    // A copy is needed because stop() drops the token, which empties the handlers held by the
    // source.
    auto handlers = source->handlers;  // a notice already on its way
    source->handlers.displaysAsleep(true);
    monitor->stop();
    EXPECT_FALSE(source->handlers.displaysAsleep) << "observation ended";
    // Both the copied handler and the stored session reply arrive after stop. Neither may alter
    // the conditions, and the display change still waiting in the executor must be dropped as
    // well.
    handlers.sessionActive(false);
    source->sessionReply({.screenLocked = true, .sessionActive = false});
    main->runUntilIdle();
    EXPECT_EQ(forwarded, std::vector<SystemConditions>{awake})
        << "a change made just before stop is not forwarded after it";
    EXPECT_FALSE(monitor->conditions().screenLocked);
}

TEST_F(SystemConditionsMonitorTests, APendingLockRecheckAfterStopDoesNothing) {
    // The second answer would confirm the lock if the recheck ran. Two seconds cover the checks
    // due at 500 and 1000 ms, so a single query and no new value show that stop() ended the
    // sequence.
    source->lockScript = {LockState::notLocked, LockState::locked};
    makeMonitor();
    source->handlers.screenLockReported();
    monitor->stop();
    main->advance(2s);
    EXPECT_EQ(source->lockQueries, 1);
    EXPECT_EQ(forwarded, std::vector<SystemConditions>{awake});
}

TEST_F(SystemConditionsMonitorTests, AMonitorThatIsGoneIgnoresLateReplies) {
    makeMonitor();
    // The copied reply outlives the monitor, as a slow system answer could, so calling it must not
    // reach into the destroyed object.
    auto reply = source->sessionReply;
    monitor.reset();
    reply({.screenLocked = true, .sessionActive = false});
    main->runUntilIdle();
    EXPECT_EQ(forwarded, std::vector<SystemConditions>{awake});
}

}  // namespace
}  // namespace quillmere
