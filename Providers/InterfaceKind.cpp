/*
 * Classifies a network interface by the prefix of its name, case-sensitively; no prefix here
 * begins another, so the order of the tests does not affect the result.
 */
#include "Providers/InterfaceKind.h"

namespace quillmere {

InterfaceKind interfaceKind(std::string_view name) {
    if (name.starts_with("lo")) {
        return InterfaceKind::loopback;
    }
    if (name.starts_with("en") || name.starts_with("pdp_ip")) {
        return InterfaceKind::physical;
    }
    if (name.starts_with("awdl") || name.starts_with("llw")) {
        return InterfaceKind::peerToPeer;
    }
    if (name.starts_with("utun") || name.starts_with("ipsec") || name.starts_with("ppp") ||
        name.starts_with("gif") || name.starts_with("stf")) {
        return InterfaceKind::tunnel;
    }
    if (name.starts_with("bridge")) {
        return InterfaceKind::bridge;
    }
    // Reached by an empty name and by names such as "eth0".
    return InterfaceKind::other;
}

}  // namespace quillmere
