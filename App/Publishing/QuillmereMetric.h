/*
 * Ties each metric to its raw value, display name and snapshot section in one constexpr table.
 * info goes from the enum to its row by index, and parseQuillmereMetric goes from a raw value back
 * to the enum by search.
 */
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "Integration/SnapshotSection.h"

namespace quillmere {

// The metric an intent reads, by its raw value; "Metric" to the user.
enum class QuillmereMetric { cpu, memory, network, battery, power, thermal, gpu };

struct QuillmereMetricInfo {
    QuillmereMetric metric;
    std::string_view rawValue;
    std::string_view displayName;
    SnapshotSection section;
};

inline constexpr std::string_view quillmereMetricTypeName = "Metric";

// Rows must stand in enum order, because info uses the enum value as the index: battery is 3 and
// reads the fourth row. A metric added in the middle of the enum needs its row at the same place
// and a larger array size.
inline constexpr std::array<QuillmereMetricInfo, 7> quillmereMetrics{{
    {QuillmereMetric::cpu, "cpu", "CPU", SnapshotSection::cpu},
    {QuillmereMetric::memory, "memory", "Memory", SnapshotSection::memory},
    {QuillmereMetric::network, "network", "Network", SnapshotSection::network},
    {QuillmereMetric::battery, "battery", "Battery", SnapshotSection::battery},
    {QuillmereMetric::power, "power", "Power", SnapshotSection::power},
    {QuillmereMetric::thermal, "thermal", "Thermal State", SnapshotSection::thermal},
    {QuillmereMetric::gpu, "gpu", "GPU", SnapshotSection::gpu},
}};

constexpr const QuillmereMetricInfo& info(QuillmereMetric metric) {
    return quillmereMetrics[static_cast<std::size_t>(metric)];
}
constexpr std::string_view rawValue(QuillmereMetric metric) { return info(metric).rawValue; }

// Exact match; anything outside the table is no metric.
constexpr std::optional<QuillmereMetric> parseQuillmereMetric(std::string_view raw) {
    for (const auto& entry : quillmereMetrics) {
        if (entry.rawValue == raw) {
            return entry.metric;
        }
    }
    return std::nullopt;
}

}  // namespace quillmere
