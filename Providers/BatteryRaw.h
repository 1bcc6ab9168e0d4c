#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "Providers/PropertyDictionary.h"

namespace quillmere {

// What one battery read gives, before any arithmetic. Integers are as the
// power source reports them: capacities in its own unit (only ratios are
// used), times in minutes, voltage in millivolts, current in milliamperes
// (negative while discharging).
struct BatteryRaw {
    bool isPresent = false;
    std::optional<std::int64_t> currentCapacity;
    std::optional<std::int64_t> maxCapacity;
    std::optional<bool> isCharging;
    std::optional<bool> isCharged;
    std::optional<bool> onACPower;
    std::optional<std::int64_t> timeToEmpty;
    std::optional<std::int64_t> timeToFull;
    std::optional<std::int64_t> cycleCount;
    std::optional<std::int64_t> voltage;
    std::optional<std::int64_t> amperage;
    std::optional<std::int64_t> fullChargeCapacity;
    std::optional<std::int64_t> designCapacity;
    std::optional<std::int64_t> adapterWatts;
    std::optional<double> gasGaugeCelsius;

    BatteryRaw() = default;

    // The record from a power-source description ("Is Present", "Current
    // Capacity", "Max Capacity", "Is Charging", "Is Charged", "Power Source
    // State", "Time to Empty", "Time to Full Charge"), a registry snapshot
    // ("CycleCount", "Voltage", "InstantAmperage", "FullChargeCapacity",
    // "DesignCapacity", "AppleRawMaxCapacity", each also looked up in a
    // nested "BatteryData"), the adapter's details ("Watts") and a
    // temperature. No description means no battery.
    BatteryRaw(const PropertyDictionary* description, const PropertyDictionary& registry,
               const PropertyDictionary* adapter, std::optional<double> gasGaugeCelsius);

    friend bool operator==(const BatteryRaw&, const BatteryRaw&) = default;
};

// JSON object keyed by the field names; absent fields are left out.
void to_json(nlohmann::json& j, const BatteryRaw& raw);
void from_json(const nlohmann::json& j, BatteryRaw& raw);

}  // namespace quillmere
