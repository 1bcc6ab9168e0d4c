/*
 * Derives a thermal level from three kinds of evidence: trip points that a zone has reached, CPU
 * cooling devices in use, and throttle counters that rose since the previous read. Each helper can
 * raise the shared level but not lower it, so the worst finding wins in whatever order they run.
 * Their bool results say whether there was anything to judge, and the read throws if there was
 * nothing at all. The helpers build file names in one shared path buffer and read into one shared
 * text buffer, so text has to be used before the next file is read.
 */
#include "Providers/LinuxThermalSource.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "Core/MetricError.h"
#include "Platform/DecimalText.h"
#include "Platform/ProcFile.h"
#include "Platform/ProcText.h"

namespace quillmere {

namespace {

constexpr std::size_t attributeLimit = 4096;
// Zones list their trip points as trip_point_0... without a gap; a zone with
// more than this is not one we understand.
constexpr int maximumTrips = 64;
// Bounds the counter table, which is indexed by CPU number: with two slots per CPU it holds at
// most 131072.
constexpr std::uint64_t maximumCPU = 1 << 16;

// The last test compares just the first 8 characters, so "cpufreq-" may be followed by anything.
// Other types, such as "Fan", are not taken as evidence.
bool isCPUCoolingDevice(std::string_view type) {
    return type == "Processor" || type == "intel_powerclamp" || type == "TCC Offset" ||
           type.substr(0, 8) == "cpufreq-";
}

// The level a zone at `temperature` reaches through a trip point of `type`.
std::optional<ThermalLevel> tripLevel(std::string_view type) {
    if (type == "critical" || type == "hot") {
        return ThermalLevel::critical;
    }
    if (type == "passive") {
        return ThermalLevel::serious;
    }
    if (type == "active") {
        return ThermalLevel::fair;
    }
    return std::nullopt;
}

// Rejects neighbours that share the prefix: "cpu12" gives 12, while "cpufreq" has no number after
// "cpu".
std::optional<std::uint64_t> numberedEntry(std::string_view name, std::string_view prefix) {
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) {
        return std::nullopt;
    }
    return DecimalText::parseUnsigned(name.substr(prefix.size()));
}

}  // namespace

LinuxThermalSource::LinuxThermalSource(SystemRoot root)
    : thermalPath_(root.path("/sys/class/thermal")),
      cpuPath_(root.path("/sys/devices/system/cpu")) {}

// Reads the file the caller has put in path_ and overwrites text_. On failure the value is left
// untouched.
bool LinuxThermalSource::readNumber(std::int64_t& value) {
    if (ProcFile::read(path_, text_, attributeLimit) != 0) {
        return false;
    }
    const auto parsed = DecimalText::parseAttribute(text_);
    if (!parsed) {
        return false;
    }
    value = *parsed;
    return true;
}

bool LinuxThermalSource::readZone(std::string_view name, ThermalLevel& level) {
    // The length of the zone's own directory path. Cutting back to it lets each trip file name be
    // appended without rebuilding the front.
    const std::size_t base = thermalPath_.size() + 1 + name.size();
    path_.assign(thermalPath_).append("/").append(name).append("/temp");
    std::int64_t temperature = 0;
    if (!readNumber(temperature)) {
        return false;
    }
    bool anyTrip = false;
    std::array<char, 40> file{};
    for (int trip = 0; trip < maximumTrips; ++trip) {
        const int length = std::snprintf(file.data(), file.size(), "/trip_point_%d_type", trip);
        path_.resize(base);
        path_.append(file.data(), static_cast<std::size_t>(length));
        if (ProcFile::read(path_, text_, attributeLimit) != 0) {
            break;
        }
        // The level has to be taken now, because reading the limit below replaces the text.
        const auto reached = tripLevel(ProcText::trim(text_));
        path_.resize(base);
        // Dropping the last 4 characters, "type", turns "/trip_point_0_type" into the stem for
        // "/trip_point_0_temp".
        path_.append(file.data(), static_cast<std::size_t>(length) - 4).append("temp");
        std::int64_t limit = 0;
        if (!reached || !readNumber(limit) || limit <= 0) {
            continue;
        }
        // A usable trip counts as evidence even when it is not reached, so a cool zone yields a
        // nominal level instead of an error.
        anyTrip = true;
        // At 96000 with a passive trip at 95000 and a critical one at 105000, the level becomes
        // serious.
        if (temperature >= limit) {
            level = std::max(level, *reached);
        }
    }
    return anyTrip;
}

bool LinuxThermalSource::readCoolingDevice(std::string_view name, ThermalLevel& level) {
    const std::size_t base = thermalPath_.size() + 1 + name.size();
    path_.assign(thermalPath_).append("/").append(name).append("/type");
    if (ProcFile::read(path_, text_, attributeLimit) != 0 ||
        !isCPUCoolingDevice(ProcText::trim(text_))) {
        return false;
    }
    path_.resize(base);
    path_.append("/cur_state");
    std::int64_t state = 0;
    if (!readNumber(state)) {
        return false;
    }
    // State 0 means the device is idle. It leaves the level alone but still counts as evidence.
    if (state > 0) {
        level = std::max(level, ThermalLevel::serious);
    }
    return true;
}

bool LinuxThermalSource::readThrottleCounters(ThermalLevel& level) {
    static constexpr std::array<std::string_view, 2> files = {
        "/thermal_throttle/core_throttle_count", "/thermal_throttle/package_throttle_count"};
    bool any = false;
    cpuDirectory_.forEach(cpuPath_.c_str(), [&](std::string_view name, DirectoryReader::EntryType) {
        const auto cpu = numberedEntry(name, "cpu");
        if (!cpu || *cpu >= maximumCPU) {
            return;
        }
        for (std::size_t which = 0; which < files.size(); ++which) {
            path_.assign(cpuPath_).append("/").append(name).append(files[which]);
            std::int64_t value = 0;
            if (!readNumber(value) || value < 0) {
                continue;
            }
            any = true;
            // Each CPU has two neighbouring slots, core then package: the package counter of cpu3
            // is in slot 3 * 2 + 1 = 7.
            const std::size_t slot = static_cast<std::size_t>(*cpu) * 2 + which;
            if (counters_.size() <= slot) {
                counters_.resize(slot + 1);
            }
            Counter& counter = counters_[slot];
            const auto now = static_cast<std::uint64_t>(value);
            // Only a counter also seen by the previous read can have risen.
            if (counter.readAt != 0 && counter.readAt == reads_ - 1 && now > counter.value) {
                level = std::max(level, ThermalLevel::serious);
            }
            counter = {now, reads_};
        }
    });
    return any;
}

ThermalSource::Reading LinuxThermalSource::read() {
    // Advanced before the counters are looked at, since they compare their stamp with the number
    // of the previous read.
    ++reads_;
    ThermalLevel level = ThermalLevel::nominal;
    bool anything = false;
    thermalDirectory_.forEach(thermalPath_.c_str(),
                              [&](std::string_view name, DirectoryReader::EntryType) {
                                  if (numberedEntry(name, "thermal_zone")) {
                                      // With |= the helper runs for every entry; a
                                      // short-circuiting || would skip the remaining zones after
                                      // the first success.
                                      anything |= readZone(name, level);
                                  } else if (numberedEntry(name, "cooling_device")) {
                                      anything |= readCoolingDevice(name, level);
                                  }
                              });
    anything |= readThrottleCounters(level);
    if (!anything) {
        throw MetricError::unavailable(std::string(unavailableText));
    }
    return {level, std::nullopt};
}

}  // namespace quillmere
