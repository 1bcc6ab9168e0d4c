/*
 * Turns provider readings into the numbers and events that the history keeps. Each metric's
 * function builds a list that pairs series keys with closures, and a closure maps one reading to a
 * float, or to nothing when the reading lacks that value, so a missing measurement leaves a gap
 * instead of a zero. RecordedMetric::make takes the keys in list order, and RecordingLoop runs the
 * closures on each reading that has a sample. The condition and transition functions at the end
 * keep no state: the loop holds the previous condition and passes it in.
 */
#include "App/Recording/RecordedMetricCatalog.h"

#include <initializer_list>

#include "App/Recording/RecordedSeries.h"
#include "Providers/LinuxThermalSource.h"

namespace quillmere {

namespace {

// The mean active residency of the clusters of the given kinds, each cluster
// counting once; nothing without such a cluster.
std::optional<float> meanResidency(const CPUClusterSample& sample,
                                   std::initializer_list<CoreKind> kinds) {
    // With superCore at 0.9, performance at 0.5 and efficiency at 0.1, asking for the first two
    // kinds gives sum 1.4, count 2 and a mean of 0.7.
    double sum = 0;
    int count = 0;
    for (const CPUCluster& cluster : sample.clusters) {
        for (CoreKind kind : kinds) {
            if (cluster.kind == kind) {
                sum += cluster.activeResidency;
                ++count;
                // One match is enough: a kind listed twice must not count the cluster twice.
                break;
            }
        }
    }
    // Without this check, 0.0 / 0 would give NaN as a value.
    if (count == 0) {
        return std::nullopt;
    }
    return static_cast<float>(sum / count);
}

// Tests presence, not the number, so a measured 0 stays 0.
std::optional<float> optionalFloat(const std::optional<double>& value) {
    return value ? std::optional(static_cast<float>(*value)) : std::nullopt;
}

// A float holds every whole number only up to 2^24, so larger counts go to a nearby float: from 16
// GiB to 32 GiB the steps are 2048 bytes.
std::optional<float> bytes(std::uint64_t value) {
    return static_cast<float>(value);
}

}  // namespace

std::vector<SeriesExtractor<CPULoad>> RecordedMetricCatalog::cpu() {
    return {
        {RecordedSeries::cpuTotal, [](const CPULoad& s) { return std::optional(s.total); }},
        {RecordedSeries::cpuUser, [](const CPULoad& s) { return std::optional(s.user); }},
        {RecordedSeries::cpuSystem, [](const CPULoad& s) { return std::optional(s.system); }},
    };
}

std::vector<SeriesExtractor<CPUClusterSample>> RecordedMetricCatalog::clusters() {
    return {
        {RecordedSeries::clusterPerformance,
         [](const CPUClusterSample& s) {
             // Both kinds go into one mean over clusters, not a mean of two per-kind means.
             return meanResidency(s, {CoreKind::superCore, CoreKind::performance});
         }},
        {RecordedSeries::clusterEfficiency,
         [](const CPUClusterSample& s) { return meanResidency(s, {CoreKind::efficiency}); }},
    };
}

std::vector<SeriesExtractor<MemoryUsage>> RecordedMetricCatalog::memory() {
    return {
        {RecordedSeries::memoryUsed, [](const MemoryUsage& s) { return bytes(s.used); }},
        {RecordedSeries::memoryCompressed,
         [](const MemoryUsage& s) { return bytes(s.compressed); }},
        {RecordedSeries::memoryPressure,
         [](const MemoryUsage& s) -> std::optional<float> {
             switch (s.pressure) {
                 case MemoryPressure::normal:
                     return 0.0f;
                 case MemoryPressure::warning:
                     return 1.0f;
                 case MemoryPressure::critical:
                     return 2.0f;
                 // Leaves the switch to return nothing, since 0 would read as normal pressure.
                 case MemoryPressure::unknown:
                     break;
             }
             return std::nullopt;
         }},
    };
}

std::vector<SeriesExtractor<NetworkRates>> RecordedMetricCatalog::network() {
    return {
        {RecordedSeries::networkIn,
         [](const NetworkRates& s) { return std::optional(static_cast<float>(s.receivedPerSecond)); }},
        {RecordedSeries::networkOut,
         [](const NetworkRates& s) { return std::optional(static_cast<float>(s.sentPerSecond)); }},
    };
}

std::vector<SeriesExtractor<PowerSample>> RecordedMetricCatalog::power() {
    return {
        {RecordedSeries::powerCPU, [](const PowerSample& s) { return optionalFloat(s.cpu); }},
        {RecordedSeries::powerGPU, [](const PowerSample& s) { return optionalFloat(s.gpu); }},
        {RecordedSeries::powerSystem,
         [](const PowerSample& s) { return optionalFloat(s.system); }},
    };
}

// The third field, the reason the series has no values, is chosen when the list is built, not per
// reading. The key is listed either way, so the keys after it keep their positions.
std::vector<SeriesExtractor<ThermalStatus>> RecordedMetricCatalog::thermal() {
    return {
        {RecordedSeries::thermalPressure,
         [](const ThermalStatus& s) -> std::optional<float> {
             if (!s.pressure) {
                 return std::nullopt;
             }
             return static_cast<float>(rawValue(*s.pressure));
         },
         LinuxThermalSource::readsPressure
             ? std::nullopt
             : std::optional<std::string>(LinuxThermalSource::pressureUnavailableText)},
    };
}

std::vector<SeriesExtractor<GPUSample>> RecordedMetricCatalog::gpu() {
    return {
        {RecordedSeries::gpuActive,
         [](const GPUSample& s) { return optionalFloat(s.activeResidency); }},
    };
}

std::vector<SeriesExtractor<DiskSample>> RecordedMetricCatalog::disk() {
    return {
        {RecordedSeries::diskRead,
         [](const DiskSample& s) -> std::optional<float> {
             if (!s.io) {
                 return std::nullopt;
             }
             return static_cast<float>(s.io->readPerSecond);
         }},
        {RecordedSeries::diskWrite,
         [](const DiskSample& s) -> std::optional<float> {
             if (!s.io) {
                 return std::nullopt;
             }
             return static_cast<float>(s.io->writePerSecond);
         }},
        {RecordedSeries::diskFreeStartup,
         [](const DiskSample& s) -> std::optional<float> {
             // Independent of the I/O rates: a reading without them can still give free space.
             const Volume* startup = s.startupVolume();
             if (!startup) {
                 return std::nullopt;
             }
             return static_cast<float>(startup->availableBytes);
         }},
    };
}

std::vector<SeriesExtractor<BatteryStatus>> RecordedMetricCatalog::battery() {
    return {
        {RecordedSeries::batteryCharge,
         [](const BatteryStatus& s) { return std::optional(s.charge); }},
    };
}

std::optional<bool> RecordedMetricCatalog::throttling(const ThermalStatus& status) {
    return status.isThrottling;
}

std::optional<HistoryTransition> RecordedMetricCatalog::throttlingTransition(
    std::optional<bool> previous, bool current) {
    // An empty optional equals neither true nor false, so a first reading always gets past this
    // test.
    if (previous == current) {
        return std::nullopt;
    }
    if (current) {
        return HistoryTransition::begin(EventKind::thermalThrottle, 2);
    }
    // Only presence needs testing: current is false here and previous differs from it, so a
    // present previous must be true.
    if (previous) {  // true → false; a first reading without throttling is nothing
        return HistoryTransition::end(EventKind::thermalThrottle);
    }
    return std::nullopt;
}

// Gives a value for every status, so the loop's previous state is set from the first sample on.
std::optional<bool> RecordedMetricCatalog::onExternalPower(const BatteryStatus& status) {
    return status.state != BatteryState::discharging;
}

std::optional<HistoryTransition> RecordedMetricCatalog::chargerTransition(
    std::optional<bool> previous, bool current) {
    // Presence is tested before the dereference. None then true gives nothing, false then true
    // gives chargerPlugged, true then false gives chargerUnplugged.
    if (!previous || *previous == current) {
        return std::nullopt;
    }
    // A single event rather than a begin and end pair, so no later reading has to close it.
    return HistoryTransition::record(
        current ? EventKind::chargerPlugged : EventKind::chargerUnplugged, 0);
}

}  // namespace quillmere
