#pragma once

#include <string>
#include <vector>

#include "Providers/InterfaceKind.h"

namespace quillmere {

struct InterfaceRate {
    std::string name;
    InterfaceKind kind = InterfaceKind::other;
    bool isUp = false;
    double receivedPerSecond = 0;  // bytes
    double sentPerSecond = 0;

    friend bool operator==(const InterfaceRate&, const InterfaceRate&) = default;
};

// The sample of the metric "network".
struct NetworkRates {
    double receivedPerSecond = 0;  // bytes, physical and peer-to-peer interfaces
    double sentPerSecond = 0;
    std::vector<InterfaceRate> interfaces;  // interfaces that are up, loopback excluded

    friend bool operator==(const NetworkRates&, const NetworkRates&) = default;
};

}  // namespace quillmere
