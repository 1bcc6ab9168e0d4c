#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Foundation/Observers.h"
#include "App/Foundation/WeakObserver.h"
#include "App/Models/CompositeLease.h"
#include "App/Models/FeedSamplingLease.h"
#include "App/Models/ItemContent.h"
#include "App/Models/ItemStyle.h"
#include "Core/MetricFeed.h"
#include "tests/Support/FakeProviders.h"
#include "tests/Support/SchedulerHarness.h"

namespace quillmere {
namespace {

using testing::FakeProvider;
using testing::FakeProviderControl;
using testing::makeFake;
using testing::SchedulerHarness;

TEST(ItemStyleTests, RawValuesDecodeExactlyAndTitlesAreThePickersLabels) {
    struct Case {
        std::string_view raw;
        std::optional<ItemStyle> style;
        std::string_view title;  // of the decoded style
    };
    const Case cases[] = {
        {"glyphValue", ItemStyle::glyphValue, "Icon and Value"},
        {"sparkline", ItemStyle::sparkline, "Sparkline"},
        {"tinyBar", ItemStyle::tinyBar, "Bar"},
        {"twoLine", ItemStyle::twoLine, "Two Lines"},
        {"miniPie", ItemStyle::miniPie, "Pie"},
        {"TwoLine", std::nullopt, ""},  // case matters
        {"", std::nullopt, ""},
        {"twoLine ", std::nullopt, ""},
        {"Icon and Value", std::nullopt, ""},  // a title is no raw value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.raw));
        const auto style = itemStyleFromRawValue(c.raw);
        EXPECT_EQ(style, c.style);
        // Decoded styles are turned back into their raw value, so the mapping is checked both
        // ways. For rows that do not decode, the empty title in the table is never read.
        if (style) {
            EXPECT_EQ(rawValue(*style), c.raw);
            EXPECT_EQ(title(*style), c.title);
        }
    }
}

// Equality decides whether two contents count as the same, so a field left out of it would hide a
// change. Two rows catch easy slips: appending 3 to {1, 2, 3} fails a comparison that stops at the
// shorter length, and a default DisplayValue in secondary must differ from having none.
TEST(ItemContentTests, ContentsAreEqualOnlyWhenEveryFieldIs) {
    ItemContent base;
    base.symbol = "cpu";
    base.value = DisplayValue::fromFraction(0.42f);
    base.fraction = 0.42f;
    base.sparkline = {1, 2, 3};
    EXPECT_EQ(base, base);

    struct Case {
        const char* name;
        void (*change)(ItemContent&);
    };
    const Case cases[] = {
        {"one sparkline level", [](ItemContent& c) { c.sparkline[1] = 9; }},
        {"sparkline length", [](ItemContent& c) { c.sparkline.push_back(3); }},
        {"symbol absent", [](ItemContent& c) { c.symbol.reset(); }},
        {"value", [](ItemContent& c) { c.value = DisplayValue::fromFraction(0.43f); }},
        {"secondary present", [](ItemContent& c) { c.secondary = DisplayValue(); }},
        {"fraction absent", [](ItemContent& c) { c.fraction.reset(); }},
        {"status", [](ItemContent& c) { c.status = StatusLevel::elevated; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each row keeps changes from piling up, so a failure points at the one
        // field that row altered.
        ItemContent changed = base;
        c.change(changed);
        EXPECT_NE(changed, base);
    }
}

// Records the order of releases across several leases.
struct RecordingLease final : SamplingLease {
    // The lease holds a reference to the log, so the log must outlive it. Parameters and fields
    // share their names; in the initialiser list the name before the parentheses is the field and
    // the one inside is the parameter.
    RecordingLease(std::vector<std::string>& log, std::string name) : log(log), name(name) {}
    void release() override { log.push_back(name); }
    std::vector<std::string>& log;
    std::string name;
};

// A RecordingLease would log again if released twice, so the unchanged size of 2 shows that
// CompositeLease itself guards against repetition: the first release() empties its list and the
// second finds nothing to visit.
TEST(CompositeLeaseTests, ReleasesTheInnerLeasesInOrderOnceAndThenIsEmpty) {
    std::vector<std::string> log;
    std::vector<SamplingLeasePtr> inner;
    inner.push_back(std::make_unique<RecordingLease>(log, "cpu"));
    inner.push_back(std::make_unique<RecordingLease>(log, "memory"));
    CompositeLease lease(std::move(inner));

    lease.release();
    EXPECT_EQ(log, (std::vector<std::string>{"cpu", "memory"}));
    EXPECT_TRUE(lease.leases().empty());
    lease.release();
    EXPECT_EQ(log.size(), 2u);

    CompositeLease none({});
    none.release();  // nothing inside: nothing happens, and it stays usable
    none.release();
    EXPECT_TRUE(none.leases().empty());
}

TEST(CompositeLeaseTests, ReleasingTwoFeedLeasesEndsBothSubscriptions) {
    SchedulerHarness harness;
    auto control = std::make_shared<FakeProviderControl>();
    using CPU = FakeProvider<0>;
    using Memory = FakeProvider<1>;
    // The two provider types make two separate metrics, though both share one control. The harness
    // is declared before the feeds, so it is destroyed after them and its scheduler and executor
    // stay valid for as long as the feeds live.
    MetricFeed<CPU> cpu(harness.scheduler, SubscriptionKind::interactive, 10, {},
                        makeFake<CPU>(control), harness.executor);
    MetricFeed<Memory> memory(harness.scheduler, SubscriptionKind::interactive, 10, {},
                              makeFake<Memory>(control), harness.executor);

    std::vector<SamplingLeasePtr> inner;
    // wrapping() turns a feed's own lease into a SamplingLeasePtr, the form in which
    // CompositeLease can own leases from different feeds side by side.
    inner.push_back(FeedSamplingLease::wrapping(cpu.lease(std::chrono::seconds(2))));
    inner.push_back(FeedSamplingLease::wrapping(memory.lease(std::chrono::seconds(2))));
    CompositeLease lease(std::move(inner));
    EXPECT_EQ(harness.activeMetrics().size(), 2u);

    lease.release();
    // The result is checked from both ends: the scheduler has no active metric left, and neither
    // feed still counts a lease.
    EXPECT_TRUE(harness.activeMetrics().empty());
    EXPECT_EQ(cpu.leaseCount(), 0);
    EXPECT_EQ(memory.leaseCount(), 0);
}

// Leaving the inner block destroys the composite and the lease it owns without a release() call.
// The metric stays active and the feed still counts one lease, so whoever holds a lease must
// release it explicitly to stop the sampling.
TEST(CompositeLeaseTests, DroppingWithoutReleaseKeepsTheSubscriptions) {
    SchedulerHarness harness;
    auto control = std::make_shared<FakeProviderControl>();
    using CPU = FakeProvider<0>;
    MetricFeed<CPU> cpu(harness.scheduler, SubscriptionKind::interactive, 10, {},
                        makeFake<CPU>(control), harness.executor);
    {
        std::vector<SamplingLeasePtr> inner;
        inner.push_back(FeedSamplingLease::wrapping(cpu.lease(std::chrono::seconds(2))));
        CompositeLease dropped(std::move(inner));
    }
    ASSERT_EQ(harness.activeMetrics().size(), 1u);
    EXPECT_EQ(cpu.leaseCount(), 1);
}

// The counter lives inside the owner, so a handler that ran after its owner's death would write to
// freed memory rather than just miscount.
struct Owner {
    int calls = 0;
};

TEST(WeakObserverTests, AHandlerRunsOnlyWhileItsOwnerLives) {
    Observers observers;
    auto owner = std::make_shared<Owner>();
    auto token = observers.add(WeakObserver::of(owner, [](Owner& o) { ++o.calls; }));
    observers.notify();
    EXPECT_EQ(owner->calls, 1);

    // The registration still exists after the reset, so the expired weak pointer proves that the
    // observer does not keep its owner alive.
    std::weak_ptr<Owner> weak = owner;
    owner.reset();
    observers.notify();  // owner gone: nothing runs, nothing crashes
    EXPECT_TRUE(weak.expired());

    int unowned = 0;
    // An observer without an owner is treated like one whose owner is gone, not like one that may
    // always run.
    auto never = observers.add(WeakObserver{{}, [&] { ++unowned; }});
    observers.notify();
    EXPECT_EQ(unowned, 0);
}

TEST(WeakObserverTests, AnOwnerDestroyedByAnEarlierHandlerIsNotTouchedByItsCancelledHandler) {
    // One handler cancels the other's registration and drops its owner while
    // the notice is under way; the cancelled handler is still called by this
    // notice, and must find its owner gone rather than touch freed memory.
    Observers observers;
    auto victim = std::make_shared<Owner>();
    // Declared ahead of its registration because the killer's handler captures it by reference. It
    // receives its real value further down, before notify() can run that handler.
    ObserverToken victimToken;
    std::shared_ptr<Owner> killerOwner = std::make_shared<Owner>();
    bool killed = false;
    auto killer = observers.add(WeakObserver::of(killerOwner, [&](Owner&) {
                                    if (!killed) {
                                        killed = true;
                                        victimToken.cancel();
                                        // Drops the sole strong reference, so the victim is
                                        // destroyed right here, in the middle of the notice.
                                        victim.reset();
                                    }
                                }));
    victimToken = observers.add(WeakObserver::of(victim, [](Owner& o) { ++o.calls; }));
    observers.notify();  // whichever runs first, nothing touches a dead owner
    EXPECT_TRUE(killed);
    EXPECT_EQ(victim, nullptr);
    // The killer's registration is the one left: cancelling during a notice still removes the
    // victim's entry by the time notify() returns.
    EXPECT_EQ(observers.count(), 1u);
}

}  // namespace
}  // namespace quillmere
