#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include "Insights/FindingKind.h"
#include "Insights/ProcessKey.h"

namespace quillmere {

// The identity of a finding; at most one active finding exists per identity.
// Only process memory leaks carry a process.
struct FindingID {
    FindingKind kind = FindingKind::cpuAnomaly;
    std::optional<ProcessKey> process;

    friend bool operator==(const FindingID&, const FindingID&) = default;
};

}  // namespace quillmere

template <>
struct std::hash<quillmere::FindingID> {
    std::size_t operator()(const quillmere::FindingID& id) const noexcept {
        std::size_t hash = static_cast<std::size_t>(id.kind) * 2 + (id.process ? 1 : 0);
        if (id.process) {
            hash ^= std::hash<quillmere::ProcessKey>{}(*id.process) + 0x9E3779B97F4A7C15ULL +
                    (hash << 6) + (hash >> 2);
        }
        return hash;
    }
};
