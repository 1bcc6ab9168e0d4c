#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/DirectoryReader.h"
#include "Platform/SystemRoot.h"
#include "Providers/ThermalSource.h"

namespace quillmere {

// The thermal level from the kernel's thermal zones, CPU cooling devices and
// the CPUs' throttle counters. Linux has no single "thermal state", so the
// level is derived; the highest condition that holds wins:
//
//   level      Linux
//   critical   a zone's temp ≥ one of its "hot" or "critical" trip points
//   serious    a zone's temp ≥ one of its "passive" trip points; or a CPU
//              cooling device (type "Processor", "intel_powerclamp",
//              "cpufreq-*", "TCC Offset") with cur_state > 0; or a
//              cpuN/thermal_throttle/{core,package}_throttle_count that rose
//              since the previous read
//   fair       a zone's temp ≥ one of its "active" trip points (fans)
//   nominal    something above was read and none of the conditions holds
//   pressure   always none: /proc/pressure is CPU stall time and
//              platform_profile a user's power choice, neither is thermal
//
//   files      /sys/class/thermal/thermal_zoneN/{temp, trip_point_K_type,
//              trip_point_K_temp} (m°C), /sys/class/thermal/cooling_deviceN/
//              {type, cur_state}, /sys/devices/system/cpu/cpuN/thermal_throttle/
//
// "Something was read" means a zone whose temperature and at least one trip
// point could be read, a CPU cooling device's state, or a throttle counter:
// the inputs that could show a limited machine. With none of them the read
// fails unavailable with "Thermal state is not available on this computer" (a VM,
// many desktops, Apple silicon under Linux): a constant "Nominal" would be
// invented. Trip points at or below 0 m°C are disabled ones and are ignored.
// A file that vanishes, fails to read or holds garbage is no value.
class LinuxThermalSource final : public ThermalSource {
public:
    static constexpr std::string_view unavailableText =
        "Thermal state is not available on this computer";
    // No pressure is ever read here (see the table), so nothing that shows
    // recorded pressure will ever have any; this says why.
    static constexpr bool readsPressure = false;
    static constexpr std::string_view pressureUnavailableText =
        "Thermal pressure is not available on this computer";

    explicit LinuxThermalSource(SystemRoot root = {});

    Reading read() override;

private:
    struct Counter {
        std::uint64_t value = 0;
        std::uint64_t readAt = 0;  // the read that saw it; 0 never
    };

    bool readZone(std::string_view name, ThermalLevel& level);
    bool readCoolingDevice(std::string_view name, ThermalLevel& level);
    bool readThrottleCounters(ThermalLevel& level);
    bool readNumber(std::int64_t& value);

    std::string thermalPath_;
    std::string cpuPath_;
    std::string path_;
    std::string text_;
    DirectoryReader thermalDirectory_;
    DirectoryReader cpuDirectory_;
    std::vector<Counter> counters_;  // two per CPU: core, package
    std::uint64_t reads_ = 0;
};

}  // namespace quillmere
