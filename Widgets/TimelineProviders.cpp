/*
 * Supplies the dated entries that widgets are drawn from. Each request reads the store afresh and
 * pairs the result with a date; previews and placeholders use a built-in sample instead, trimmed
 * to what the stored file shows this computer reports. The metric provider follows the same path
 * as the overview provider and adds the kind to show. The sample is built once, on first use, and
 * shared from then on.
 */
#include "Widgets/TimelineProviders.h"

#include <cmath>
#include <ctime>

namespace quillmere {
namespace {

// No store and a read that yields nothing look the same to callers.
std::optional<WidgetSnapshotFile> readFile(const std::optional<WidgetSnapshotStore>& store) {
    return store ? store->read() : std::nullopt;
}

// A preview always has a file, even without a store, because the sample stands in; otherwise the
// result may be empty.
std::optional<WidgetSnapshotFile> entryFile(const WidgetContext& context,
                                            const std::optional<WidgetSnapshotStore>& store) {
    if (context.isPreview) {
        return previewFile(readFile(store));
    }
    return readFile(store);
}

double wallClockNow() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// A sine wave gives the sample its shape. `b` swings between 0 and 1, so cpu runs from 0.1 to
// 0.35, memory from 0.5 to 0.55, network from 0 to 200000 and power from 6 to 14. At i = 0, `b` is
// 0.5 and cpu starts at 0.225.
WidgetTrends makePreviewTrends() {
    std::vector<double> cpu, memory, network, power;
    for (int i = 0; i < 60; ++i) {
        const double b = 0.5 + 0.5 * std::sin(i / 6.0);
        cpu.push_back(0.1 + 0.25 * b);
        memory.push_back(0.5 + 0.05 * b);
        network.push_back(200000 * b);
        power.push_back(6 + 8 * b);
    }
    WidgetTrends trends;
    trends.cpu = WidgetTrendSeries::make(cpu, 1.0);
    trends.memory = WidgetTrendSeries::make(memory, 1.0);
    trends.network = WidgetTrendSeries::make(network, std::nullopt);
    trends.power = WidgetTrendSeries::make(power, std::nullopt);
    return trends;
}

WidgetSnapshotFile makePreviewFile() {
    MetricsSnapshot::Memory memory;
    memory.total = 34359738368.0;
    memory.used = 1.8e10;
    memory.pressure = "normal";
    MetricsSnapshot::Power power;
    power.cpu = 2.1;
    power.gpu = 0.4;
    power.system = 9.5;
    MetricsSnapshot::Thermal thermal;
    thermal.level = "nominal";
    thermal.pressure = "nominal";
    const MetricsSnapshot sample(0, MetricsSnapshot::CPU{0.24, 0.16, 0.08, std::nullopt}, memory,
                                 MetricsSnapshot::Network{120000, 8000}, std::nullopt, power,
                                 thermal, std::nullopt, std::nullopt,
                                 std::vector<MetricsSnapshot::Insight>{}, std::nullopt);
    return WidgetSnapshotFile(sample.redacted(), wallClockNow(), previewTrends(), std::nullopt);
}

// Entry must be brace-initialisable from date, file and kind, in that order. Dates and order carry
// over unchanged.
template <class Entry>
std::vector<Entry> withKind(const std::vector<SnapshotEntry>& entries, WidgetValueKind kind) {
    std::vector<Entry> out;
    out.reserve(entries.size());
    for (const auto& entry : entries) {
        out.push_back(Entry{entry.date, entry.file, kind});
    }
    return out;
}

}  // namespace

// The extra second puts the date past the limit instead of exactly on it.
double staleDate(const WidgetSnapshotFile& file) {
    return file.writtenAt + WidgetSnapshotStore::staleAfter + 1;
}

// The second entry repeats the same file at the moment it becomes stale, so the timeline has a
// date for that change even if no new file arrives. A missing file, or one whose stale date is not
// after `now`, gets the first entry alone.
std::vector<SnapshotEntry> timelineEntries(double now,
                                           const std::optional<WidgetSnapshotFile>& file) {
    std::vector<SnapshotEntry> entries{SnapshotEntry{now, file}};
    if (file && staleDate(*file) > now) {
        entries.push_back(SnapshotEntry{staleDate(*file), file});
    }
    return entries;
}

// Reads once, so both entries show the same file.
std::vector<SnapshotEntry> timelineEntries(double now,
                                           const std::optional<WidgetSnapshotStore>& store) {
    return timelineEntries(now, readFile(store));
}

// Built on the first call; the reference stays valid until the program ends.
const WidgetTrends& previewTrends() {
    static const WidgetTrends trends = makePreviewTrends();
    return trends;
}

const WidgetSnapshotFile& previewFile() {
    static const WidgetSnapshotFile file = makePreviewFile();
    return file;
}

// Works on a copy, since the shared sample must keep its power and thermal parts for other
// callers. With no machine file both are dropped, so the sample never shows a value this computer
// may lack.
WidgetSnapshotFile previewFile(const std::optional<WidgetSnapshotFile>& machine) {
    WidgetSnapshotFile file = previewFile();
    const bool hasPower = machine && machine->snapshot.power;
    if (!hasPower) {
        file.snapshot.power.reset();
        // The trend has to go along with the reading, or the sample would still carry a power
        // history without a current value.
        if (file.trends) {
            file.trends->power.reset();
        }
    }
    if (!machine || !machine->snapshot.thermal) {
        file.snapshot.thermal.reset();
    }
    return file;
}

// Explains what previewFile leaves out for the same machine file, so the two must change together.
// A file with both values needs no note.
std::optional<std::string> previewOmissionNote(const std::optional<WidgetSnapshotFile>& machine) {
    if (!machine) {
        // No file before a widget is placed: whether this computer reports
        // either is unknown here, so the note promises neither.
        return "Power and Thermal show only where this computer reports them.";
    }
    const bool power = machine->snapshot.power.has_value();
    const bool thermal = machine->snapshot.thermal.has_value();
    if (power && thermal) {
        return std::nullopt;
    }
    if (!power && !thermal) {
        return "Power and Thermal are not available: this computer doesn't report them.";
    }
    // Exactly one of the two is missing here, so having power means that thermal is the one to
    // name.
    return std::string(power ? "Thermal" : "Power") +
           " is not available: this computer doesn't report it.";
}

// Uses the sample whatever the store holds; the stored file only decides which parts remain.
SnapshotEntry OverviewProvider::placeholder(double now,
                                            const std::optional<WidgetSnapshotStore>& store) {
    return {now, previewFile(readFile(store))};
}

SnapshotEntry OverviewProvider::snapshot(const WidgetContext& context, double now,
                                         const std::optional<WidgetSnapshotStore>& store) {
    return {now, entryFile(context, store)};
}

std::vector<SnapshotEntry> OverviewProvider::timeline(
    double now, const std::optional<WidgetSnapshotStore>& store) {
    return timelineEntries(now, store);
}

// No configuration is passed in at this point, hence the fixed cpu kind.
MetricEntry MetricProvider::placeholder(double now,
                                        const std::optional<WidgetSnapshotStore>& store) {
    return {now, previewFile(readFile(store)), WidgetValueKind::cpu};
}

MetricEntry MetricProvider::snapshot(const SelectMetricIntent& configuration,
                                     const WidgetContext& context, double now,
                                     const std::optional<WidgetSnapshotStore>& store) {
    return {now, entryFile(context, store), valueKind(configuration.resolvedMetric())};
}

// Builds on the shared entries, so a metric widget gets the same dates as the overview widget; the
// kind is resolved once and applies to them all.
std::vector<MetricEntry> MetricProvider::timeline(const SelectMetricIntent& configuration,
                                                  double now,
                                                  const std::optional<WidgetSnapshotStore>& store) {
    return withKind<MetricEntry>(timelineEntries(now, store),
                                 valueKind(configuration.resolvedMetric()));
}

}  // namespace quillmere
