#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "Insights/AlertRule.h"

namespace quillmere {

// What a finding is about. The raw value is the finding's stable external
// name: notification identifier, history-event tag and snapshot insight kind.
enum class FindingKind {
    cpuAnomaly,
    powerAnomaly,
    fanSpinUp,
    processMemoryLeak,
    systemMemoryGrowth,
    memoryPressure,
    throttling,
    cpuAlert,
    memoryPressureAlert,
    batteryAlert,
};

inline constexpr std::array<FindingKind, 10> allFindingKinds = {
    FindingKind::cpuAnomaly,          FindingKind::powerAnomaly,
    FindingKind::fanSpinUp,           FindingKind::processMemoryLeak,
    FindingKind::systemMemoryGrowth,  FindingKind::memoryPressure,
    FindingKind::throttling,          FindingKind::cpuAlert,
    FindingKind::memoryPressureAlert, FindingKind::batteryAlert,
};

constexpr std::string_view rawValue(FindingKind kind) {
    constexpr std::array<std::string_view, 10> texts = {
        "cpu-anomaly",           "power-anomaly",   "fan-spin-up", "process-memory-leak",
        "system-memory-growth",  "memory-pressure", "throttling",  "cpu-alert",
        "memory-pressure-alert", "battery-alert",
    };
    return texts[static_cast<std::size_t>(kind)];
}

// Exact match only: no case folding, no other separators.
constexpr std::optional<FindingKind> findingKindFromRawValue(std::string_view raw) {
    for (FindingKind kind : allFindingKinds) {
        if (rawValue(kind) == raw) {
            return kind;
        }
    }
    return std::nullopt;
}

// The rule kind an alert finding stands for; absent for the detector kinds.
// The three alert kinds come last, in the order of the rule kinds.
constexpr std::optional<AlertRule::Kind> alertKind(FindingKind kind) {
    switch (kind) {
        case FindingKind::cpuAlert:
            return AlertRule::Kind::cpuAbove;
        case FindingKind::memoryPressureAlert:
            return AlertRule::Kind::memoryPressure;
        case FindingKind::batteryAlert:
            return AlertRule::Kind::batteryBelow;
        default:
            return std::nullopt;
    }
}

// The alert finding kind of a rule kind.
constexpr FindingKind alertFindingKind(AlertRule::Kind kind) {
    switch (kind) {
        case AlertRule::Kind::cpuAbove:
            return FindingKind::cpuAlert;
        case AlertRule::Kind::memoryPressure:
            return FindingKind::memoryPressureAlert;
        case AlertRule::Kind::batteryBelow:
            return FindingKind::batteryAlert;
    }
    return FindingKind::cpuAlert;
}

}  // namespace quillmere
