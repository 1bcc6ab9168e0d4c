/*
 * Reads a battery's state from the kernel's power supply directory into a BatteryRaw. Each read
 * scans the supplies, which settles the battery's name, its presence and the external power state,
 * and then reads the fast-changing values. Slower details and the temperature are kept in members
 * and refreshed only when their schedules say so, then copied into every result. The scan must
 * come first, because the later steps build their paths from the name it stores. Attributes that
 * cannot be had stay empty, and some are derived from others.
 */
#include "Providers/LinuxBatterySource.h"

#include <cmath>
#include <utility>

#include "Core/MonotonicClock.h"

namespace quillmere {

namespace {

// Minutes to move `amount` (µWh or µAh) at `rate` (µW or µA).
std::optional<std::int64_t> minutesAt(std::optional<double> amount, std::optional<double> rate) {
    // The negated comparisons also refuse NaN, which a plain "less than" test would let through. A
    // rate of zero is refused before the division.
    if (!amount || !rate || !(*amount >= 0) || !(*rate > 0)) {
        return std::nullopt;
    }
    // 30,000,000 µWh at 12,000,000 µW is 2.5 hours, so 150 minutes. A result that rounds to 0, or
    // exceeds the longest allowed, is dropped.
    const double minutes = std::round(*amount / *rate * 60.0);
    if (!(minutes >= 1) ||
        minutes > static_cast<double>(LinuxBatterySource::longestComputedMinutes)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(minutes);
}

std::optional<double> asDouble(std::optional<std::int64_t> value) {
    return value ? std::optional<double>(static_cast<double>(*value)) : std::nullopt;
}

// Drops the sign, so that a current or power reported as negative still works as a rate; the
// battery status tells the direction.
std::optional<double> magnitude(std::optional<std::int64_t> value) {
    return value ? std::optional<double>(std::fabs(static_cast<double>(*value))) : std::nullopt;
}

// A kernel value in micro-units as milli-units; nothing for a value no
// 64-bit integer holds after the division.
std::optional<std::int64_t> milli(std::optional<double> micro) {
    // The range is checked before the cast because converting a double that does not fit is
    // undefined. The cast cuts the fraction: 12,345,678 becomes 12,345.
    if (!micro || !std::isfinite(*micro) || std::fabs(*micro / 1000.0) >= 9.2e18) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(*micro / 1000.0);
}

}  // namespace

// An empty clock or a null reader is replaced by the default one. The supplies path is built from
// the member root_, as the parameter has been moved from.
LinuxBatterySource::LinuxBatterySource(SystemRoot root, Clock now,
                                       std::unique_ptr<SysfsReader> reader)
    : root_(std::move(root)),
      now_(now ? std::move(now) : Clock(MonotonicClock::now)),
      reader_(reader ? std::move(reader) : std::make_unique<SysfsReader>()),
      supplies_(root_.path("/sys/class/power_supply")) {}

// Reuses one string for all paths, so the returned reference holds its value only until the next
// call.
const std::string& LinuxBatterySource::attributePath(std::string_view supply,
                                                     std::string_view attribute) {
    path_.assign(supplies_).append("/").append(supply).append("/").append(attribute);
    return path_;
}

std::optional<std::int64_t> LinuxBatterySource::integer(std::string_view supply,
                                                        std::string_view attribute) {
    return reader_->integer(attributePath(supply, attribute));
}

std::optional<std::string_view> LinuxBatterySource::text(std::string_view supply,
                                                         std::string_view attribute) {
    return reader_->text(attributePath(supply, attribute));
}

// Refreshes the battery name, its presence and the external power state together. An empty name
// stands for no internal battery in the other methods.
void LinuxBatterySource::scanSupplies() {
    LinuxPowerSupplies::read(supplies_, *reader_, directory_, found_);
    const auto battery = LinuxPowerSupplies::internalBattery(found_);
    battery_.assign(battery ? battery->name : std::string());
    batteryIsPresent_ = battery && battery->isPresent;
    bool sawExternal = false, externalOnline = false;
    for (const LinuxPowerSupply& supply : found_) {
        // One online supply is enough for external power. Supplies that do not report their online
        // state are left out, and if none reports it the answer stays unknown rather than false.
        if (!supply.isDevice && supply.isExternalPower() && supply.online) {
            sawExternal = true;
            externalOnline = externalOnline || *supply.online != 0;
        }
    }
    onACPower_ = sawExternal ? std::optional<bool>(externalOnline) : std::nullopt;
}

// Rescans but leaves readBattery_ alone, so the next read() still notices a changed battery. No
// battery gives nothing, which differs from one that is there but not present.
std::optional<bool> LinuxBatterySource::internalBatteryPresence() {
    scanSupplies();
    if (battery_.empty()) {
        return std::nullopt;
    }
    return batteryIsPresent_;
}

std::optional<bool> LinuxBatterySource::onExternalPower(
    std::optional<bool> externalSupplies, std::optional<std::string_view> batteryStatus) {
    // The supplies' own answer wins over the battery status; with neither, the result is empty.
    if (externalSupplies || !batteryStatus) {
        return externalSupplies;
    }
    if (*batteryStatus == "Charging" || *batteryStatus == "Full" ||
        *batteryStatus == "Not charging") {
        return true;
    }
    if (*batteryStatus == "Discharging") {
        return false;
    }
    return std::nullopt;
}

// Needs a non-empty battery_ from scanSupplies().
void LinuxBatterySource::readCurrentState(BatteryRaw& raw) {
    const std::string_view battery = battery_;
    raw.isPresent = batteryIsPresent_;
    bool discharging = false, charging = false;
    const auto status = text(battery, "status");
    if (status) {
        discharging = *status == "Discharging";
        charging = *status == "Charging";
        raw.isCharging = charging;
        raw.isCharged = *status == "Full";
    }
    // The last use of the status text, which is only a view; the two flags carry what later steps
    // need from it.
    raw.onACPower = onExternalPower(onACPower_, status);

    const auto voltageNow = integer(battery, "voltage_now");
    const auto currentNow = integer(battery, "current_now");
    // Power is read only when there is no current, so at most one of the two is set from here on.
    const auto powerNow = currentNow ? std::nullopt : integer(battery, "power_now");
    const auto validVoltage =
        voltageNow && *voltageNow > 0 ? asDouble(voltageNow) : std::optional<double>();
    raw.voltage = milli(asDouble(voltageNow));
    if (currentNow) {
        raw.amperage = milli(asDouble(currentNow));
    } else if (powerNow && validVoltage) {
        // µW ÷ µV is amperes; ×10^6 gives µA.
        raw.amperage = milli(static_cast<double>(*powerNow) / *validVoltage * 1e6);
    }
    // Makes the current negative while discharging, whichever sign the driver uses and whether it
    // was read or derived from power.
    if (raw.amperage && discharging && *raw.amperage > 0) {
        raw.amperage = -*raw.amperage;
    }

    if (const auto percent = integer(battery, "capacity")) {
        raw.currentCapacity = percent;
        raw.maxCapacity = 100;
    }
    // Charge is read only without energy_now, so the two families are not mixed. When "capacity"
    // is missing, a pair from one family serves as current and maximum.
    const auto energyNow = integer(battery, "energy_now");
    const auto energyFull = integer(battery, "energy_full");
    const auto chargeNow = energyNow ? std::nullopt : integer(battery, "charge_now");
    const auto chargeFull = energyNow ? std::nullopt : integer(battery, "charge_full");
    if (!raw.currentCapacity) {
        if (energyNow && energyFull) {
            raw.currentCapacity = energyNow;
            raw.maxCapacity = energyFull;
        } else if (chargeNow && chargeFull) {
            raw.currentCapacity = chargeNow;
            raw.maxCapacity = chargeFull;
        }
    }

    const auto seconds = [&](std::string_view attribute) -> std::optional<std::int64_t> {
        const auto value = integer(battery, attribute);
        // Seconds become whole minutes, rounded down. A reported 59 s gives 0, which still counts
        // as known and prevents the estimate below.
        return value && *value >= 0 ? std::optional<std::int64_t>(*value / 60) : std::nullopt;
    };
    raw.timeToEmpty = seconds("time_to_empty_now");
    raw.timeToFull = seconds("time_to_full_now");
    // Estimates only the time that matches the current direction, and only when the kernel gave
    // none.
    if ((discharging && !raw.timeToEmpty) || (charging && !raw.timeToFull)) {
        // Energy over power when the battery counts energy, charge over
        // current when it counts charge.
        std::optional<double> now, full, rate;
        if (energyNow) {
            now = asDouble(energyNow);
            full = asDouble(energyFull);
            // µA × µV / 10^6 gives µW: 2,000,000 µA at 12,000,000 µV is 24,000,000 µW.
            rate = powerNow ? magnitude(powerNow)
                   : currentNow && validVoltage
                       ? std::optional<double>(*magnitude(currentNow) * *validVoltage / 1e6)
                       : std::nullopt;
        } else if (chargeNow) {
            now = asDouble(chargeNow);
            full = asDouble(chargeFull);
            rate = currentNow ? magnitude(currentNow)
                   : powerNow && validVoltage
                       ? std::optional<double>(*magnitude(powerNow) / *validVoltage * 1e6)
                       : std::nullopt;
        }
        if (discharging && !raw.timeToEmpty) {
            raw.timeToEmpty = minutesAt(now, rate);
        } else if (charging && !raw.timeToFull && now && full) {
            // A charge above the full value makes the difference negative, which minutesAt
            // refuses.
            raw.timeToFull = minutesAt(*full - *now, rate);
        }
    }
}

// Clears the kept details first, so nothing from an earlier battery or a failed read survives.
void LinuxBatterySource::readDetails() {
    cycleCount_.reset();
    fullChargeCapacity_.reset();
    designCapacity_.reset();
    adapterWatts_.reset();
    if (battery_.empty()) {
        return;
    }
    const std::string_view battery = battery_;
    cycleCount_ = integer(battery, "cycle_count");
    if (cycleCount_ && *cycleCount_ < 0) {
        cycleCount_.reset();
    }
    // Full and design capacity from one family, so their ratio is of like
    // units; a lone full capacity still counts.
    const auto pair = [&](std::string_view full, std::string_view design) {
        const auto f = integer(battery, full);
        const auto d = integer(battery, design);
        return std::pair{f ? std::optional<std::int64_t>(*f / 1000) : std::nullopt,
                         d ? std::optional<std::int64_t>(*d / 1000) : std::nullopt};
    };
    auto [full, design] = pair("charge_full", "charge_full_design");
    // A complete energy pair replaces an incomplete charge pair. Otherwise a full capacity is kept
    // without a design value, charge before energy.
    if (!full || !design) {
        auto [energyFull, energyDesign] = pair("energy_full", "energy_full_design");
        if (energyFull && energyDesign) {
            full = energyFull;
            design = energyDesign;
        } else if (!full) {
            full = energyFull;
            design.reset();
        } else {
            design.reset();
        }
    }
    fullChargeCapacity_ = full;
    designCapacity_ = design;
}

BatteryRaw LinuxBatterySource::read() {
    scanSupplies();
    // Another battery (a second one swapped in) has details of its own.
    if (battery_ != readBattery_) {
        schedule_.lastRead.reset();
        temperatureSchedule_.lastRead.reset();
        readBattery_.assign(battery_);
    }
    BatteryRaw raw;
    if (!battery_.empty()) {
        readCurrentState(raw);
    }
    // The schedules get the power state as well as the time, so it has to be read before they are
    // asked.
    const BatteryDetailsSchedule::PowerState state{raw.onACPower, raw.isCharging, raw.isCharged};
    const std::uint64_t time = now_();
    if (schedule_.isDue(time, state)) {
        readDetails();
        schedule_.lastRead = BatteryDetailsSchedule::LastRead{time, state};
    }
    if (raw.isPresent && temperatureSchedule_.isDue(time, state)) {
        // The attribute counts tenths of a degree: 312 is 31.2 °C.
        const auto tenths = integer(battery_, "temp");
        gasGaugeCelsius_ =
            tenths ? std::optional<double>(static_cast<double>(*tenths) / 10.0) : std::nullopt;
        temperatureSchedule_.lastRead = BatteryDetailsSchedule::LastRead{time, state};
    }
    raw.cycleCount = cycleCount_;
    raw.fullChargeCapacity = fullChargeCapacity_;
    raw.designCapacity = designCapacity_;
    raw.adapterWatts = adapterWatts_;
    raw.gasGaugeCelsius = gasGaugeCelsius_;
    return raw;
}

}  // namespace quillmere
