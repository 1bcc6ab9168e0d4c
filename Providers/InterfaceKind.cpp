#include "Providers/InterfaceKind.h"

namespace quillmere {

InterfaceKind interfaceKind(std::string_view name) {
    const auto startsWith = [&](std::string_view prefix) {
        return name.substr(0, prefix.size()) == prefix;
    };
    if (startsWith("lo")) {
        return InterfaceKind::loopback;
    }
    if (startsWith("en") || startsWith("pdp_ip")) {
        return InterfaceKind::physical;
    }
    if (startsWith("awdl") || startsWith("llw")) {
        return InterfaceKind::peerToPeer;
    }
    if (startsWith("utun") || startsWith("ipsec") || startsWith("ppp") || startsWith("gif") ||
        startsWith("stf")) {
        return InterfaceKind::tunnel;
    }
    if (startsWith("bridge")) {
        return InterfaceKind::bridge;
    }
    return InterfaceKind::other;
}

}  // namespace quillmere
