#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace quillmere {

// What an interface is; only physical and peer-to-peer interfaces count in
// the machine's totals.
enum class InterfaceKind { physical, peerToPeer, tunnel, bridge, loopback, other };

struct InterfaceKinds {
    static constexpr std::array<InterfaceKind, 6> allCases = {
        InterfaceKind::physical, InterfaceKind::peerToPeer, InterfaceKind::tunnel,
        InterfaceKind::bridge,   InterfaceKind::loopback,   InterfaceKind::other};
    static constexpr std::array<std::string_view, 6> rawValues = {
        "physical", "peerToPeer", "tunnel", "bridge", "loopback", "other"};
};

constexpr std::string_view rawValue(InterfaceKind kind) {
    return InterfaceKinds::rawValues[static_cast<std::size_t>(kind)];
}

constexpr std::optional<InterfaceKind> parseInterfaceKind(std::string_view raw) {
    for (std::size_t i = 0; i < InterfaceKinds::rawValues.size(); ++i) {
        if (InterfaceKinds::rawValues[i] == raw) {
            return InterfaceKinds::allCases[i];
        }
    }
    return std::nullopt;
}

// The kind from a BSD-style interface name (en0, utun3, bridge100...). The
// Linux source classifies from sysfs instead and uses this only when sysfs
// has nothing to say.
InterfaceKind interfaceKind(std::string_view name);

}  // namespace quillmere
