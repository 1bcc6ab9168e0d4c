/*
 * Checks which metrics a desktop window samples, and how often, for the section and tiles it
 * shows. The static desiredLeases() turns visibility, section, tiles and battery into a table of
 * keys and intervals; update() compares that table with what is held, takes what is new, then
 * releases what is no longer wanted. Several tests read the outcome from a journal of takes and
 * releases. The last one runs the coordinator over the real models and asks the scheduler harness
 * which metrics are active.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "App/Desktop/DesktopLeaseCoordinator.h"
#include "Platform/RecordingSinks.h"
#include "tests/Desktop/LeaseJournal.h"
#include "tests/MenuBar/FakeRunningApplications.h"
#include "tests/Support/SchedulerHarness.h"

namespace quillmere {
namespace {

using namespace std::chrono_literals;
using Coordinator = DesktopLeaseCoordinator;
using Key = Coordinator::Key;
using testing::LeaseJournal;
using Strings = std::vector<std::string>;

// "cpu 1, processes 3, silicon clusters 1": a wanted table as text, keys in
// table order.
std::string describe(const Coordinator::Table& table) {
    std::string text;
    for (const auto& [key, interval] : table) {
        if (!text.empty()) {
            text += ", ";
        }
        // A name alone isn't unique, since a module and a silicon feed can share one, so the
        // prefix keeps them apart. The interval is turned into seconds, and a whole number prints
        // without a fraction, as in "cpu 1".
        text += fmt::format("{}{} {}", std::holds_alternative<SiliconFeed>(key) ? "silicon " : "",
                            Coordinator::name(key), std::chrono::duration<double>(interval).count());
    }
    return text;
}

TEST(LeaseCoordinatorTests, EachSectionWantsItsTable) {
    struct Case {
        DesktopSection section;
        bool hasBattery;
        std::string wanted;
    };
    // These rows pass no tiles, so what they want comes from the section alone. Without a battery,
    // the battery section drops its battery lease and keeps silicon power.
    const Case cases[] = {
        {DesktopSection::cpu, true, "cpu 1, processes 3, silicon clusters 1"},
        {DesktopSection::gpu, true, "silicon gpu 1, silicon power 1"},
        {DesktopSection::memory, true, "memory 1, processes 3"},
        {DesktopSection::disk, true, "process-list 2, disk 1, disk-available 5"},
        {DesktopSection::network, true, "network 1"},
        {DesktopSection::sensors, true, "silicon thermal 2, silicon sensors 2"},
        {DesktopSection::battery, true, "battery 2, silicon power 1"},
        {DesktopSection::battery, false, "silicon power 1"},
        {DesktopSection::processes, true, "process-list 2"},
        {DesktopSection::history, true, ""},
        {DesktopSection::insights, true,
         "cpu 2, memory 2, process-list 2, silicon clusters 1, silicon power 1, silicon thermal 2"},
        {DesktopSection::settings, true, ""},
        {DesktopSection::overview, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} battery {}", rawValue(c.section), c.hasBattery));
        EXPECT_EQ(describe(Coordinator::desiredLeases(true, c.section, {}, c.hasBattery)), c.wanted);
        // Visibility comes first: a hidden window wants nothing, even with a tile and a battery
        // present.
        EXPECT_TRUE(Coordinator::desiredLeases(false, c.section, {DashboardModule::cpu}, true).empty());
    }
}

TEST(LeaseCoordinatorTests, OverviewTilesUniteAtTheShortestInterval) {
    using enum DashboardModule;
    struct Case {
        std::vector<DashboardModule> tiles;
        bool hasBattery;
        std::string wanted;
    };
    // Tiles that want the same key share one lease: cpu and cores together give a single cpu at 2.
    // The order of the tiles doesn't matter either: processes is listed first in the row of five,
    // yet follows memory and network in the table.
    const Case cases[] = {
        {{cpu, cores}, true, "cpu 2"},
        {{cores}, true, "cpu 2"},
        {{battery}, false, ""},
        {{battery, power}, true, "battery 5, silicon power 2"},
        {{sensors}, true, "silicon thermal 5, silicon sensors 5"},
        {{insights}, true, ""},
        {{processes, disk, memory, network, gpu}, true,
         "memory 2, network 2, processes 3, silicon gpu 2, disk 2"},
        {{}, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted);
        EXPECT_EQ(describe(Coordinator::desiredLeases(true, DesktopSection::overview, c.tiles,
                                                      c.hasBattery)),
                  c.wanted);
    }
}

TEST(LeaseCoordinatorTests, ModuleAndSiliconSensorsAreTwoLeases) {
    const Key moduleSensors{MenuBarModule::sensors};
    const Key siliconSensors{SiliconFeed::sensors};
    EXPECT_EQ(Coordinator::name(moduleSensors), Coordinator::name(siliconSensors));
    EXPECT_NE(moduleSensors, siliconSensors);
    // Being unequal isn't enough: an ordered table takes two keys for the same one when neither is
    // less than the other.
    EXPECT_TRUE(moduleSensors < siliconSensors || siliconSensors < moduleSensors);

    auto journal = std::make_shared<LeaseJournal>();
    Coordinator coordinator(LeaseJournal::acquirer(journal), true);
    coordinator.update(true, DesktopSection::sensors, {});
    EXPECT_EQ(coordinator.held().size(), 2u);
    EXPECT_EQ(journal->take(), (Strings{"take silicon thermal 2", "take silicon sensors 2"}));
}

TEST(LeaseCoordinatorTests, NewLeasesAreTakenBeforeOldOnesAreReleased) {
    struct Case {
        DesktopSection from;
        std::vector<DashboardModule> fromTiles;
        DesktopSection to;
        Strings journal;
    };
    // A lease wanted on both sides at the same interval leaves no entry: processes 3 from cpu to
    // memory, process-list 2 from disk to processes. A changed interval means a new lease, so
    // overview to cpu takes cpu 1 and then releases cpu 2, and cpu is held throughout.
    const Case cases[] = {
        {DesktopSection::cpu, {}, DesktopSection::memory,
         {"take memory 1", "release cpu 1", "release silicon clusters 1"}},
        {DesktopSection::overview, {DashboardModule::cpu}, DesktopSection::cpu,
         {"take cpu 1", "take processes 3", "take silicon clusters 1", "release cpu 2"}},
        {DesktopSection::disk, {}, DesktopSection::processes,
         {"release disk 1", "release disk-available 5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} to {}", rawValue(c.from), rawValue(c.to)));
        auto journal = std::make_shared<LeaseJournal>();
        Coordinator coordinator(LeaseJournal::acquirer(journal), true);
        coordinator.update(true, c.from, c.fromTiles);
        // Drops the takes of the first update, so the next list holds the change alone.
        journal->take();
        coordinator.update(true, c.to, c.fromTiles);
        EXPECT_EQ(journal->take(), c.journal);
        // The journal can't show a lease that was kept, so the held table is compared with the
        // full wanted one.
        EXPECT_EQ(coordinator.held(), Coordinator::desiredLeases(true, c.to, c.fromTiles, true));
    }
}

TEST(LeaseCoordinatorTests, AnUnchangedUpdateIsSilentAndHidingReleasesEverything) {
    auto journal = std::make_shared<LeaseJournal>();
    Coordinator coordinator(LeaseJournal::acquirer(journal), true);
    LogCapture logs;
    coordinator.update(true, DesktopSection::overview, {DashboardModule::sensors});
    EXPECT_EQ(logs.messages("leases"), Strings{"Window sampling: sensors, thermal"});
    journal->take();

    // The same input gives the same table: no lease moves and nothing is logged, so the count
    // stays at 1. Hiding then adds the second line, with no names after the colon.
    coordinator.update(true, DesktopSection::overview, {DashboardModule::sensors});
    EXPECT_TRUE(journal->take().empty());
    EXPECT_EQ(logs.messages("leases").size(), 1u);

    coordinator.update(false, DesktopSection::overview, {DashboardModule::sensors});
    EXPECT_EQ(journal->take(), (Strings{"release silicon thermal 5", "release silicon sensors 5"}));
    EXPECT_EQ(logs.messages("leases").back(), "Window sampling: ");
    EXPECT_TRUE(coordinator.held().empty());

    // Hidden and still hidden: nothing to do.
    coordinator.update(false, DesktopSection::cpu, {});
    EXPECT_EQ(logs.messages("leases").size(), 2u);
}

TEST(LeaseCoordinatorTests, TheLogLineSortsByName) {
    auto journal = std::make_shared<LeaseJournal>();
    Coordinator coordinator(LeaseJournal::acquirer(journal), true);
    LogCapture logs;
    coordinator.update(true, DesktopSection::insights, {});
    // Alphabetical, unlike the table, which puts process-list before the silicon feeds. The line
    // carries neither the silicon prefix nor the intervals.
    EXPECT_EQ(logs.messages("leases"),
              Strings{"Window sampling: clusters, cpu, memory, power, process-list, thermal"});
}

// The same tables over the app's models: each key reaches the metric it
// names, at the table's interval.
TEST(LeaseCoordinatorTests, LeasesReachTheModelsFeeds) {
    testing::SchedulerHarness harness;
    ModuleModels models(harness.scheduler, harness.executor,
                        std::make_shared<testing::FakeRunningApplications>());
    struct Case {
        DesktopSection section;
        std::map<std::string, Duration> metrics;
    };
    // Lease names and metric names differ: silicon clusters shows up as cpu-clusters, while
    // processes at 3 s and process-list at 2 s both reach the metric called processes.
    const Case cases[] = {
        {DesktopSection::cpu, {{"cpu", 1s}, {"processes", 3s}, {"cpu-clusters", 1s}}},
        {DesktopSection::disk, {{"disk", 1s}, {"disk-available", 5s}, {"processes", 2s}}},
        {DesktopSection::sensors, {{"sensors", 2s}, {"thermal", 2s}}},
        {DesktopSection::gpu, {{"gpu", 1s}, {"power", 1s}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.section)));
        Coordinator coordinator(models, true);
        coordinator.update(true, c.section, {});
        std::map<std::string, Duration> active;
        for (const auto& metric : harness.activeMetrics()) {
            // A metric without an interval is left out of the comparison.
            if (metric.interval) {
                active[std::string(metric.id.name())] = *metric.interval;
            }
        }
        EXPECT_EQ(active, c.metrics);
        // The models and the harness are shared by the four cases, so a lease left behind would
        // show up among the next case's metrics.
        coordinator.update(false, c.section, {});
        EXPECT_TRUE(harness.activeMetrics().empty());
    }
}

}  // namespace
}  // namespace quillmere
