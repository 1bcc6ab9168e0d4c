#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/DirectoryReader.h"
#include "Providers/SysfsReader.h"

namespace quillmere {

// One entry of /sys/class/power_supply, with the attributes that decide what
// it is to us.
struct LinuxPowerSupply {
    std::string name;
    std::string type;                     // `type`; empty when unreadable
    bool isDevice = false;                // `scope` "Device": a mouse's or pad's own
    std::optional<std::int64_t> present;  // `present`, read for batteries only
    std::optional<std::int64_t> online;   // `online`, read for external power only

    // Mains or USB power: what the machine runs on when it is not on battery.
    bool isExternalPower() const { return type == "Mains" || type.starts_with("USB"); }
};

// The power supplies, and the one rule for which of them is the machine's own
// battery, shared by the battery and the sensors sources so that the
// temperature shown is that of the battery shown.
struct LinuxPowerSupplies {
    struct Battery {
        std::string name;
        bool isPresent = false;

        friend bool operator==(const Battery&, const Battery&) = default;
    };

    // The supplies in `directory` (the power_supply class), in directory
    // order, into `supplies`. Names starting with "." are not supplies.
    static void read(const std::string& directory, SysfsReader& reader,
                     DirectoryReader& directoryReader, std::vector<LinuxPowerSupply>& supplies);

    // The internal battery: the first supply in name order of type "Battery"
    // that is not a device's and whose `present` is not 0 (or not given).
    // A removed battery of a two-battery laptop keeps its supply with
    // `present` 0, so the one that is there wins; when none is there, the
    // first such supply, not present. None when there is no such supply.
    static std::optional<Battery> internalBattery(const std::vector<LinuxPowerSupply>& supplies);
};

}  // namespace quillmere
