/*
 * These tests follow a snapshot file from disk to the timeline entries that a widget shows. Most
 * of them write a file through WidgetSnapshotStore, or put something else in its place, and then
 * ask timelineEntries or a provider what to show at a fixed time. A readable, fresh file gives two
 * entries, one for now and one for the moment it goes stale, 5401 s after it was written; a stale
 * or unreadable one gives a single entry. The remaining tests cover the built-in preview sample,
 * the widgets on offer and the names of the metrics.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "Widgets/QuillmereWidgets.h"
#include "Widgets/TimelineProviders.h"
#include "tests/Widgets/TemporaryFolder.h"

namespace quillmere {
namespace {

// Builds a file with a CPU section and nothing else, so code that looks for power, thermal or
// trends finds them absent. The one time serves both as the snapshot's time and as the time of
// writing.
WidgetSnapshotFile sampleFile(double writtenAt) {
    MetricsSnapshot snapshot;
    snapshot.time = writtenAt;
    // The first figure is the sum of the next two: 0.3 + 0.12 = 0.42.
    snapshot.cpu = MetricsSnapshot::CPU{0.42, 0.3, 0.12, std::nullopt};
    return WidgetSnapshotFile(snapshot, writtenAt);
}

// Goes round the store's own write, so a test can leave bytes that the store would not produce.
// The stream closes on return, so the file is complete before anything reads it.
void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A store in a folder of the test's own, with the file as each case leaves it.
class TimelineFromFiles : public ::testing::Test {
protected:
    // Must stay above the store, which takes its path from it: members are built in the order of
    // their declaration.
    testing::TemporaryFolder directory;
    WidgetSnapshotStore store{directory.path()};
    // A fixed time keeps the tests off the real clock. Whole seconds of this size are exact in a
    // double, so dates can be compared for equality.
    const double now = 1'800'000'000;
};

TEST_F(TimelineFromFiles, EntriesAndStaleDatesFromTheFileAsItIs) {
    struct Case {
        const char* name;
        // Puts the file into the state of the case. It runs after whatever the previous case left
        // has been removed.
        std::function<void(const WidgetSnapshotStore&)> prepare;
        std::vector<double> dates;  // relative to now
        bool hasFile;
    };
    // A local copy, because a lambda cannot capture a member by its name alone.
    const double now = this->now;
    // The second date is the age plus 5401: written 1000 s ago gives -1000 + 5401 = 4401 s from
    // now, and written 60 s ahead gives 5461. Written 5401 s ago gives 0, which is now itself, so
    // no second entry follows.
    const Case cases[] = {
        {"current: written 1000 s ago",
         [now](const WidgetSnapshotStore& s) { s.write(sampleFile(now - 1000)); },
         {0, -1000 + 5401},
         true},
        {"stale: written 5401 s ago",
         [now](const WidgetSnapshotStore& s) { s.write(sampleFile(now - 5401)); },
         {0},
         true},
        {"stale date equal to now",
         [now](const WidgetSnapshotStore& s) { s.write(sampleFile(now - 5401)); },
         {0},
         true},
        {"written in the future",
         [now](const WidgetSnapshotStore& s) { s.write(sampleFile(now + 60)); },
         {0, 60 + 5401},
         true},
        {"missing", [](const WidgetSnapshotStore&) {}, {0}, false},
        {"damaged",
         [](const WidgetSnapshotStore& s) { writeBytes(s.url, "{\"snapshot\":"); },
         {0},
         false},
        {"a symlink to a good file",
         [now](const WidgetSnapshotStore& s) {
             // The link points to a file that would be read if it stood here itself, so only the
             // link can be the reason for the missing file.
             const auto real = s.url.parent_path() / "elsewhere.json";
             writeBytes(real, WidgetSnapshotStore::encode(sampleFile(now - 10)));
             std::filesystem::create_symlink(real, s.url);
         },
         {0},
         false},
        {"oversized",
         [now](const WidgetSnapshotStore& s) {
             // Spaces before the last byte leave the JSON valid. Adding as many as the limit
             // allows in total puts the length over it, whatever the sample's own size, so only
             // the length can be refused.
             auto bytes = WidgetSnapshotStore::encode(sampleFile(now - 10));
             bytes.insert(bytes.size() - 1, WidgetSnapshotStore::maximumFileLength, ' ');
             writeBytes(s.url, bytes);
         },
         {0},
         false},
        {"a folder in its place",
         [](const WidgetSnapshotStore& s) { std::filesystem::create_directory(s.url); },
         {0},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Handles a file, a folder, a link or nothing at all; for a link it removes the link and
        // leaves the target.
        std::filesystem::remove_all(store.url);
        c.prepare(store);
        const auto entries = timelineEntries(now, std::optional(store));
        std::vector<double> dates;
        for (const auto& entry : entries) {
            dates.push_back(entry.date - now);
            // A stale file is still handed to the entry, so hasFile is true for it; only an
            // unreadable or missing one leaves the entry without.
            EXPECT_EQ(entry.file.has_value(), c.hasFile);
        }
        EXPECT_EQ(dates, c.dates);
    }
}

TEST_F(TimelineFromFiles, StaleDateExactlyNowGivesOneEntry) {
    const auto file = sampleFile(now - 5401);
    // The limit itself: now - 5401 + 5401 is now. A second entry needs a stale date later than
    // now, so asking half a second earlier gives two entries. These calls pass the file directly
    // instead of a store.
    EXPECT_EQ(staleDate(file), now);
    EXPECT_EQ(timelineEntries(now, std::optional(file)).size(), 1u);
    EXPECT_EQ(timelineEntries(now - 0.5, std::optional(file)).size(), 2u);
}

TEST_F(TimelineFromFiles, NoStoreGivesOneEntryWithoutFile) {
    // The spelled-out type picks the overload that takes a store; a bare nullopt would not say
    // whether a store or a file is absent.
    const auto entries = timelineEntries(now, std::optional<WidgetSnapshotStore>{});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].date, now);
    EXPECT_FALSE(entries[0].file);
}

TEST_F(TimelineFromFiles, MetricEntriesCarryTheConfiguredKind) {
    store.write(sampleFile(now - 10));
    // No chosen metric falls back to CPU; a chosen one maps to the kind of the same name.
    const std::pair<std::optional<WidgetMetric>, WidgetValueKind> cases[] = {
        {std::nullopt, WidgetValueKind::cpu},
        {WidgetMetric::battery, WidgetValueKind::battery},
        {WidgetMetric::network, WidgetValueKind::network},
    };
    for (const auto& [metric, kind] : cases) {
        SCOPED_TRACE(static_cast<int>(kind));
        const auto entries = MetricProvider::timeline(SelectMetricIntent{metric}, now, store);
        // The file is 10 s old and goes stale in 5391 s, so there are two entries, and both must
        // carry the kind. A kind set only on the first would change the widget once the file went
        // stale.
        ASSERT_EQ(entries.size(), 2u);
        for (const auto& entry : entries) {
            EXPECT_EQ(entry.kind, kind);
            EXPECT_TRUE(entry.file);
        }
        EXPECT_EQ(entries[1].date, now - 10 + 5401);
    }
}

TEST_F(TimelineFromFiles, PreviewsAndPlaceholdersShowTheSampleEvenWithARealFile) {
    store.write(sampleFile(now - 10));
    // The sample depends on the machine's own file, so the expected value has to be made from the
    // same store. This file has no power or thermal section, and the sample then has none either.
    const auto sample = previewFile(store.read());
    // {true} asks for a preview and gets the sample; {false} gets the file on disk.
    EXPECT_EQ(OverviewProvider::snapshot({true}, now, store).file, sample);
    EXPECT_EQ(OverviewProvider::snapshot({false}, now, store).file, store.read());
    EXPECT_EQ(OverviewProvider::placeholder(now, store).file, sample);
    const auto placeholder = MetricProvider::placeholder(now, store);
    EXPECT_EQ(placeholder.kind, WidgetValueKind::cpu);
    EXPECT_EQ(placeholder.file, sample);
    // A preview keeps the metric the user picked, while a placeholder is given no choice and shows
    // CPU.
    const auto preview =
        MetricProvider::snapshot(SelectMetricIntent{WidgetMetric::power}, {true}, now, store);
    EXPECT_EQ(preview.file, sample);
    EXPECT_EQ(preview.kind, WidgetValueKind::power);
}

// A preview never shows a power or thermal figure the machine cannot give:
// they come along only where the machine's own snapshot has them.
TEST_F(TimelineFromFiles, PreviewsShowPowerAndThermalOnlyWhereTheMachineHasThem) {
    MetricsSnapshot::Power power;
    power.system = 12;
    MetricsSnapshot::Thermal thermal;
    thermal.level = "nominal";
    struct Case {
        const char* name;
        std::optional<MetricsSnapshot::Power> power;
        std::optional<MetricsSnapshot::Thermal> thermal;
        // Tells a machine without a file from one whose file lacks both sections. Both must lead
        // to a sample without power and thermal.
        bool writesFile;
    };
    const Case cases[] = {
        {"no snapshot written yet", std::nullopt, std::nullopt, false},
        {"a machine with neither", std::nullopt, std::nullopt, true},
        {"power only", power, std::nullopt, true},
        {"both", power, thermal, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the file of the previous case, and must also work when there is none, as in the
        // first case.
        store.remove();
        if (c.writesFile) {
            auto machine = sampleFile(now - 10);
            machine.snapshot.power = c.power;
            machine.snapshot.thermal = c.thermal;
            store.write(machine);
        }
        const auto file = OverviewProvider::placeholder(now, store).file;
        ASSERT_TRUE(file);
        EXPECT_EQ(file->snapshot.power.has_value(), c.power.has_value());
        // The trend has to go together with the figure, or a chart would be left without its
        // value.
        EXPECT_EQ(file->trends->power.has_value(), c.power.has_value());
        EXPECT_EQ(file->snapshot.thermal.has_value(), c.thermal.has_value());
        EXPECT_EQ(file->snapshot.cpu, previewFile().snapshot.cpu) << "the sample's own figures";
        if (c.power) {
            // The machine's file decides only whether power is shown. The figure stays the
            // sample's 9.5 and does not become the machine's 12.
            EXPECT_EQ(file->snapshot.power, previewFile().snapshot.power);
        }
    }
}

TEST(PreviewFileTests, SampleValuesAndWaveTrends) {
    const auto& file = previewFile();
    // Without an argument the same object comes back on repeated calls, so holding a reference to
    // it is fine.
    EXPECT_EQ(&file, &previewFile());
    EXPECT_FALSE(file.chartPalette);
    // These sections are dereferenced below, so the test has to stop here if one is absent.
    ASSERT_TRUE(file.snapshot.cpu && file.snapshot.memory && file.snapshot.power);
    EXPECT_FALSE(file.snapshot.battery);
    EXPECT_EQ(file.snapshot.power->system, 9.5);
    ASSERT_TRUE(file.trends);
    const auto& trends = previewTrends();
    ASSERT_TRUE(trends.cpu && trends.memory && trends.network && trends.power);
    EXPECT_EQ(trends.cpu->levels.size(), 60u);
    EXPECT_EQ(trends.cpu->maximum, 1);
    // Scaled to its own largest value, the network series peaks at 255.
    EXPECT_EQ(*std::max_element(trends.network->levels.begin(), trends.network->levels.end()), 255);
    // b(0) = 0.5: CPU 0.225 of 1 is level 57.
    EXPECT_NEAR(trends.cpu->levels[0], 0.225 * 255, 1);
}

TEST(QuillmereWidgetsTests, BundleOffersMetricThenOverviewInTheirFamilies) {
    const auto widgets = QuillmereWidgets::widgets();
    // Order counts as well as number: the lines below take the metric widget from index 0 and the
    // overview from index 1.
    ASSERT_EQ(widgets.size(), 2u);
    const auto& metric = widgets[0];
    const auto& overview = widgets[1];
    EXPECT_EQ(metric.kind, "com.kestrova.quillmere.metric");
    EXPECT_EQ(metric.displayName, "Quillmere Metric");
    EXPECT_EQ(metric.description,
              "One of your computer's values and its last hour, from Quillmere.");
    EXPECT_EQ(overview.kind, "com.kestrova.quillmere.overview");
    EXPECT_EQ(overview.displayName, "Quillmere Overview");
    EXPECT_EQ(overview.description,
              "CPU, memory, power, network, and thermal state over the last hour, from "
              "Quillmere.");
    // Both widgets are tried against small, medium and large, so a size allowed by mistake fails
    // just as a missing one does.
    const std::tuple<const WidgetConfiguration*, WidgetFamily, bool> cases[] = {
        {&metric, WidgetFamily::small, true},    {&metric, WidgetFamily::medium, false},
        {&metric, WidgetFamily::large, false},   {&overview, WidgetFamily::small, false},
        {&overview, WidgetFamily::medium, true}, {&overview, WidgetFamily::large, true},
    };
    for (const auto& [configuration, family, supported] : cases) {
        SCOPED_TRACE(std::string(configuration->kind) + " " + std::string(rawValue(family)));
        EXPECT_EQ(configuration->supports(family), supported);
    }
    // An unknown kind gives a null pointer and not a default widget, so callers have to test the
    // result.
    EXPECT_EQ(QuillmereWidgets::configuration("com.kestrova.quillmere.other"), nullptr);
}

TEST(QuillmereWidgetsTests, MetricPickerDefaultsToCPUAndMapsEveryMetric) {
    EXPECT_EQ(SelectMetricIntent::title, "Choose Metric");
    EXPECT_EQ(SelectMetricIntent{}.resolvedMetric(), WidgetMetric::cpu);
    // A metric, its value kind and its text must share one name, and parsing the text must give
    // the metric back. A new metric in allWidgetMetrics is covered without a change here.
    for (auto metric : allWidgetMetrics) {
        SCOPED_TRACE(std::string(rawValue(metric)));
        EXPECT_EQ(rawValue(valueKind(metric)), rawValue(metric));
        EXPECT_EQ(parseWidgetMetric(rawValue(metric)), metric);
    }
    // Names are matched with their case: "cpu" is a metric, "CPU" is not.
    EXPECT_EQ(parseWidgetMetric("CPU"), std::nullopt);
}

}  // namespace
}  // namespace quillmere
