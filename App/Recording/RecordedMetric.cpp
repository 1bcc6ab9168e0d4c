#include "App/Recording/RecordedMetric.h"

#include "App/Recording/RecordedMetricCatalog.h"
#include "Platform/SerialQueue.h"
#include "Providers/BatteryProvider.h"
#include "Providers/CPUClusterProvider.h"
#include "Providers/CPUProvider.h"
#include "Providers/DiskProvider.h"
#include "Providers/GPUProvider.h"
#include "Providers/MemoryProvider.h"
#include "Providers/NetworkProvider.h"
#include "Providers/PowerProvider.h"
#include "Providers/ThermalProvider.h"

namespace quillmere {

// Each entry samples with the same provider type, made by the same live
// factory, as the app's feed of that metric: the scheduler runs one job per
// metric and refuses a second provider type for it.
std::vector<RecordedMetric> RecordedMetric::catalog(bool hasBattery) {
    using C = RecordedMetricCatalog;
    std::vector<RecordedMetric> metrics;
    metrics.reserve(9);
    metrics.push_back(make<CPUProvider>([] { return CPUProvider::live(); }, C::cpu()));
    metrics.push_back(
        make<CPUClusterProvider>([] { return CPUClusterProvider::live(); }, C::clusters()));
    metrics.push_back(make<MemoryProvider>([] { return MemoryProvider::live(); }, C::memory()));
    metrics.push_back(make<NetworkProvider>([] { return NetworkProvider::live(); }, C::network()));
    metrics.push_back(make<PowerProvider>([] { return PowerProvider::live(); }, C::power()));
    metrics.push_back(make<ThermalProvider>([] { return ThermalProvider::live(); }, C::thermal(),
                                            C::throttling, C::throttlingTransition));
    metrics.push_back(make<GPUProvider>([] { return GPUProvider::live(); }, C::gpu()));
    metrics.push_back(make<DiskProvider>([] { return DiskProvider::live(); }, C::disk()));
    if (hasBattery) {
        metrics.push_back(make<BatteryProvider>([] { return BatteryProvider::live(); },
                                                C::battery(), C::onExternalPower,
                                                C::chargerTransition));
    }
    return metrics;
}

std::vector<SeriesKey> RecordedMetric::joinedKeys(const std::vector<RecordedMetric>& metrics) {
    std::vector<SeriesKey> keys;
    for (const RecordedMetric& metric : metrics) {
        keys.insert(keys.end(), metric.keys.begin(), metric.keys.end());
    }
    return keys;
}

std::shared_ptr<Executor> RecordedMetric::recordingQueue() {
    // Made once and kept for the life of the process: loops hold it only
    // weakly through their streams. On the sampling pool: a loop's work is a
    // few values handed to the recorder's inbox, and the readings come from
    // that pool, so they are taken on the thread that read them, after its
    // round, instead of waking the history's pool for each.
    static const std::shared_ptr<Executor> queue =
        SerialQueue::make("com.kestrova.quillmere.recording", QueuePriority::utility);
    return queue;
}

}  // namespace quillmere
