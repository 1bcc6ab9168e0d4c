/*
 * Tests how process readings become page state, who is told of them, and what keeps sampling on. A
 * reading goes into the model's feed, and pageState then builds the rows and looks up application
 * names and icons, which are cached by pid and start time. Leases are separate: they claim the
 * shared demand for a full listing and register the metric with the scheduler. The fixture
 * supplies a scheduler harness, fake applications and a provider over empty sources, so no real
 * process is read.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Models/ProcessListModel.h"
#include "tests/MenuBar/FakeRunningApplications.h"
#include "tests/Support/SchedulerHarness.h"

namespace quillmere {
namespace {

using testing::FakeRunningApplications;
using Reading = ProcessListModel::Feed::Reading;
using namespace std::chrono_literals;

// A process sampler over an empty table, for leases that must not read the
// machine.
struct EmptyProcessSource final : ProcessSource {
    void read(ProcessTable&) override {}
};
struct NoProcessNames final : ProcessNameSource {
    std::optional<std::string> name(std::int32_t, std::uint64_t) override { return std::nullopt; }
};

ProcessRow row(std::int32_t pid, std::uint64_t start, std::string name) {
    ProcessRow r;
    r.pid = pid;
    r.start = start;
    r.name = std::move(name);
    return r;
}

ProcessListing listingOf(std::vector<ProcessRow> rows) {
    ProcessListing listing;
    listing.rows = std::move(rows);
    return listing;
}

// Rows for pids first...first+count-1, each named "p<pid>", started at 1.
std::vector<ProcessRow> numberedRows(int first, int count) {
    std::vector<ProcessRow> rows;
    for (int pid = first; pid < first + count; ++pid) {
        rows.push_back(row(pid, 1, "p" + std::to_string(pid)));
    }
    return rows;
}

// Shared with an observer, so that its callbacks can be counted from the test.
struct Counter {
    int notices = 0;
};

struct ProcessListModelTests : ::testing::Test {
    testing::SchedulerHarness harness;
    std::shared_ptr<FakeRunningApplications> applications =
        std::make_shared<FakeRunningApplications>();
    // The model, the provider and the tests share this one object, so a claim made by a lease can
    // be seen from here.
    std::shared_ptr<ProcessListDemand> demand = ProcessListDemand::make();
    // The last argument makes the provider when it is called. It keeps its own copy of the demand
    // pointer, so it does not depend on the fixture's member.
    std::shared_ptr<ProcessListModel> model = ProcessListModel::create(
        harness.scheduler, harness.executor, applications, demand, [demand = demand] {
            return ProcessProvider(std::make_unique<EmptyProcessSource>(),
                                   std::make_unique<NoProcessNames>(), demand);
        });
    std::uint64_t clock = 0;

    // Passing nullopt gives a successful reading that carries no listing, which is not the same as
    // an unavailable one.
    void receive(std::optional<ProcessListing> listing) {
        ProcessSample sample;
        sample.listing = std::move(listing);
        // The second argument rises with each reading, so even equal listings arrive as distinct
        // readings.
        model->feed().receive(Reading::value(std::move(sample), ++clock));
    }
};

TEST_F(ProcessListModelTests, BeforeAnyListingThePageIsEmptyAndNotLoaded) {
    EXPECT_EQ(model->pageState(), ProcessesPageState{});
    EXPECT_TRUE(harness.activeMetrics().empty());  // building samples nothing
}

TEST_F(ProcessListModelTests, RowsCopyTheListingInOrderWithPercentsOfOneCore) {
    applications->add(RunningApplication{20, "firefox-esr", "Firefox", IconRef{"firefox-esr"}});
    ProcessRow shell = row(10, 5, "bash");
    // A fraction of one core: 0.25 becomes 25 percent in the row, and the browser's 2.5 becomes
    // 250. Values are not capped at 100.
    shell.cpu = 0.25f;
    shell.footprint = 4096;
    shell.watts = 1.5f;
    shell.diskReadPerSecond = 100;
    shell.diskWritePerSecond = 200;
    ProcessRow browser = row(20, 7, "firefox-esr");
    browser.cpu = 2.5f;  // two and a half cores
    // Another user's process: its io file is closed to us.
    browser.diskReadPerSecond = std::nullopt;
    browser.diskWritePerSecond = std::nullopt;
    ProcessListing listing = listingOf({shell, browser});
    // Scaled like the rows: 0.125 is shown as 12.5.
    listing.otherCPU = 0.125f;
    listing.unreadableCount = 3;
    receive(listing);

    const ProcessesPageState state = model->pageState();
    EXPECT_TRUE(state.isLoaded);
    EXPECT_EQ(state.otherCPU, 12.5);
    EXPECT_EQ(state.unreadableCount, 3);
    EXPECT_EQ(state.unavailableReason, std::nullopt);
    ASSERT_EQ(state.rows.size(), 2u);
    EXPECT_EQ(state.rows[0],
              (ProcessesPageState::Row{{10, 5}, 10, "bash", 25, 4096, 1.5, 100, 200}));
    // The application's display name replaces the process name. Pid 10 has no application, so
    // "bash" stays.
    EXPECT_EQ(state.rows[1].name, "Firefox");
    EXPECT_EQ(state.rows[1].cpu, 250);
    EXPECT_EQ(state.rows[1].diskRead, std::nullopt) << "not read is no 0 B/s";
    EXPECT_EQ(state.rows[1].diskWrite, std::nullopt);
    // The two counts are kept apart: 3 comes from the listing's unreadableCount, and the 1 is the
    // browser, which is listed but has no disk figures.
    EXPECT_EQ(state.unreadText(),
              "3 processes ended or could not be read; disk figures of 1 other could not be read");
    // Icons are found by pid and start time together, once pageState has built the row.
    EXPECT_EQ(model->icon({20, 7}), IconRef{"firefox-esr"});
    EXPECT_EQ(model->icon({10, 5}), std::nullopt);
    EXPECT_EQ(model->icon({30, 1}), std::nullopt);  // never built
}

TEST_F(ProcessListModelTests, AnUnavailableReadingReplacesTheRowsByItsReasonUntilTheNextListing) {
    receive(listingOf(numberedRows(1, 2)));
    // The rows received just before must vanish, so that old figures are not shown next to the
    // reason.
    model->feed().receive(Reading::unavailable(MetricError::unavailable("Processes are hidden.")));
    ProcessesPageState state = model->pageState();
    EXPECT_FALSE(state.isLoaded);
    EXPECT_TRUE(state.rows.empty());
    EXPECT_EQ(state.unavailableReason, "Processes are hidden.");

    // The same rows as at first, so recovery does not depend on the listing having changed.
    receive(listingOf(numberedRows(1, 2)));
    state = model->pageState();
    EXPECT_TRUE(state.isLoaded);
    EXPECT_EQ(state.rows.size(), 2u);
    EXPECT_EQ(state.unavailableReason, std::nullopt);
}

TEST_F(ProcessListModelTests, AReadingWithoutAListingChangesNothingAndTellsNobody) {
    auto counter = std::make_shared<Counter>();
    auto token = model->observe(counter, [](Counter& c) { ++c.notices; });
    receive(listingOf(numberedRows(1, 3)));
    const ProcessesPageState before = model->pageState();
    EXPECT_EQ(counter->notices, 1);

    // Neither clears the rows nor counts as a change: the earlier listing stays on the page and
    // the count stays at 1.
    receive(std::nullopt);
    EXPECT_EQ(counter->notices, 1);
    EXPECT_EQ(model->pageState(), before);
    token.cancel();
}

TEST_F(ProcessListModelTests, AnEqualListingNotifiesObserversButNotTheListWatchers) {
    auto counter = std::make_shared<Counter>();
    auto listCounter = std::make_shared<Counter>();
    auto token = model->observe(counter, [](Counter& c) { ++c.notices; });
    // Watches just the list property, while the observer above hears of the model as a whole.
    auto listToken = model->observe(ProcessListModel::Property::list, listCounter,
                                    [](Counter& c) { ++c.notices; });
    receive(listingOf(numberedRows(1, 3)));
    // Equal to the listing before it: the general observer counts 2, but the list watcher stays at
    // 1 because the rows did not change.
    receive(listingOf(numberedRows(1, 3)));
    EXPECT_EQ(counter->notices, 2);
    EXPECT_EQ(listCounter->notices, 1);
    token.cancel();
    listToken.cancel();
}

TEST_F(ProcessListModelTests, TheIdentityCacheIsPrunedOnlyBeyondTheRowCountPlus64) {
    struct Case {
        const char* label;
        int cached;
        std::size_t left;
    };
    // The limit for 100 rows is 100 + 64 = 164. At 164 the 64 stale entries stay; one more goes
    // over the limit, and all 65 stale ones are dropped at once.
    const Case cases[] = {
        {"164 entries for 100 rows: kept, stale ones included", 164, 164},
        {"165 entries for 100 rows: only listed processes stay", 165, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        testing::SchedulerHarness local;
        // Replaces the fixture's model with one on a local harness, so each case starts with an
        // empty cache.
        model = ProcessListModel::create(local.scheduler, local.executor, applications, demand);
        receive(listingOf(numberedRows(1, c.cached)));
        (void)model->pageState();
        // The pageState call above fills the cache, one entry for each row.
        ASSERT_EQ(model->cachedIdentityCount(), static_cast<std::size_t>(c.cached));
        receive(listingOf(numberedRows(1, 100)));
        // Read without another pageState call, so the prune must come with the new listing and not
        // with the next build.
        EXPECT_EQ(model->cachedIdentityCount(), c.left);
        // Released before the local harness goes out of scope, since the model was created on its
        // scheduler and executor.
        model.reset();
    }
}

TEST_F(ProcessListModelTests, EachProcessIsLookedUpOnceAndAReusedPidAfresh) {
    applications->add(RunningApplication{42, "firefox-esr", "Firefox", IconRef{"firefox-esr"}});
    receive(listingOf({row(42, 1, "firefox-esr"), row(43, 1, "")}));
    (void)model->pageState();
    (void)model->pageState();
    // Two builds of the page made one query per process. Pid 43 has no application, and that miss
    // is cached too.
    EXPECT_EQ(applications->queries, (std::vector<std::int32_t>{42, 43}));

    // pid 42 now belongs to a new process; 43's empty name never takes a name.
    applications->add(RunningApplication{43, "konsole", "Konsole", IconRef{"terminal"}});
    receive(listingOf({row(42, 9, "bash"), row(43, 2, "")}));
    const auto state = model->pageState();
    // New start times make new identities, so both pids are asked about again.
    EXPECT_EQ(applications->queries, (std::vector<std::int32_t>{42, 43, 42, 43}));
    EXPECT_EQ(state.rows[0].name, "bash");
    EXPECT_EQ(state.rows[1].name, "");
    EXPECT_EQ(model->icon({42, 9}), std::nullopt);
    EXPECT_EQ(model->icon({43, 2}), std::nullopt);
    // Four identities are cached for two rows, well below the limit of 2 + 64, so the old one is
    // still there.
    EXPECT_EQ(model->icon({42, 1}), IconRef{"firefox-esr"});  // kept until a prune
}

TEST_F(ProcessListModelTests, ALeaseClaimsTheFullListingAndSamplesUntilReleasedOnce) {
    auto lease = model->lease(2s);
    EXPECT_TRUE(demand->isClaimed());
    auto active = harness.activeMetrics();
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active[0].id, MetricID::processes);
    // The metric is sampled at the interval the lease asked for.
    EXPECT_EQ(active[0].interval, Duration(2s));

    // Another holder's claim comes and goes; this lease still keeps the listing on.
    auto other = demand->claim();
    other->release();
    // Claims are counted per holder, so releasing one does not switch off the demand while another
    // stands.
    EXPECT_TRUE(demand->isClaimed());

    lease->release();
    EXPECT_FALSE(demand->isClaimed());
    EXPECT_TRUE(harness.activeMetrics().empty());

    // A second release withdraws nobody else's claim or lease.
    auto kept = model->lease(5s);
    // This lease was already released above. If its second release counted, it would take away the
    // claim that the newer lease holds.
    lease->release();
    EXPECT_TRUE(demand->isClaimed());
    EXPECT_EQ(harness.activeMetrics().size(), 1u);
    kept->release();
}

}  // namespace
}  // namespace quillmere
