/*
 * Reduces a snapshot to the rounded figures a widget shows and judges whether two such digests
 * differ enough to matter. The constructor sets the optional fields only for parts the snapshot
 * has, rounding through percent and whole, and isSignificantChange compares the result with an
 * earlier digest.
 */
#include "Integration/WidgetDisplay.h"

#include <algorithm>
#include <cmath>

namespace quillmere {

namespace {

// One side missing counts as a difference, both missing does not. The limit itself is still
// tolerated: with 24, a move from 40 to 64 gives false and to 65 gives true.
bool differsBeyond(const std::optional<std::int64_t>& a, const std::optional<std::int64_t>& b,
                   std::int64_t points) {
    if (a.has_value() != b.has_value()) {
        return true;
    }
    return a && std::abs(*a - *b) > points;
}

}  // namespace

std::optional<std::int64_t> WidgetDisplay::percent(double fraction) {
    // NaN has to go first: it fails the test below and passes through std::min, and casting it to
    // an integer is undefined.
    if (std::isnan(fraction)) {
        return std::nullopt;
    }
    if (fraction <= 0) {
        return 0;
    }
    return static_cast<std::int64_t>(std::round(std::min(fraction, 1.0) * 100));
}

std::optional<std::int64_t> WidgetDisplay::whole(double value) {
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    // 1e15 lies below 2^53, so the rounded double is exact and the cast stays in range.
    return static_cast<std::int64_t>(std::round(std::clamp(value, -1e15, 1e15)));
}

WidgetDisplay::WidgetDisplay(const MetricsSnapshot& snapshot) {
    if (snapshot.cpu) {
        cpuPercent = percent(snapshot.cpu->usage);
    }
    if (const auto& memory = snapshot.memory) {
        // A total of 0 gives 0% without dividing by it.
        memoryPercent = memory->total > 0 ? percent(memory->used / memory->total) : percent(0);
        memoryPressure = memory->pressure;
    }
    if (const auto& network = snapshot.network) {
        networkDownKilobytes = whole(network->receivedPerSecond / 1000);
        networkUpKilobytes = whole(network->sentPerSecond / 1000);
    }
    if (const auto& power = snapshot.power) {
        // The Neural Engine is not part of the widget's figure.
        double watts =
            power->system ? *power->system : power->cpu.value_or(0) + power->gpu.value_or(0);
        // 12.34 W becomes 123. With no system, CPU or GPU reading the sum is 0, so the field is
        // set to 0 and not left empty.
        powerTenths = whole(watts * 10);
    }
    if (const auto& battery = snapshot.battery) {
        batteryPercent = percent(battery->charge);
        batteryState = battery->state;
    }
    if (const auto& thermal = snapshot.thermal) {
        thermalLevel = thermal->level;
        throttling = thermal->throttling;
    }
    // A missing list and an empty one give the same count, so moving between them is no change.
    insightCount = snapshot.insights ? static_cast<std::int64_t>(snapshot.insights->size()) : 0;
}

bool WidgetDisplay::isSignificantChange(const WidgetDisplay& previous) const {
    // It takes 25 points of CPU, or 10 of memory or battery. Keeping previous fixed between
    // reloads lets slow drift add up until it counts.
    return insightCount != previous.insightCount || memoryPressure != previous.memoryPressure ||
           thermalLevel != previous.thermalLevel || batteryState != previous.batteryState ||
           throttling != previous.throttling ||
           differsBeyond(cpuPercent, previous.cpuPercent, 24) ||
           differsBeyond(memoryPercent, previous.memoryPercent, 9) ||
           differsBeyond(batteryPercent, previous.batteryPercent, 9);
}

}  // namespace quillmere
