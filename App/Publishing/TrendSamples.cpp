/*
 * Keeps a bounded run of recent values for each of four widget series and turns them into the
 * trends stored with the widget snapshot. A run can begin with load, which fills the lists from
 * recorded one-minute averages, and append then adds the newest live values at the end. The lists
 * stay in time order because append trims from the front. The memory scale comes from live
 * snapshots alone, so a freshly loaded value has no memory trend until append has seen a positive
 * total.
 */
#include "App/Publishing/TrendSamples.h"

#include <utility>

#include "App/Foundation/AppSettings.h"
#include "App/Recording/HistoryController.h"
#include "App/Recording/RecordedSeries.h"
#include "Store/HistoryReader.h"

namespace quillmere {
namespace {

// Drops the oldest values once the list is over capacity. The erase removes the whole excess, not
// just one value, because load fills the lists without applying this limit.
void add(std::vector<double>& list, double value) {
    list.push_back(value);
    if (list.size() > TrendSamples::capacity) {
        list.erase(list.begin(), list.end() - static_cast<std::ptrdiff_t>(TrendSamples::capacity));
    }
}

// The system figure wins when there is one. Otherwise the CPU and GPU are summed with a missing
// GPU counted as 0: CPU 4.5 and GPU 1.5 give 6, CPU 4.5 alone gives 4.5. A GPU figure alone gives
// nothing.
std::optional<double> powerValue(const MetricsSnapshot::Power& power) {
    if (power.system) {
        return power.system;
    }
    if (power.cpu) {
        return *power.cpu + power.gpu.value_or(0);
    }
    return std::nullopt;
}

constexpr double secondsPerHour = 3600;
constexpr std::int64_t bucketSeconds = 60;

}  // namespace

const std::array<SeriesKey, 4>& widgetHistoryKeys() {
    static const std::array<SeriesKey, 4> keys{RecordedSeries::cpuTotal, RecordedSeries::memoryUsed,
                                               RecordedSeries::networkIn,
                                               RecordedSeries::powerSystem};
    return keys;
}

void TrendSamples::append(const MetricsSnapshot& snapshot) {
    if (snapshot.cpu) {
        add(cpu, snapshot.cpu->usage);
    }
    // A zero total skips the value as well, so memoryTotal, the scale of the memory trend, is
    // never set to zero here.
    if (snapshot.memory && snapshot.memory->total > 0) {
        add(memory, snapshot.memory->used);
        memoryTotal = snapshot.memory->total;
    }
    if (snapshot.network) {
        add(network, snapshot.network->receivedPerSecond);
    }
    if (snapshot.power) {
        if (const auto value = powerValue(*snapshot.power)) {
            add(power, *value);
        }
    }
}

WidgetTrends TrendSamples::widgetTrends() const {
    WidgetTrends trends;
    trends.cpu = WidgetTrendSeries::make(cpu, 1.0);
    if (memoryTotal) {
        trends.memory = WidgetTrendSeries::make(memory, memoryTotal);
    }
    trends.network = WidgetTrendSeries::make(network, std::nullopt);
    trends.power = WidgetTrendSeries::make(power, std::nullopt);
    return trends;
}

void TrendSamples::load(const std::shared_ptr<HistoryController>& controller,
                        const std::shared_ptr<const AppSettings>& settings, double now,
                        std::shared_ptr<Executor> main, std::function<void(TrendSamples)> done) {
    // Here done is called directly, before load returns, while a query's answer comes through the
    // reply on main.
    if (!controller || !settings || !settings->historyEnabled()) {
        done(TrendSamples{});
        return;
    }
    const auto& keys = widgetHistoryKeys();
    controller->reader()->points(
        std::vector<SeriesKey>(keys.begin(), keys.end()), bucketSeconds, now - secondsPerHour, now,
        Reply<StoreResult<PointsBySeries>>(
            std::move(main), [done = std::move(done)](StoreResult<PointsBySeries> result) {
                TrendSamples samples;
                if (!result.ok()) {
                    done(std::move(samples));
                    return;
                }
                const auto& points = result.value();
                // The pointers must stand in the same order as widgetHistoryKeys, since the index
                // i pairs each key with its list.
                std::array<std::vector<double>*, 4> lists{&samples.cpu, &samples.memory,
                                                          &samples.network, &samples.power};
                const auto& keys = widgetHistoryKeys();
                for (std::size_t i = 0; i < keys.size(); ++i) {
                    const auto found = points.find(keys[i]);
                    // A series without recorded points leaves its list empty; the others are still
                    // filled.
                    if (found == points.end()) {
                        continue;
                    }
                    for (const auto& point : found->second) {
                        lists[i]->push_back(static_cast<double>(point.avg));
                    }
                }
                done(std::move(samples));
            }));
}

}  // namespace quillmere
