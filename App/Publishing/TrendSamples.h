#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Integration/MetricsSnapshot.h"
#include "Integration/WidgetTrends.h"
#include "Platform/Executor.h"
#include "Store/SeriesKey.h"

namespace quillmere {

class AppSettings;
class HistoryController;

// The short series the widgets draw as sparklines: seeded from recorded
// history when a write loop starts, one value per series on every tick, and
// turned into the widget file's trends. A plain value owned by the widget
// writer on the main thread.
//
// Values are kept as they come, non-finite ones included; the series built
// from them skip or zero those.
struct TrendSamples {
    static constexpr std::size_t capacity = WidgetTrends::capacity;

    std::vector<double> cpu;                 // whole-machine CPU use, fraction 0 to 1
    std::vector<double> memory;              // memory in use, bytes
    std::optional<double> memoryTotal;       // bytes; none until a positive total arrives
    std::vector<double> network;             // bytes received per second
    std::vector<double> power;               // watts

    bool isEmpty() const { return cpu.empty() && memory.empty() && network.empty() && power.empty(); }

    // Adds one value per series the snapshot has; a missing section adds
    // nothing to its list.
    void append(const MetricsSnapshot& snapshot);

    WidgetTrends widgetTrends() const;

    // Seeds from the last hour of recorded history in one-minute buckets.
    // Empty without a controller, with recording off (the controller's
    // settings, `settings`), or when the query fails. `done` runs on `main`.
    static void load(const std::shared_ptr<HistoryController>& controller,
                     const std::shared_ptr<const AppSettings>& settings, double now,
                     std::shared_ptr<Executor> main, std::function<void(TrendSamples)> done);

    friend bool operator==(const TrendSamples&, const TrendSamples&) = default;
};

// The recorded series the seed reads, in the order cpu, memory, network,
// power; the same keys the recorder stores them under.
const std::array<SeriesKey, 4>& widgetHistoryKeys();

}  // namespace quillmere
