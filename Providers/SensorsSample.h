#pragma once

#include <optional>
#include <vector>

#include "Providers/FanReading.h"
#include "Providers/TemperatureSummary.h"

namespace quillmere {

// The sample of the metric "sensors".
struct SensorsSample {
    // At most one summary per group, in group order.
    std::vector<TemperatureSummary> temperatures;
    // In ascending index.
    std::vector<FanReading> fans;
    // Whether the chip's profile counts its sensor list as checked on this tier.
    bool isVerifiedChip = false;

    // The summary with the highest maximum; on a tie the earlier group.
    std::optional<TemperatureSummary> hottest() const {
        const TemperatureSummary* best = nullptr;
        for (const auto& summary : temperatures) {
            if (best == nullptr || summary.maximum > best->maximum) {
                best = &summary;
            }
        }
        return best ? std::optional<TemperatureSummary>(*best) : std::nullopt;
    }

    std::optional<TemperatureSummary> summary(TemperatureGroup group) const {
        for (const auto& s : temperatures) {
            if (s.group == group) {
                return s;
            }
        }
        return std::nullopt;
    }

    friend bool operator==(const SensorsSample&, const SensorsSample&) = default;
};

}  // namespace quillmere
