#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

namespace quillmere {

// The parts of a snapshot that a consumer asks for. Each names the snapshot
// field of the same name, except `processes`, which names `topProcesses`.
enum class SnapshotSection : std::uint8_t {
    cpu,
    memory,
    network,
    battery,
    power,
    thermal,
    gpu,
    fans,
    insights,
    processes,
};

namespace snapshot_section_detail {
inline constexpr std::array<std::pair<SnapshotSection, std::string_view>, 10> table{{
    {SnapshotSection::cpu, "cpu"},
    {SnapshotSection::memory, "memory"},
    {SnapshotSection::network, "network"},
    {SnapshotSection::battery, "battery"},
    {SnapshotSection::power, "power"},
    {SnapshotSection::thermal, "thermal"},
    {SnapshotSection::gpu, "gpu"},
    {SnapshotSection::fans, "fans"},
    {SnapshotSection::insights, "insights"},
    {SnapshotSection::processes, "processes"},
}};
}  // namespace snapshot_section_detail

using SnapshotSectionSet = std::set<SnapshotSection>;

// Every section, in declaration order.
inline constexpr std::array<SnapshotSection, 10> allSnapshotSections{
    SnapshotSection::cpu,       SnapshotSection::memory, SnapshotSection::network,
    SnapshotSection::battery,   SnapshotSection::power,  SnapshotSection::thermal,
    SnapshotSection::gpu,       SnapshotSection::fans,   SnapshotSection::insights,
    SnapshotSection::processes,
};

constexpr std::string_view rawValue(SnapshotSection section) {
    for (const auto& [value, raw] : snapshot_section_detail::table) {
        if (value == section) {
            return raw;
        }
    }
    return {};
}

// Exact, case-sensitive match of a raw value.
constexpr std::optional<SnapshotSection> parseSnapshotSection(std::string_view raw) {
    for (const auto& [value, text] : snapshot_section_detail::table) {
        if (text == raw) {
            return value;
        }
    }
    return std::nullopt;
}

// Every section but `processes`: what the endpoint and the summary intents
// publish. Built once, read-only afterwards.
const SnapshotSectionSet& standardSnapshotSections();

}  // namespace quillmere
