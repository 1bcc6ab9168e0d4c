#pragma once

#include <optional>
#include <string_view>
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
    // Whether the groups come from a chip profile's sensor map (Apple
    // silicon). Without one they are the kernel drivers' own labelled
    // sensors: the soc group is then the CPU package (coretemp "Package id
    // N", k10temp "Tdie" or "Tctl"), and there is no map to be unverified.
    bool hasChipProfile = true;

    // The group's title as this machine's sensors name it: "CPU Package" for
    // the soc group of the kernel's CPU package sensor, else the group's own.
    std::string_view groupTitle(TemperatureGroup group) const {
        if (group == TemperatureGroup::soc && !hasChipProfile) {
            return cpuPackageTitle;
        }
        return title(group);
    }
    static constexpr std::string_view cpuPackageTitle = "CPU Package";

    // The temperatures rest on a sensor map nobody checked on this model.
    bool hasUnverifiedSensorMap() const { return hasChipProfile && !isVerifiedChip; }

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
