#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/SystemRoot.h"
#include "Providers/SysfsReader.h"

namespace quillmere {

// The one graphics card the GPU sources read.
//
//   /sys/class/drm/cardN               the card (connectors "cardN-eDP-1" and
//                                      render nodes "renderD128" are skipped)
//   cardN/device/driver                link whose last component names the
//                                      driver: i915, xe or amdgpu are read
//   cardN/device/boot_vga              "1" on the card the firmware booted on
//
// The card that booted the machine wins when its driver is one we read;
// otherwise the lowest-numbered card with such a driver. A machine with an
// integrated and a discrete GPU therefore reports the one driving the
// display at boot, never a sum of both.
struct LinuxDRMCard {
    enum class Driver { i915, xe, amdgpu };

    int number = 0;
    Driver driver = Driver::i915;
    std::string path;  // the card's directory under the system root, "/sys/class/drm/cardN"

    static std::optional<LinuxDRMCard> select(const SystemRoot& root, SysfsReader& reader);

    static std::string_view driverName(Driver driver);
    static std::optional<Driver> driverNamed(std::string_view name);
};

}  // namespace quillmere
