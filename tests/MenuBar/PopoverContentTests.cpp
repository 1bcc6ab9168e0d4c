/*
 * Builds popover contents from model feeds and checks the resulting PopoverSpec values. A test
 * makes a Models, pushes readings into its feeds and calls a popover's spec function; a spec made
 * before a reading shows what the user sees while waiting. Process rows, interface rows, the
 * memory bar and the notices are also checked through their own functions with hand-made data.
 * Expected texts spell out rounding, units and order, so a change of format shows up here.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/MenuBar/ModulePopovers.h"
#include "App/MenuBar/PopoverNotice.h"
#include "App/MenuBar/SensorsPopover.h"
#include "App/Models/MemoryBar.h"
#include "App/Models/ModuleModels.h"
#include "App/Models/ProcessList.h"
#include "Providers/LinuxProcessSource.h"
#include "tests/MenuBar/FakeRunningApplications.h"
#include "tests/Support/SchedulerHarness.h"

namespace quillmere {
namespace {

const std::string dash(DisplayValue::placeholderText);
constexpr std::uint64_t GiB = 1024ull * 1024 * 1024;
constexpr auto palette = Theme::ChartPalette::standard;

// The registry of models with nothing sampled; tests push readings into the
// feeds as the scheduler would.
struct Models {
    // Declared before models because members are built in order and models takes the harness's
    // scheduler and executor; on destruction models then goes first.
    testing::SchedulerHarness harness;
    std::shared_ptr<testing::FakeRunningApplications> applications =
        std::make_shared<testing::FakeRunningApplications>();
    ModuleModels models{harness.scheduler, harness.executor, applications};
    // Stamp of the last reading pushed. It is raised before use, so the first reading carries 1,
    // and sharing it keeps the stamps rising across the feeds.
    std::uint64_t clock = 0;

    // The reading goes straight into the feed, with no scheduler turn between, so a spec built on
    // the next line already sees it.
    void cpu(CPULoad load) {
        models.cpu->feed().receive(CPUModel::Feed::Reading::value(std::move(load), ++clock));
    }
    void memory(MemoryUsage usage) {
        models.memory->feed().receive(MemoryModel::Feed::Reading::value(usage, ++clock));
    }
    void network(NetworkRates rates) {
        models.network->feed().receive(
            NetworkModel::Feed::Reading::value(std::move(rates), ++clock));
    }
    void battery(BatteryStatus status) {
        models.battery->feed().receive(BatteryModel::Feed::Reading::value(status, ++clock));
    }
    void processes(ProcessSnapshot snapshot) {
        models.processes->feed().receive(
            ProcessesModel::Feed::Reading::value(ProcessSample{std::move(snapshot), {}}, ++clock));
    }
    void sensors(SensorsSample sample) {
        models.silicon.sensors->feed().receive(
            SensorsModuleModel::SensorsFeedModel::Feed::Reading::value(std::move(sample), ++clock));
    }
    void thermal(ThermalStatus status) {
        models.silicon.thermal->feed().receive(
            SensorsModuleModel::ThermalFeedModel::Feed::Reading::value(status, ++clock));
    }
};

ProcessUsage process(std::int32_t pid, std::string name, float cpu, std::uint64_t footprint = 0,
                     float watts = 0) {
    return ProcessUsage{pid, std::move(name), cpu, footprint, watts};
}

// Joins label and value so that one comparison covers the texts, their pairing and the order of
// the blocks.
std::vector<std::string> labels(const PopoverSpec::StatBlocks& blocks) {
    std::vector<std::string> result;
    for (const auto& item : blocks.items) {
        result.push_back(item.label + "=" + item.value);
    }
    return result;
}

std::vector<std::string> names(const std::vector<PopoverSpec::ListRow>& rows) {
    std::vector<std::string> result;
    for (const auto& row : rows) {
        result.push_back(row.name + "=" + row.value);
    }
    return result;
}

const Appearance light{};

// ---------------------------------------------------------------- CPU

TEST(CPUPopoverSpec, BeforeTheFirstReadingEverythingWaits) {
    Models m;
    const PopoverSpec spec =
        CPUPopover::spec(*m.models.cpu, *m.models.processes, std::nullopt, palette);
    EXPECT_EQ(spec.title, "CPU");
    EXPECT_EQ(spec.hero.text(), dash);
    EXPECT_EQ(spec.heroCaption, "User " + dash + " \xC2\xB7 System " + dash);
    EXPECT_EQ(spec.status, StatusLevel::normal);
    EXPECT_EQ(spec.statusText, std::nullopt);
    EXPECT_EQ(spec.metric, Theme::Metric::cpu);
    const auto& stats = std::get<PopoverSpec::StatBlocks>(spec.stats);
    EXPECT_EQ(labels(stats), (std::vector<std::string>{"Peak Core=" + dash, "Cores=" + dash}));
    EXPECT_EQ(stats.columns, 3);
    ASSERT_TRUE(spec.list);
    // The list is there but has no rows; it asks for five placeholder lines, so its height need
    // not jump when the first processes arrive.
    EXPECT_TRUE(spec.list->rows.empty());
    EXPECT_EQ(spec.list->placeholderRows, 5);
    EXPECT_EQ(spec.list->emptyText, "Reading processes\u2026") << "not five blank lines";
    EXPECT_EQ(spec.chart.metricName, "CPU");
    EXPECT_EQ(spec.chart.series.size(), 1u);
    // Compares addresses: the chart must point at the feed's own history to follow later readings,
    // so the model has to outlive the spec.
    EXPECT_EQ(spec.chart.series[0].history, &m.models.cpu->feed().history(0));
}

TEST(CPUPopoverSpec, CoreKindsShowOnlyForAMixedKnownTopology) {
    using K = CoreKind;
    struct Case {
        const char* name;
        std::optional<CPUTopology> topology;
        bool withLoad;
        std::vector<std::string> blocks;
    };
    // By kind, the first two average to (0.9 + 0.5) / 2 = 70% and the last two to (0.2 + 0.1) / 2
    // = 15%; the peak is the largest of the four, 90%.
    const std::vector<float> perCore{0.9f, 0.5f, 0.2f, 0.1f};
    // Splitting by kind needs a known kind for each core, more than one kind and as many loads as
    // cores. Where one of these fails, the plain peak and core count appear: three cores against
    // four loads cannot be paired. Before a reading there are no loads to mismatch, so the kinds
    // show with dashes.
    const Case cases[] = {
        {"no topology", std::nullopt, true, {"Peak Core=90%", "Cores=4"}},
        {"one kind",
         CPUTopology{{K::performance, K::performance, K::performance, K::performance}},
         true,
         {"Peak Core=90%", "Cores=4"}},
        {"an unknown kind",
         CPUTopology{{K::performance, K::performance, K::unknown, K::efficiency}},
         true,
         {"Peak Core=90%", "Cores=4"}},
        {"loads not matching the cores",
         CPUTopology{{K::performance, K::performance, K::efficiency}},
         true,
         {"Peak Core=90%", "Cores=4"}},
        {"performance and efficiency",
         CPUTopology{{K::performance, K::performance, K::efficiency, K::efficiency}},
         true,
         {"P-Cores=70%", "E-Cores=15%", "Peak Core=90%"}},
        {"kinds before the first reading",
         CPUTopology{{K::performance, K::performance, K::efficiency, K::efficiency}},
         false,
         {"P-Cores=" + dash, "E-Cores=" + dash, "Peak Core=" + dash}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Models m;
        if (c.withLoad) {
            m.cpu(CPULoad{0.42f, 0.30f, 0.12f, perCore});
        }
        const PopoverSpec spec =
            CPUPopover::spec(*m.models.cpu, *m.models.processes, c.topology, palette);
        const auto& stats = std::get<PopoverSpec::StatBlocks>(spec.stats);
        EXPECT_EQ(labels(stats), c.blocks);
        EXPECT_EQ(stats.columns, 3);
    }
}

TEST(CPUPopoverSpec, EfficiencyCoresGetTheLighterSwatch) {
    Models m;
    // Three kinds of core and the peak make four blocks, one more than the usual three columns, so
    // the column count has to grow to 4 to keep them in one row.
    m.cpu(CPULoad{0.4f, 0.3f, 0.1f, {0.5f, 0.5f, 0.2f}});
    const PopoverSpec spec = CPUPopover::spec(
        *m.models.cpu, *m.models.processes,
        CPUTopology{{CoreKind::superCore, CoreKind::performance, CoreKind::efficiency}}, palette);
    const auto& stats = std::get<PopoverSpec::StatBlocks>(spec.stats);
    ASSERT_EQ(stats.items.size(), 4u);
    EXPECT_EQ(stats.items[0].label, "S-Cores");
    EXPECT_EQ(stats.columns, 4);
    // The performance swatch, item 1, is the measure: the efficiency swatch must have 0.55 of its
    // alpha. Both are resolved for the same appearance, or the two numbers could not be compared.
    const double full = stats.items[1].swatch->resolve(light).alpha;
    EXPECT_NEAR(stats.items[2].swatch->resolve(light).alpha, full * 0.55, 1e-9);
    EXPECT_FALSE(stats.items[3].swatch);
    EXPECT_EQ(spec.heroCaption, "User 30% \xC2\xB7 System 10%");
    EXPECT_EQ(spec.hero.text(), "40%");
}

// ------------------------------------------------------------ process list

// The system gives a pid again once its process has gone: a row is its
// process's, by pid and start, so a newcomer with the same pid never takes
// over the row (and the keyboard focus on it) of the one that went.
TEST(ProcessListRows, ARowIsItsProcessByPidAndStart) {
    // The two snapshots share pid 300 but differ in name and start, which is the case of a reused
    // pid. Building rows twice from the same snapshot shows that the id is derived from the
    // process and not handed out anew.
    ProcessSnapshot before;
    before.topCPU = {process(300, "make", 0.5f)};
    before.topCPU[0].start = 1000;
    ProcessSnapshot after = before;
    after.topCPU[0].name = "cc1plus";
    after.topCPU[0].start = 2000;
    const auto first = ProcessList::rows(before, nullptr, ProcessList::CPU{});
    const auto again = ProcessList::rows(before, nullptr, ProcessList::CPU{});
    const auto reused = ProcessList::rows(after, nullptr, ProcessList::CPU{});
    EXPECT_EQ(first[0].id, again[0].id);
    EXPECT_NE(first[0].id, reused[0].id);
    EXPECT_EQ(reused[0].processID, 300);
}

TEST(ProcessListRows, CPUListsFourThenTheRestOfTheMachine) {
    // Shares fall from 50% in steps of 5, so p4 with 30% and p5 with 25% are cut. Their shares are
    // not added to the last row, which shows otherCPU alone: 0.126 rounds to 13%.
    ProcessSnapshot snapshot;
    for (int i = 0; i < 6; ++i) {
        snapshot.topCPU.push_back(process(100 + i, "p" + std::to_string(i), 0.5f - 0.05f * i));
    }
    snapshot.otherCPU = 0.126f;
    const auto rows = ProcessList::rows(snapshot, nullptr, ProcessList::CPU{});
    EXPECT_EQ(names(rows), (std::vector<std::string>{"p0=50%", "p1=45%", "p2=40%", "p3=35%",
                                                     "Kernel and unlisted=13%"}));
    EXPECT_EQ(rows[0].id, "100/0");
    EXPECT_EQ(rows[0].processID, 100);
    EXPECT_TRUE(rows[4].isRemainder);
    EXPECT_EQ(rows[4].id, "system");
    EXPECT_EQ(rows[4].processID, std::nullopt) << "the remainder opens nothing";

    // An empty snapshot is still a reading and keeps its remainder at 0%, whereas no snapshot
    // gives no rows, which lets the popover show its waiting text.
    ProcessSnapshot idle;
    EXPECT_EQ(names(ProcessList::rows(idle, nullptr, ProcessList::CPU{})),
              (std::vector<std::string>{"Kernel and unlisted=0%"}));
    EXPECT_TRUE(ProcessList::rows(std::nullopt, nullptr, ProcessList::CPU{}).empty());
}

TEST(ProcessListRows, AListKeptFromAnEarlierOpeningWaitsForAFreshOne) {
    Models m;
    m.processes(
        ProcessSnapshot{{process(7, "worker", 0.5f, GiB)}, {process(7, "worker", 0.5f, GiB)}});
    using Make = std::function<PopoverSpec(Models&)>;
    const std::pair<const char*, Make> popovers[] = {
        {"CPU",
         [](Models& f) {
             return CPUPopover::spec(*f.models.cpu, *f.models.processes, std::nullopt, palette);
         }},
        {"memory",
         [](Models& f) {
             return MemoryPopover::spec(*f.models.memory, *f.models.processes, palette);
         }},
        {"sensors",
         [](Models& f) {
             return SensorsPopover::spec(*f.models.sensors, *f.models.processes, palette);
         }},
    };
    for (const auto& [name, make] : popovers) {
        SCOPED_TRACE(name);
        EXPECT_EQ(make(m).list->rows.at(0).name, "worker");
    }
    // The popover that leased the feed closes: the feed forgets its reading.
    m.models.processes->feed().lease(std::chrono::seconds(3)).release();
    // Leasing and releasing at once is enough to end the last lease. The worker row must be gone
    // from the three popovers and the text of a first opening back, so that old processes are not
    // offered as current ones.
    for (const auto& [name, make] : popovers) {
        SCOPED_TRACE(name);
        const PopoverSpec spec = make(m);
        EXPECT_TRUE(spec.list->rows.empty());
        EXPECT_EQ(spec.list->emptyText, "Reading processes\u2026");
    }
    m.processes(
        ProcessSnapshot{{process(8, "fresh", 0.5f, GiB)}, {process(8, "fresh", 0.5f, GiB)}});
    for (const auto& [name, make] : popovers) {
        SCOPED_TRACE(name);
        EXPECT_EQ(make(m).list->rows.at(0).name, "fresh");
    }
}

TEST(ProcessListRows, MemoryShowsTheRestOnlyWhenItIsAtLeastATwentieth) {
    struct Case {
        const char* name;
        std::optional<std::uint64_t> used;
        std::uint64_t readable;
        bool remainder;
    };
    // The remainder is used minus readable and shows from a twentieth of used on. With 2000 used
    // the limit is 100: readable 1901 leaves 99 and no row, 1900 leaves 100 and a row. With 900
    // used against 1000 readable an unsigned difference would wrap to a huge number, so that case
    // must yield no row.
    const Case cases[] = {
        {"used unknown", std::nullopt, 1000, false},
        {"used below readable", 900, 1000, false},
        {"used equal to readable", 1000, 1000, false},
        {"just under a twentieth", 2000, 1901, false},
        {"exactly a twentieth", 2000, 1900, true},
        {"well above", 2000, 1000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessSnapshot snapshot;
        snapshot.topMemory = {process(1, "a", 0, 2 * GiB), process(2, "b", 0, GiB)};
        snapshot.readableFootprint = c.readable;
        const auto rows = ProcessList::rows(snapshot, nullptr, ProcessList::Memory{c.used});
        ASSERT_EQ(rows.size(), c.remainder ? 3u : 2u);
        EXPECT_EQ(rows[0].value, "2.00 GB");
        EXPECT_EQ(rows.back().isRemainder, c.remainder);
    }
}

TEST(ProcessListRows, EnergyListsFiveAndNoRemainder) {
    // Seven entries go in and five come out. The CPU list stops at four processes and gives its
    // fifth line to the remainder, which energy does not have.
    ProcessSnapshot snapshot;
    for (int i = 0; i < 7; ++i) {
        snapshot.topEnergy.push_back(
            process(i + 1, "e" + std::to_string(i), 0, 0, 3.0f - i * 0.4f));
    }
    const auto rows = ProcessList::rows(snapshot, nullptr, ProcessList::Energy{});
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_FALSE(rows.back().isRemainder);
}

TEST(ProcessListRows, NamesComeFromTheIdentityAndStayAsGiven) {
    ProcessSnapshot snapshot;
    // A name that looks like markup must come through unchanged, as plain text. The lookup passed
    // as second argument decides the name and the icon shown.
    snapshot.topCPU = {process(7, "<b>evil</b>", 0.3f)};
    const auto rows = ProcessList::rows(
        snapshot,
        [](const ProcessUsage& usage) {
            return ProcessIdentity{usage.name + " app", IconRef{"firefox"}};
        },
        ProcessList::CPU{});
    EXPECT_EQ(rows[0].name, "<b>evil</b> app");
    EXPECT_EQ(rows[0].icon, IconRef{"firefox"});
}

// ---------------------------------------------------------------- memory

TEST(MemoryPopoverSpec, WithoutAUsageOnlyTheAppBlockWaits) {
    Models m;
    const PopoverSpec spec = MemoryPopover::spec(*m.models.memory, *m.models.processes, palette);
    EXPECT_EQ(spec.title, "Memory");
    EXPECT_EQ(spec.heroCaption, std::nullopt);
    EXPECT_EQ(spec.statusText, std::nullopt);
    const auto& stats = std::get<PopoverSpec::MemoryStats>(spec.stats);
    EXPECT_TRUE(stats.bar.empty());
    // Wired and Compressed are absent instead of showing dashes, while the column count stays 3,
    // so App keeps its place when they appear.
    EXPECT_EQ(labels(stats.blocks), (std::vector<std::string>{"App=" + dash}));
    EXPECT_EQ(stats.blocks.columns, 3);
    // Without a total the fraction cannot be turned into bytes, so the chart is labelled in
    // percent.
    EXPECT_EQ(spec.chart.format(0.5f), "50%");
}

TEST(MemoryPopoverSpec, AUsageGivesCaptionPressureBarAndBytesOnTheChart) {
    Models m;
    MemoryUsage usage;
    usage.total = 16 * GiB;
    usage.used = 12 * GiB;
    usage.app = 8 * GiB;
    usage.wired = 3 * GiB;
    usage.compressed = GiB;
    usage.cached = 2 * GiB;
    usage.free = 2 * GiB;
    usage.swapUsed = GiB / 2;
    usage.pressure = MemoryPressure::warning;
    m.memory(usage);
    const PopoverSpec spec = MemoryPopover::spec(*m.models.memory, *m.models.processes, palette);
    EXPECT_EQ(spec.hero.text(), "12.0 GB");
    EXPECT_EQ(spec.heroCaption, "of 16.0 GB used \xC2\xB7 Swap 512 MB");
    EXPECT_EQ(spec.statusText, "Pressure Warning");
    const auto& stats = std::get<PopoverSpec::MemoryStats>(spec.stats);
    ASSERT_EQ(stats.bar.size(), 5u);
    EXPECT_EQ(labels(stats.blocks),
              (std::vector<std::string>{"App=8.00 GB", "Wired=3.00 GB", "Compressed=1.00 GB"}));
    EXPECT_EQ(stats.barAccessibilityValue,
              "App 8.00 GB, Wired 3.00 GB, Compressed 1.00 GB, Cached 2.00 GB, Free 2.00 GB");
    EXPECT_EQ(spec.chart.format(0.5f), "8.00 GB");
    EXPECT_EQ(spec.chart.format(-0.2f), "0 B") << "below zero reads as nothing used";
}

TEST(MemoryBarTests, SegmentsShareTheWidthLessTheirGaps) {
    MemoryUsage usage;
    usage.total = 100;
    usage.app = 50;
    usage.wired = 25;
    usage.compressed = 0;
    usage.cached = 0;
    usage.free = 25;
    const auto segments = MemoryBar::segments(usage, palette);
    // Three of the five segments have a size, with two gaps of 1 between them, which leaves 198 of
    // the 200. Half of that is 99 and a quarter 49.5, rounded down to 49. The empty segments get
    // width 0 and no gap, but keep their place in the result.
    EXPECT_EQ(MemoryBar::segmentWidths(segments, usage.total, 200),
              (std::vector<double>{99, 49, 0, 0, 49}));
    // A usage without a total still draws (over a total of 1).
    MemoryUsage empty;
    EXPECT_EQ(MemoryBar::segmentWidths(MemoryBar::segments(empty, palette), 0, 200),
              (std::vector<double>(5, 0)));
    // Segment opacities fall in stacking order.
    EXPECT_GT(segments[0].color.resolve(light).alpha, segments[3].color.resolve(light).alpha);
}

// --------------------------------------------------------------- network

InterfaceRate rate(std::string name, double down, double up,
                   InterfaceKind kind = InterfaceKind::physical) {
    // The flag is true for each rate made here, so tests vary interfaces by name, kind and traffic
    // alone.
    return InterfaceRate{std::move(name), kind, true, down, up};
}

TEST(NetworkPopoverSpec, InterfaceRowsKeepTheBusiestThree) {
    NetworkRates rates;
    // By down plus up, wlan0 leads with 2500, while eth0, utun3 and eth1 tie at 1000. The two
    // places left go to those sampled first, so ties must not be reordered by the sort.
    rates.interfaces = {rate("idle0", 0, 0), rate("eth0", 1000, 0), rate("wlan0", 2000, 500),
                        rate("utun3", 500, 500, InterfaceKind::tunnel), rate("eth1", 1000, 0)};
    const auto rows = NetworkPopover::interfaceRows(rates, {{"wlan0", "Wi-Fi"}});
    // The literals are split after the arrows because a hex escape takes in as many hex digits as
    // follow: the 2 of 2.00 would become part of it.
    EXPECT_EQ(names(rows), (std::vector<std::string>{
                               "Wi-Fi=\xE2\x86\x93"
                               "2.00 KB/s  \xE2\x86\x91"
                               "500 B/s",
                               "eth0=\xE2\x86\x93"
                               "1.00 KB/s  \xE2\x86\x91"
                               "0 B/s",
                               "VPN (utun3)=\xE2\x86\x93"
                               "500 B/s  \xE2\x86\x91"
                               "500 B/s",
                           }))
        << "equal totals keep their sampled order";
    // The id stays the interface's own name even where the row is shown as Wi-Fi, so a change of
    // display name does not change the row's identity.
    EXPECT_EQ(rows[0].id, "wlan0");
    EXPECT_EQ(rows[0].processID, std::nullopt);
    EXPECT_TRUE(NetworkPopover::interfaceRows(std::nullopt).empty());
}

TEST(NetworkPopoverSpec, AnIdleMachineShowsItsLinksAfterTheBusyOnes) {
    struct Case {
        const char* name;
        std::vector<InterfaceRate> interfaces;
        std::vector<std::string> ids;
    };
    // Links with traffic come first, then idle physical links sorted by name, up to three in all.
    // An idle tunnel or bridge is left out, although a tunnel with traffic is listed, as utun3 is
    // above.
    const Case cases[] = {
        {"eth0 up and idle", {rate("eth0", 0, 0)}, {"eth0"}},
        {"busy first, then idle links by name",
         {rate("wlan0", 0, 0), rate("eth1", 0, 0), rate("eth0", 10, 0)},
         {"eth0", "eth1", "wlan0"}},
        {"at most three",
         {rate("eth3", 0, 0), rate("eth2", 0, 0), rate("eth1", 0, 0), rate("eth0", 0, 0)},
         {"eth0", "eth1", "eth2"}},
        {"idle tunnels and bridges say nothing",
         {rate("tun0", 0, 0, InterfaceKind::tunnel), rate("br0", 0, 0, InterfaceKind::bridge),
          rate("eth0", 0, 0)},
         {"eth0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetworkRates rates;
        rates.interfaces = c.interfaces;
        std::vector<std::string> ids;
        for (const auto& row : NetworkPopover::interfaceRows(rates)) {
            ids.push_back(row.id);
        }
        EXPECT_EQ(ids, c.ids);
    }
    NetworkRates idle;
    idle.interfaces = {rate("eth0", 0, 0)};
    EXPECT_EQ(names(NetworkPopover::interfaceRows(idle)),
              (std::vector<std::string>{"eth0=\xE2\x86\x93"
                                        "0 B/s  \xE2\x86\x91"
                                        "0 B/s"}));
}

TEST(NetworkPopoverSpec, WithoutInterfacesTheListSaysSo) {
    Models m;
    EXPECT_EQ(NetworkPopover::spec(*m.models.network, palette).list->emptyText, "")
        << "before the first reading the lines stay blank, as the hero reads a dash";
    NetworkRates none;
    // A reading that holds just an idle tunnel gives no rows, and now the text may say so: an
    // answer has come, unlike before the first reading.
    none.interfaces = {rate("tun0", 0, 0, InterfaceKind::tunnel)};
    m.network(none);
    const PopoverSpec spec = NetworkPopover::spec(*m.models.network, palette);
    EXPECT_TRUE(spec.list->rows.empty());
    EXPECT_EQ(spec.list->emptyText, "No active interfaces");
}

TEST(NetworkPopoverSpec, DownloadHeroUploadLegendAndAnAutomaticScale) {
    Models m;
    NetworkRates rates;
    // Rates are shown in steps of 1000, so 1,500,000 bytes are 1.50 MB/s, while the memory sizes
    // above use 1024.
    rates.receivedPerSecond = 1'500'000;
    rates.sentPerSecond = 20'000;
    m.network(rates);
    const PopoverSpec spec = NetworkPopover::spec(*m.models.network, palette);
    EXPECT_EQ(spec.hero.text(), "1.50 MB/s");
    EXPECT_EQ(spec.heroCaption, "Download");
    EXPECT_EQ(spec.status, std::nullopt);
    const auto& legend = std::get<PopoverSpec::Legend>(spec.stats);
    EXPECT_EQ(legend.entries,
              (std::vector<PopoverSpec::LegendEntry>{{"Upload", "20.0 KB/s", true}}));
    EXPECT_TRUE(spec.chart.scale.automatic);
    ASSERT_EQ(spec.chart.series.size(), 2u);
    // Upload is the second line, marked as secondary and dashed so that it can be told from
    // download without relying on colour.
    EXPECT_FALSE(spec.chart.series[1].isPrimary);
    EXPECT_EQ(spec.chart.series[1].name, "Upload");
    EXPECT_TRUE(spec.chart.series[1].dash);
    EXPECT_EQ(spec.list->title, "Interfaces");
    EXPECT_EQ(spec.list->placeholderRows, 3);
    EXPECT_FALSE(spec.list->showsIcons);
}

// --------------------------------------------------------------- battery

TEST(BatteryPopoverSpec, StateTextsAndBlocks) {
    struct Case {
        BatteryState state;
        std::optional<std::int64_t> adapter;
        const char* text;
        std::size_t blocks;
    };
    // A known adapter wattage adds a fourth block. The column count is 4 on battery too, where
    // three blocks leave the last column free.
    const Case cases[] = {
        {BatteryState::discharging, std::nullopt, "On Battery", 3},
        {BatteryState::charging, 65, "Charging", 4},
        {BatteryState::charged, 65, "Charged", 4},
        {BatteryState::acNotCharging, 30, "Not Charging", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Models m;
        BatteryStatus status;
        status.charge = 0.8f;
        status.state = c.state;
        status.adapterWatts = c.adapter;
        m.battery(status);
        const PopoverSpec spec =
            BatteryPopover::spec(*m.models.battery, *m.models.processes, palette);
        EXPECT_EQ(spec.hero.text(), "80%");
        EXPECT_EQ(spec.statusText, c.text);
        const auto& stats = std::get<PopoverSpec::StatBlocks>(spec.stats);
        EXPECT_EQ(stats.items.size(), c.blocks);
        EXPECT_EQ(stats.columns, 4);
        // Whether the list exists depends on the process source being able to measure energy, so
        // the test follows the same constant and holds in either case.
        if (LinuxProcessSource::measuresEnergy) {
            EXPECT_EQ(spec.list->title, "Highest Energy");
        } else {
            EXPECT_FALSE(spec.list) << "no list that could never fill";
        }
    }
    Models none;
    EXPECT_EQ(
        BatteryPopover::spec(*none.models.battery, *none.models.processes, palette).statusText,
        std::nullopt);
}

// --------------------------------------------------------------- sensors

TemperatureSummary summary(TemperatureGroup group, double maximum) {
    // The second figure is made 5 lower than the maximum, so a headline taken from the wrong one
    // would show: 47 where 52 is expected.
    return TemperatureSummary{group, maximum - 5, maximum, 2};
}

TEST(SensorsPopoverSpec, BeforeAnyReadingTheBadgeIsNormalAndBlocksWait) {
    Models m;
    const PopoverSpec spec = SensorsPopover::spec(*m.models.sensors, *m.models.processes, palette);
    EXPECT_EQ(spec.title, "Sensors");
    EXPECT_EQ(spec.hero.text(), dash);
    EXPECT_EQ(spec.heroCaption, std::nullopt);
    EXPECT_EQ(spec.status, StatusLevel::normal);
    EXPECT_EQ(spec.statusText, std::nullopt);
    EXPECT_EQ(std::get<PopoverSpec::StatBlocks>(spec.stats).columns, 2);
    EXPECT_EQ(spec.chart.scale, LiveChart::Scale::fixed(110));
    // The chart plots history 1 of the sensors feed, not 0 as the CPU chart does with its own, and
    // compares addresses for the same reason.
    EXPECT_EQ(spec.chart.series[0].history, &m.models.silicon.sensors->feed().history(1));
    EXPECT_EQ(spec.chart.metricName, "Hottest temperature");
    EXPECT_EQ(spec.list->title, "Highest CPU");
}

TEST(SensorsPopoverSpec, HeadlineCaptionAndThermalBadge) {
    struct Case {
        const char* name;
        std::vector<TemperatureSummary> temperatures;
        std::optional<ThermalStatus> thermal;
        std::string hero;
        std::optional<std::string> caption;
        StatusLevel status;
        std::optional<std::string> statusText;
    };
    // Both states have the level serious; what sets them apart is the throttling flag, which
    // raises the badge to high, while heavy pressure alone gives elevated and its own wording.
    ThermalStatus throttling;
    throttling.level = ThermalLevel::serious;
    throttling.isThrottling = true;
    ThermalStatus heavy;
    heavy.level = ThermalLevel::serious;
    heavy.pressure = ThermalPressure::heavy;
    // The hero takes the hottest group, whatever it is: storage at 52 over memory at 48. With 130
    // it goes past the chart's fixed top of 110 and is not clamped.
    const Case cases[] = {
        {"memory and storage only",
         {summary(TemperatureGroup::memory, 48), summary(TemperatureGroup::storage, 52)},
         std::nullopt,
         "52\xC2\xB0",
         "Hottest: Storage",
         StatusLevel::normal,
         std::nullopt},
        {"throttling",
         {summary(TemperatureGroup::cpuPerformance, 96)},
         throttling,
         "96\xC2\xB0",
         "Hottest: CPU Performance Cores",
         StatusLevel::high,
         "Throttling"},
        {"heavy pressure",
         {summary(TemperatureGroup::cpuPerformance, 130)},
         heavy,
         "130\xC2\xB0",
         "Hottest: CPU Performance Cores",
         StatusLevel::elevated,
         "Thermal Pressure Heavy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Models m;
        SensorsSample sample;
        sample.temperatures = c.temperatures;
        m.sensors(sample);
        if (c.thermal) {
            m.thermal(*c.thermal);
        }
        const PopoverSpec spec =
            SensorsPopover::spec(*m.models.sensors, *m.models.processes, palette);
        // Compares just the beginning, so text after the degree sign does not matter.
        EXPECT_EQ(spec.hero.text().substr(0, c.hero.size()), c.hero);
        EXPECT_EQ(spec.heroCaption, c.caption);
        EXPECT_EQ(spec.status, c.status);
        EXPECT_EQ(spec.statusText, c.statusText);
    }
}

TEST(SensorsPopoverSpec, AnUnavailableReadingCarriesItsSentence) {
    Models m;
    // Pushed by hand, since the helpers of Models send values and not failures. The error's
    // sentence reaches the popover word for word, and the hero shows the same dash as before a
    // first reading.
    m.models.silicon.sensors->feed().receive(
        SensorsModuleModel::SensorsFeedModel::Feed::Reading::unavailable(
            MetricError::unavailable("No temperature sensors were found.")));
    const PopoverSpec spec = SensorsPopover::spec(*m.models.sensors, *m.models.processes, palette);
    EXPECT_EQ(spec.unavailableReason, "No temperature sensors were found.");
    EXPECT_EQ(spec.hero.text(), dash);
}

// --------------------------------------------------------------- notices

InsightsController::Insight insight(FindingKind kind, StatusLevel severity, std::string headline) {
    // The kind is stored twice, in the insight's id and in the finding's. The helper keeps the two
    // equal, so the tests hold whichever one the selection reads.
    InsightsController::Insight result;
    result.id.kind = kind;
    result.finding.id.kind = kind;
    result.finding.severity = severity;
    result.explanation.headline = std::move(headline);
    return result;
}

TEST(PopoverNoticeSelect, EachPopoverPicksItsOwnInsightCPUTakesAnyAsAFallback) {
    using M = Theme::Metric;
    const auto cpu = insight(FindingKind::cpuAnomaly, StatusLevel::elevated, "CPU busy");
    const auto pressure = insight(FindingKind::memoryPressure, StatusLevel::high, "Memory tight");
    const auto fans = insight(FindingKind::fanSpinUp, StatusLevel::normal, "Fans up");
    const auto battery = insight(FindingKind::batteryAlert, StatusLevel::critical, "Battery low");
    struct Case {
        const char* name;
        std::optional<M> metric;
        std::vector<InsightsController::Insight> insights;
        std::optional<std::string> text;
    };
    // A popover's own kinds win over list order: CPU passes over fans, which stands first, and
    // takes the later CPU insight. The fallback belongs to CPU; sensors and network show nothing
    // when no insight is theirs.
    const Case cases[] = {
        {"no metric", std::nullopt, {cpu}, std::nullopt},
        {"nothing active", M::cpu, {}, std::nullopt},
        {"memory skips the CPU insight", M::memory, {cpu, pressure}, "Memory tight"},
        {"CPU falls back to any insight", M::cpu, {fans}, "Fans up"},
        {"CPU prefers its own over an earlier one", M::cpu, {fans, cpu}, "CPU busy"},
        {"sensors does not take CPU insights", M::sensors, {cpu}, std::nullopt},
        {"sensors takes fans", M::sensors, {cpu, fans}, "Fans up"},
        {"power takes battery alerts", M::power, {pressure, battery}, "Battery low"},
        {"network never shows one", M::network, {cpu, pressure, fans, battery}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto notice = PopoverNotice::select(c.metric, c.insights);
        // Turns a missing notice into nullopt, so rows that expect none compare like the others
        // and no empty notice is dereferenced.
        EXPECT_EQ(notice ? std::optional(notice->text) : std::nullopt, c.text);
    }
}

TEST(PopoverNoticeSelect, TheNoticeCarriesKindSeverityAndItsSpokenLabel) {
    const auto notice =
        PopoverNotice::select(Theme::Metric::memory,
                              {insight(FindingKind::processMemoryLeak, StatusLevel::high, "Leak")});
    ASSERT_TRUE(notice);
    EXPECT_EQ(*notice, (PopoverNotice{FindingKind::processMemoryLeak, StatusLevel::high, "Leak"}));
    // The label has to name the severity in words, as a listener cannot take it from a colour or
    // symbol.
    EXPECT_EQ(notice->accessibilityLabel(), "High: Leak");
}

}  // namespace
}  // namespace quillmere
