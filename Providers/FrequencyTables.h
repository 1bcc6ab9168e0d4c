#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Providers/Chip.h"
#include "Providers/FrequencyTableKeys.h"

namespace quillmere {

// Raw power-manager properties by name: only those whose name begins with
// "voltage-states", and "acc-clusters".
using PowerManagerProperties = std::map<std::string, std::vector<std::uint8_t>, std::less<>>;

// The frequency in MHz of each performance state of the efficiency cores,
// the performance cores and the GPU: entry i is state i, and a list is empty
// when its table was not found.
struct FrequencyTables {
    std::vector<double> efficiency;
    std::vector<double> performance;
    std::vector<double> gpu;

    static const FrequencyTables& empty();

    // This machine's tables, read once per process on first use (safe from
    // any thread). On Linux they come from cpufreq (LinuxFrequencyTables).
    static const FrequencyTables& current();

    // The tables of a chip from the power manager's properties, chosen by its
    // profile's keys (the GPU-only keys without a profile). Linux has no
    // power manager to read, so every list is empty there.
    static FrequencyTables forChip(const Chip& chip);

    // Pure: the tables named by `keys`, or by "acc-clusters" when the keys'
    // efficiency table is missing.
    static FrequencyTables fromProperties(const PowerManagerProperties& properties,
                                          const FrequencyTableKeys& keys);

    // One voltage-states property: the little-endian 32-bit frequency of each
    // whole 8-byte entry divided by `divisor`. Zeros stay, so positions keep
    // matching state numbers.
    static std::vector<double> frequencies(std::span<const std::uint8_t> bytes, double divisor);

    // (efficiency, performance) property names from "acc-clusters": the
    // tables of the two clusters with the highest ordering values; nothing
    // with fewer than two whole entries.
    static std::optional<std::pair<std::string, std::string>> clusterKeys(
        std::span<const std::uint8_t> bytes);

    friend bool operator==(const FrequencyTables&, const FrequencyTables&) = default;
};

// The power manager's frequency properties. The registry they live in does
// not exist on Linux: always empty there.
PowerManagerProperties readPowerManagerProperties();

// JSON: {"efficiency": [...], "performance": [...], "gpu": [...]}.
void to_json(nlohmann::json& j, const FrequencyTables& tables);
void from_json(const nlohmann::json& j, FrequencyTables& tables);

}  // namespace quillmere
