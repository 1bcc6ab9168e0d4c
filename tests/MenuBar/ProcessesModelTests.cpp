/*
 * Exercises ProcessesModel through its feed, with a fake list of running applications and a
 * harness in place of real scheduling. Some tests ask for identities and check how a sampled name
 * is paired with an application, cached by pid and name, and pruned when a reading arrives.
 * Another pushes hand-made readings through the feed and counts the notices they cause. The last
 * lets a scripted source run under leases in simulated time, to tell lists that are merely kept
 * from lists that are current.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Models/ProcessesModel.h"
#include "tests/MenuBar/FakeRunningApplications.h"
#include "tests/Support/SchedulerHarness.h"

namespace quillmere {
namespace {

using testing::FakeRunningApplications;
using Reading = ProcessesModel::Feed::Reading;
using namespace std::chrono_literals;

// Sets just the two fields an identity is looked up by and leaves the other figures as
// constructed.
ProcessUsage usage(std::int32_t pid, std::string name) {
    ProcessUsage process;
    process.pid = pid;
    process.name = std::move(name);
    return process;
}

// Wraps the lists the way a successful read would deliver them, so a test can hand them to the
// model without running a provider. The caller chooses the time stamp.
Reading topReading(ProcessSnapshot top, std::uint64_t at) {
    ProcessSample sample;
    sample.top = std::move(top);
    return Reading::value(std::move(sample), at);
}

// One process, "worker", busy for a whole second between any two reads.
struct BusyProcessSource final : ProcessSource {
    // Drives the figures that must grow. Read 1 reports 1 s of time and 1 s of CPU, read 2 reports
    // 2 s and 2 s, so the difference is one CPU second per second: one full core.
    std::uint64_t reads = 0;
    void read(ProcessTable& table) override {
        ++reads;
        table.reset();
        // Time follows the read count and not the executor, so the load stays the same however far
        // a test advances between two reads.
        table.timestamp = reads * 1'000'000'000;
        table.machTime = reads * 100;
        table.coreCount = 1;
        // The columns run in parallel: entry 0 of each belongs to pid 42. The start value stays at
        // 1, so successive reads describe one process and not a reused pid.
        table.pids = {42};
        table.starts = {1};
        table.cpuNanos = {reads * 1'000'000'000};
        table.footprints = {1};
        table.energy = {0};
        table.diskRead = {0};
        table.diskWritten = {0};
    }
};
struct WorkerName final : ProcessNameSource {
    std::optional<std::string> name(std::int32_t, std::uint64_t) override { return "worker"; }
};

// A plain function, so that its address can serve as the provider factory given to
// ProcessesModel::create. Each call builds a new source whose read count starts at 0.
ProcessProvider busyProvider() {
    return ProcessProvider(std::make_unique<BusyProcessSource>(), std::make_unique<WorkerName>(),
                           ProcessListDemand::make());
}

struct ProcessesModelTests : ::testing::Test {
    testing::SchedulerHarness harness;
    std::shared_ptr<FakeRunningApplications> applications =
        std::make_shared<FakeRunningApplications>();
    // Declared after harness and applications because members are initialised in declaration order
    // and this one needs both.
    std::shared_ptr<ProcessesModel> model =
        ProcessesModel::create(harness.scheduler, harness.executor, applications);
    std::uint64_t clock = 0;

    // Stamps each reading one higher than the last, so that equal lists still arrive as a later
    // tick.
    void receive(ProcessSnapshot top) {
        model->feed().receive(topReading(std::move(top), ++clock));
    }

    // Caches one identity per pid 1...count under the name "p<pid>".
    void fillCache(int count) {
        // Pid and name together form the cache key, so starting from an empty cache this leaves
        // exactly count entries.
        for (int pid = 1; pid <= count; ++pid) {
            (void)model->identity(usage(pid, "p" + std::to_string(pid)));
        }
    }
};

// The sampled name may be shorter than the file name but not longer. An empty one is refused
// although it is a prefix of everything, or a nameless process would take on any application.
// "gnome-text-edit" is 15 bytes and matches the 17 of "gnome-text-editor", while "firefox-esrx"
// runs one byte past "firefox-esr" and fails.
TEST(ProcessesModelMatchTests, TheProgramFileNameMustBeginWithTheSampledNameByteForByte) {
    struct Case {
        const char* label;
        std::optional<std::string> fileName;
        const char* sampledName;
        bool matches;
    };
    const Case cases[] = {
        {"same characters", "firefox-esr", "firefox-esr", true},
        {"first three characters", "firefox-esr", "fir", true},
        // Linux cuts process names at 15 bytes; the prefix rule still finds them.
        {"cut process name", "gnome-text-editor", "gnome-text-edit", true},
        {"other letter case", "firefox-esr", "Firefox-esr", false},
        {"one character longer", "firefox-esr", "firefox-esrx", false},
        {"empty sampled name", "firefox-esr", "", false},
        {"no executable", std::nullopt, "firefox-esr", false},
        {"different name", "konsole", "bash", false},
        // Exact bytes: a precomposed é and e with a combining accent differ.
        {"no normalisation", "caf\xC3\xA9", "cafe\xCC\x81", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RunningApplication app{7, c.fileName, "App", IconRef{"app"}};
        const auto match = ProcessesModel::matchingApplication(app, c.sampledName);
        EXPECT_EQ(match.has_value(), c.matches);
        // A match hands back the whole application, from which both the name and the icon can be
        // taken.
        if (match) {
            EXPECT_EQ(*match, app);
        }
    }
    EXPECT_FALSE(ProcessesModel::matchingApplication(std::nullopt, "x"));
}

// Name and icon fall back separately. Pid 11 matches an application that has no display name, so
// it keeps the sampled "konsole" yet gains the icon. Pids 12 and 13 do have an application, but it
// fails the file name rule, so neither its name nor its icon is used.
TEST_F(ProcessesModelTests, AnIdentityComesFromAMatchingApplicationElseFromTheSampledName) {
    applications->add(RunningApplication{10, "firefox-esr", "Firefox", IconRef{"firefox-esr"}});
    applications->add(RunningApplication{11, "konsole", std::nullopt, IconRef{"terminal"}});
    applications->add(RunningApplication{12, std::nullopt, "No Program", IconRef{"x"}});
    applications->add(RunningApplication{13, "python3", "Tool", IconRef{"tool"}});
    struct Case {
        const char* label;
        ProcessUsage process;
        ProcessIdentity identity;
    };
    const Case cases[] = {
        {"matching application", usage(10, "firefox-esr"), {"Firefox", IconRef{"firefox-esr"}}},
        {"application without a name", usage(11, "konsole"), {"konsole", IconRef{"terminal"}}},
        {"application without a program", usage(12, "thing"), {"thing", std::nullopt}},
        {"application of another program", usage(13, "bash"), {"bash", std::nullopt}},
        {"no application (or exited)", usage(14, "kworker/0:1"), {"kworker/0:1", std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(model->identity(c.process), c.identity);
    }
}

TEST_F(ProcessesModelTests, AnIdentityIsLookedUpOncePerPidAndNameAndNeverRefreshed) {
    EXPECT_EQ(model->identity(usage(10, "firefox-esr")), (ProcessIdentity{"firefox-esr", {}}));
    // The application appears later: the cached answer stands.
    applications->add(RunningApplication{10, "firefox-esr", "Firefox", IconRef{"firefox-esr"}});
    EXPECT_EQ(model->identity(usage(10, "firefox-esr")), (ProcessIdentity{"firefox-esr", {}}));
    // One query for two calls: an answer that found no application is cached like any other.
    EXPECT_EQ(applications->queries, (std::vector<std::int32_t>{10}));

    // A reused pid under another name is another process.
    EXPECT_EQ(model->identity(usage(10, "firefox-e")).name, "Firefox");
    // "firefox-e" is a prefix of "firefox-esr", so this lookup matches. It needs a second query
    // because the name is part of the key, and the older entry for pid 10 stays beside it.
    EXPECT_EQ(applications->queries, (std::vector<std::int32_t>{10, 10}));
    EXPECT_EQ(model->cachedIdentityCount(), 2u);
}

// The limit is exclusive: 64 entries survive whole, 65 trigger a prune. What counts as listed is
// the pid in any of the three lists, whatever its name there.
TEST_F(ProcessesModelTests, TheCacheIsPrunedToListedPidsOnlyWhenAValueArrivesWithMoreThan64) {
    struct Case {
        const char* label;
        int cached;
        bool unavailable;
        std::size_t left;
    };
    const Case cases[] = {
        {"64 entries: nothing pruned", 64, false, 64},
        // pids 1, 2 and 3 are in the lists below.
        {"65 entries: only listed pids stay", 65, false, 3},
        {"an unavailable reading never prunes", 100, true, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        testing::SchedulerHarness localHarness;
        // A fresh model per case starts with an empty cache, so the entry counts of the cases do
        // not add up.
        model = ProcessesModel::create(localHarness.scheduler, localHarness.executor, applications);
        fillCache(c.cached);
        ProcessSnapshot top;
        top.topCPU = {usage(1, "p1")};
        // Pid 2 is listed under a name that was not cached. "p2" is kept all the same, and the
        // reading itself adds no entry, which is why 3 remain and not 2 or 4.
        top.topMemory = {usage(2, "other name")};
        top.topEnergy = {usage(3, "p3")};
        if (c.unavailable) {
            model->feed().receive(Reading::unavailable(MetricError::unavailable("No access.")));
        } else {
            receive(top);
        }
        EXPECT_EQ(model->cachedIdentityCount(), c.left);
        // Lets go of the model before localHarness, whose scheduler and executor it was built
        // with, is destroyed at the end of the pass.
        model.reset();
    }
}

TEST_F(ProcessesModelTests, APruneKeepsEveryNameOfAListedPid) {
    // 63 entries plus the two further names for pid 1 make 65, the smallest count that prunes.
    fillCache(63);
    (void)model->identity(usage(1, "old name"));
    (void)model->identity(usage(1, "new name"));
    ProcessSnapshot top;
    top.topCPU = {usage(1, "new name")};
    receive(top);
    EXPECT_EQ(model->cachedIdentityCount(), 3u);  // "p1", "old name", "new name"
}

struct Counts {
    int notices = 0;
    int snapshotNotices = 0;
    int reasonNotices = 0;
};

// The general observer hears of each reading, the property observers only of a change in their own
// property. Snapshot notices come from the first lists, their loss and their return, making 3.
// Reason notices come from the reason appearing and being cleared, making 2.
TEST_F(ProcessesModelTests, ReadingsSetTheSnapshotOrTheReasonAndAlwaysNotify) {
    auto counts = std::make_shared<Counts>();
    auto token = model->observe(counts, [](Counts& c) { ++c.notices; });
    auto snapshotToken = model->observe(ProcessesModel::Property::snapshot, counts,
                                        [](Counts& c) { ++c.snapshotNotices; });
    auto reasonToken = model->observe(ProcessesModel::Property::unavailableReason, counts,
                                      [](Counts& c) { ++c.reasonNotices; });
    int& notices = counts->notices;
    int& snapshotNotices = counts->snapshotNotices;
    int& reasonNotices = counts->reasonNotices;

    ProcessSnapshot top;
    top.topCPU = {usage(1, "a")};
    top.processCount = 200;
    receive(top);
    receive(top);  // the same lists again, a later tick
    EXPECT_EQ(notices, 2);
    EXPECT_EQ(snapshotNotices, 1);
    EXPECT_EQ(model->snapshot(), top);

    // Snapshot and reason exclude each other: an unavailable reading clears the lists, and the
    // next value clears the reason.
    model->feed().receive(Reading::unavailable(MetricError::unavailable("Processes are hidden.")));
    EXPECT_EQ(notices, 3);
    EXPECT_EQ(model->snapshot(), std::nullopt);
    EXPECT_EQ(model->unavailableReason(), "Processes are hidden.");

    receive(top);
    EXPECT_EQ(model->unavailableReason(), std::nullopt);
    EXPECT_EQ(reasonNotices, 2);
    EXPECT_EQ(snapshotNotices, 3);
    token.cancel();
    snapshotToken.cancel();
    reasonToken.cancel();
}

// Creating the model must not take a lease, or processes would be sampled while nobody is looking
// at them.
TEST_F(ProcessesModelTests, BuildingTheModelSamplesNothing) {
    EXPECT_TRUE(harness.activeMetrics().empty());
}

TEST_F(ProcessesModelTests, ListsFromBeforeTheFeedWasLeasedAgainAreNotCurrent) {
    // Replaces the fixture's model with one whose feed really reads, through the scripted source.
    model =
        ProcessesModel::create(harness.scheduler, harness.executor, applications, &busyProvider);
    EXPECT_EQ(model->currentSnapshot(), std::nullopt) << "nothing read yet";

    FeedLease popover = model->feed().lease(3s);
    // Ten seconds at a 3 s interval leave room for several reads, so there is a difference between
    // two CPU totals to build the lists from.
    harness.executor->advance(10s);
    ASSERT_TRUE(model->currentSnapshot());
    EXPECT_EQ(model->currentSnapshot()->topCPU.at(0).name, "worker");

    // The popover closes; minutes later it opens again.
    popover.release();
    // With the lease released nothing is read, so the kept lists age by the full five minutes.
    harness.executor->advance(5min);
    FeedLease reopened = model->feed().lease(3s);
    // Runs what the new lease has queued without moving time. The old lists are still in
    // snapshot() at this point, and currentSnapshot() must hold them back until a listing under
    // the new lease arrives.
    harness.executor->runUntilIdle();
    EXPECT_TRUE(model->snapshot()) << "kept, but from five minutes ago";
    EXPECT_EQ(model->currentSnapshot(), std::nullopt);

    // The next listing is current again.
    harness.executor->advance(3s);
    ASSERT_TRUE(model->currentSnapshot());
    EXPECT_EQ(model->currentSnapshot(), model->snapshot());
    reopened.release();
}

}  // namespace
}  // namespace quillmere
