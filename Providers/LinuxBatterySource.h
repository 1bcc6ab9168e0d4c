#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/DirectoryReader.h"
#include "Platform/SystemRoot.h"
#include "Providers/BatteryDetailsSchedule.h"
#include "Providers/BatterySource.h"
#include "Providers/LinuxPowerSupplies.h"
#include "Providers/SysfsReader.h"

namespace quillmere {

// The battery from /sys/class/power_supply (units of the kernel's
// power_supply ABI: µV, µA, µAh, µWh, µW, 0.1 °C, seconds, percent).
//
// The battery is the one LinuxPowerSupplies::internalBattery chooses (a
// mouse or a game pad reports its own battery with scope "Device" and is
// never it). External power is every "Mains" or "USB*" supply whose scope
// is not "Device".
//
//   BatteryRaw          Linux
//   isPresent           battery found and its `present` not 0 (true without
//                       the file)
//   currentCapacity,    `capacity` and 100; else `energy_now`, `energy_full`;
//   maxCapacity         else `charge_now`, `charge_full`
//   isCharging          `status` is "Charging"
//   isCharged           `status` is "Full"
//   onACPower           an external supply with `online` other than 0: true;
//                       one or more that read 0 and none online: false; no
//                       external supply that answers (some laptops list
//                       only the battery): the battery's `status`, as it
//                       only charges or stays full on external power:
//                       "Charging", "Full", "Not charging" true,
//                       "Discharging" false, anything else none
//   timeToEmpty,        `time_to_empty_now`, `time_to_full_now` ÷ 60 where the
//   timeToFull          driver gives them (macsmc does, ACPI does not). Else
//                       computed while "Discharging" from `energy_now` ÷ power
//                       (or `charge_now` ÷ current), and while "Charging" from
//                       what is missing to `energy_full` (or `charge_full`);
//                       power is |`power_now`| or |`current_now`| ×
//                       `voltage_now`. A computed time beyond 48 hours (a
//                       draw near zero) is none. Our own estimate, so it is
//                       never "estimating"
//   voltage             `voltage_now` ÷ 1000 (mV)
//   amperage            `current_now` ÷ 1000 (mA); without it `power_now` ÷
//                       `voltage_now`. The ABI says discharging is negative,
//                       but ACPI reports a positive current: a positive value
//                       while "Discharging" is negated
//   cycleCount          `cycle_count` (ACPI may say 0 for unknown; passed on)
//   fullChargeCapacity, `charge_full` and `charge_full_design` ÷ 1000, else the
//   designCapacity      `energy_*` pair (only their ratio is used). Charge
//                       first: macsmc-battery derives its `energy_*` from a
//                       voltage factor the SMC does not report
//   adapterWatts        none (what a USB-PD port could deliver is not what
//                       the adapter is rated at)
//   gasGaugeCelsius     battery `temp` ÷ 10
//
// Slow details (cycle count, capacities) are read every 600 s and the
// temperature every 60 s, both at once when the power state changes or a
// different battery is found; voltage, current, charge, state and times are
// read at every call.
class LinuxBatterySource final : public BatterySource {
public:
    using Clock = std::function<std::uint64_t()>;

    static constexpr std::uint64_t detailsInterval = 600'000'000'000ull;
    static constexpr std::uint64_t temperatureInterval = 60'000'000'000ull;
    // Computed times beyond this many minutes are not shown.
    static constexpr std::int64_t longestComputedMinutes = 48 * 60;

    // `reader` defaults to the real files.
    explicit LinuxBatterySource(SystemRoot root = {}, Clock now = {},
                                std::unique_ptr<SysfsReader> reader = nullptr);

    BatteryRaw read() override;

    // Nothing when the machine has no internal battery; else whether it is
    // present (true when the driver does not say).
    std::optional<bool> internalBatteryPresence();

    // Whether the machine runs on external power: what the external supplies
    // say (none when there is none that answers), else what the battery's
    // `status` implies.
    static std::optional<bool> onExternalPower(std::optional<bool> externalSupplies,
                                               std::optional<std::string_view> batteryStatus);

private:
    // Finds the battery (`battery_`, empty for none) and the external-power
    // state (`onACPower_`).
    void scanSupplies();
    // The path of `attribute` of the supply named `supply`, in a reused buffer.
    const std::string& attributePath(std::string_view supply, std::string_view attribute);
    std::optional<std::int64_t> integer(std::string_view supply, std::string_view attribute);
    std::optional<std::string_view> text(std::string_view supply, std::string_view attribute);
    void readCurrentState(BatteryRaw& raw);
    void readDetails();

    SystemRoot root_;
    Clock now_;
    std::unique_ptr<SysfsReader> reader_;
    BatteryDetailsSchedule schedule_{detailsInterval, std::nullopt};
    BatteryDetailsSchedule temperatureSchedule_{temperatureInterval, std::nullopt};
    std::optional<std::int64_t> cycleCount_, fullChargeCapacity_, designCapacity_, adapterWatts_;
    std::optional<double> gasGaugeCelsius_;

    std::string supplies_;  // the power_supply class directory
    std::string path_;
    std::vector<LinuxPowerSupply> found_;
    std::string battery_, readBattery_;
    bool batteryIsPresent_ = false;
    std::optional<bool> onACPower_;
    DirectoryReader directory_;
};

}  // namespace quillmere
