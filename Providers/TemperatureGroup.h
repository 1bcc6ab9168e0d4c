/*
 * Names the temperature groups and maps each to its raw text and its title at compile time. The
 * enumerators count up from 0, and that number is the index into the arrays of TemperatureGroups,
 * so the enum and the arrays must stay in step. Parsing goes the other way, from a raw text's
 * position to the group.
 */
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace quillmere {

// The groups temperature readings are summarised into, in display order;
// groups compare by that order, so sorting summaries by group gives it.
enum class TemperatureGroup {
    cpuSuper,
    cpuPerformance,
    cpuEfficiency,
    gpu,
    soc,
    memory,
    storage,
    battery
};

struct TemperatureGroups {
    // Entry i must be the enumerator with value i, or a parsed text would give another group than
    // the one that wrote it.
    static constexpr std::array<TemperatureGroup, 8> allCases = {
        TemperatureGroup::cpuSuper,      TemperatureGroup::cpuPerformance,
        TemperatureGroup::cpuEfficiency, TemperatureGroup::gpu,
        TemperatureGroup::soc,           TemperatureGroup::memory,
        TemperatureGroup::storage,       TemperatureGroup::battery};
    // These texts are what the JSON holds, so changing one makes records written earlier fail to
    // decode.
    static constexpr std::array<std::string_view, 8> rawValues = {
        "cpuSuper", "cpuPerformance", "cpuEfficiency", "gpu",
        "soc",      "memory",         "storage",       "battery"};
    static constexpr std::array<std::string_view, 8> titles = {"CPU Super Cores",
                                                               "CPU Performance Cores",
                                                               "CPU Efficiency Cores",
                                                               "GPU",
                                                               "SoC Die",
                                                               "Memory",
                                                               "Storage",
                                                               "Battery"};
};

// No range check: a value cast from outside 0 to 7 would index past the array.
constexpr std::string_view rawValue(TemperatureGroup group) {
    return TemperatureGroups::rawValues[static_cast<std::size_t>(group)];
}

constexpr std::string_view title(TemperatureGroup group) {
    return TemperatureGroups::titles[static_cast<std::size_t>(group)];
}

// Compares whole texts, case included: "gpu" matches at index 3 and gives allCases[3], while "GPU"
// gives nothing.
constexpr std::optional<TemperatureGroup> parseTemperatureGroup(std::string_view raw) {
    for (std::size_t i = 0; i < TemperatureGroups::rawValues.size(); ++i) {
        if (TemperatureGroups::rawValues[i] == raw) {
            return TemperatureGroups::allCases[i];
        }
    }
    return std::nullopt;
}

// Coded as its raw text; decoding an unknown text throws DecodingError.
void to_json(nlohmann::json& j, TemperatureGroup group);
void from_json(const nlohmann::json& j, TemperatureGroup& group);

}  // namespace quillmere

template <>
struct std::hash<quillmere::TemperatureGroup> {
    std::size_t operator()(quillmere::TemperatureGroup group) const noexcept {
        return static_cast<std::size_t>(group);
    }
};
