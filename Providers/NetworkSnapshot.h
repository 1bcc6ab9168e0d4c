#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Providers/InterfaceKind.h"

namespace quillmere {

// One interface's counters. Linux interface indexes are ints and exceed
// 16 bits on hosts that create many virtual interfaces, so the index is kept
// whole rather than narrowed.
struct InterfaceCounters {
    std::uint32_t index = 0;
    std::string name;
    InterfaceKind kind = InterfaceKind::other;
    bool isUp = false;
    std::uint64_t receivedBytes = 0;
    std::uint64_t sentBytes = 0;

    friend bool operator==(const InterfaceCounters&, const InterfaceCounters&) = default;
};

// Every interface's counters at one moment.
struct NetworkSnapshot {
    std::uint64_t timestamp = 0;  // MonotonicClock nanoseconds
    std::vector<InterfaceCounters> interfaces;

    friend bool operator==(const NetworkSnapshot&, const NetworkSnapshot&) = default;
};

}  // namespace quillmere
