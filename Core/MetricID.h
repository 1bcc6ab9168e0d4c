/*
 * Stores a metric's name inside the object and compares, orders, prints and hashes it through the
 * one view that name() returns. Two identifiers built separately from the same text are therefore
 * equal and work as the same key in ordered and hashed containers. The predefined identifiers are
 * declared in the class and defined below it.
 */
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string_view>

#include "Platform/Precondition.h"

namespace quillmere {

// The identifier of a metric: its name, nothing else. Names are short and
// fixed when the program is built, so the text lives inline and the
// constants are compile-time values that any static initialiser may use.
class MetricID {
public:
    static constexpr std::size_t maximumLength = 31;

    constexpr explicit MetricID(std::string_view name) : length_(0) {
        // Must precede the copy, which would otherwise write past the end of the array.
        if (name.size() > maximumLength) {
            preconditionFailure("MetricID name too long", __FILE__, __LINE__);
        }
        std::copy(name.begin(), name.end(), chars_.begin());
        length_ = static_cast<unsigned char>(name.size());
    }

    // The view points into this object, so it must not outlive it. A 31-character name fills the
    // array without a terminator; rely on the length.
    constexpr std::string_view name() const { return {chars_.data(), length_}; }
    constexpr std::string_view description() const { return name(); }

    friend constexpr bool operator==(const MetricID& a, const MetricID& b) {
        return a.name() == b.name();
    }
    // Orders by text, not by declaration: "battery" sorts before "cpu", and "cpu" before
    // "cpu-clusters".
    friend constexpr bool operator<(const MetricID& a, const MetricID& b) {
        return a.name() < b.name();
    }
    friend std::ostream& operator<<(std::ostream& out, const MetricID& id) {
        return out << id.name();
    }

    // The thirteen metrics, in declaration order.
    static const MetricID cpu;
    static const MetricID selfUsage;
    static const MetricID memory;
    static const MetricID network;
    static const MetricID battery;
    static const MetricID processes;
    static const MetricID cpuClusters;
    static const MetricID gpu;
    static const MetricID power;
    static const MetricID thermal;
    static const MetricID sensors;
    static const MetricID disk;
    static const MetricID diskAvailable;

private:
    std::array<char, maximumLength> chars_{};
    unsigned char length_;
};

// The class is incomplete inside its own body, so constexpr members of its own type have to be
// defined out here.
inline constexpr MetricID MetricID::cpu{"cpu"};
inline constexpr MetricID MetricID::selfUsage{"self-usage"};
inline constexpr MetricID MetricID::memory{"memory"};
inline constexpr MetricID MetricID::network{"network"};
inline constexpr MetricID MetricID::battery{"battery"};
inline constexpr MetricID MetricID::processes{"processes"};
inline constexpr MetricID MetricID::cpuClusters{"cpu-clusters"};
inline constexpr MetricID MetricID::gpu{"gpu"};
inline constexpr MetricID MetricID::power{"power"};
inline constexpr MetricID MetricID::thermal{"thermal"};
inline constexpr MetricID MetricID::sensors{"sensors"};
inline constexpr MetricID MetricID::disk{"disk"};
inline constexpr MetricID MetricID::diskAvailable{"disk-available"};

}  // namespace quillmere

template <>
struct std::hash<quillmere::MetricID> {
    // Hashes the same text that operator== compares, so equal identifiers get equal hashes.
    std::size_t operator()(const quillmere::MetricID& id) const noexcept {
        return std::hash<std::string_view>{}(id.name());
    }
};
