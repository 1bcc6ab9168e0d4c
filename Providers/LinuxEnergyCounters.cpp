/*
 * Measures energy use by remembering the last value of each kernel counter and reporting the
 * increase at the next read, summed per domain. The constructor fixes the set of counters:
 * powercap zones first, then a graphics card's sensor if no zone covers the uncore domain. read()
 * both reports and moves the baseline, so two consumers sharing one object would take energy from
 * each other. A domain gets a sum only if all its counters gave a difference.
 */
#include "Providers/LinuxEnergyCounters.h"

#include <algorithm>
#include <limits>

#include "Platform/DirectoryReader.h"
#include "Providers/LinuxDRMCard.h"

namespace quillmere {

namespace {

// Zone names outside these four give nothing, which leaves out package zones and so avoids
// counting their subzones twice.
std::optional<LinuxEnergyCounters::Domain> domainNamed(std::string_view name) {
    using Domain = LinuxEnergyCounters::Domain;
    if (name == "core") {
        return Domain::core;
    }
    if (name == "uncore") {
        return Domain::uncore;
    }
    if (name == "dram") {
        return Domain::dram;
    }
    if (name == "psys") {
        return Domain::psys;
    }
    return std::nullopt;
}

// The energy between two counter readings, or none when the counter cannot
// have moved that way.
std::optional<std::uint64_t> difference(std::uint64_t previous, std::uint64_t now,
                                        std::optional<std::uint64_t> range) {
    // Equal readings are a valid difference of 0, unlike the missing result at the end.
    if (now >= previous) {
        return now - previous;
    }
    // A wrap is accepted only if both readings fit the range. With range 1000, previous 900 and
    // now 50, the result is 50 + (1000 - 900) = 150.
    if (range && previous <= *range && now <= *range) {
        return now + (*range - previous);
    }
    return std::nullopt;
}

}  // namespace

LinuxEnergyCounters::LinuxEnergyCounters(const SystemRoot& root, SysfsReader& reader) {
    addPowercapZones(root, reader);
    // Must follow the powercap search, because the card is only a fallback; adding both would sum
    // two sources into one domain.
    if (!has(Domain::uncore)) {
        addGPUEnergy(root, reader);
    }
    // Zones listed in directory order; sort so that reads and sums happen in
    // one stable order whatever the listing gave.
    std::stable_sort(counters_.begin(), counters_.end(),
                     [](const Counter& a, const Counter& b) { return a.domain < b.domain; });
}

void LinuxEnergyCounters::addPowercapZones(const SystemRoot& root, SysfsReader& reader) {
    const std::string directory = root.path("/sys/class/powercap");
    DirectoryReader listing;
    listing.forEach(directory.c_str(), [&](std::string_view name, DirectoryReader::EntryType) {
        // "intel-rapl" itself is the control type, not a zone.
        if (name.substr(0, 11) != "intel-rapl:") {
            return;
        }
        std::string zone = directory;
        zone.append("/").append(name).append("/");
        const auto zoneName = reader.text(zone + "name");
        const auto domain = zoneName ? domainNamed(*zoneName) : std::nullopt;
        if (!domain) {
            return;
        }
        // A range that cannot be read stays empty, and a later drop of the counter is then treated
        // as a restart.
        Counter counter{*domain, zone + "energy_uj",
                        reader.unsignedValue(zone + "max_energy_range_uj"), std::nullopt};
        counters_.push_back(std::move(counter));
    });
}

void LinuxEnergyCounters::addGPUEnergy(const SystemRoot& root, SysfsReader& reader) {
    const auto card = LinuxDRMCard::select(root, reader);
    // The amdgpu driver is left out here, so such a card adds no uncore counter.
    if (!card || card->driver == LinuxDRMCard::Driver::amdgpu) {
        return;
    }
    const std::string hwmon = card->path + "/device/hwmon";
    std::optional<std::string> found;
    DirectoryReader listing;
    listing.forEach(hwmon.c_str(), [&](std::string_view name, DirectoryReader::EntryType) {
        if (found || name.substr(0, 5) != "hwmon") {
            return;
        }
        std::string path = hwmon;
        path.append("/").append(name).append("/energy1_input");
        // The test read makes sure the sensor yields a number before it is adopted; the first
        // directory that passes is kept.
        if (reader.unsignedValue(path)) {
            found = std::move(path);
        }
    });
    if (found) {
        counters_.push_back({Domain::uncore, std::move(*found), std::nullopt, std::nullopt});
    }
}

bool LinuxEnergyCounters::has(Domain domain) const {
    return std::any_of(counters_.begin(), counters_.end(),
                       [&](const Counter& c) { return c.domain == domain; });
}

// The time goes together with the values, so the next interval is 0 and no domain has energy.
void LinuxEnergyCounters::reset() {
    for (Counter& counter : counters_) {
        counter.previous.reset();
    }
    previousTime_.reset();
}

void LinuxEnergyCounters::read(SysfsReader& reader, std::uint64_t now, Reading& out) {
    out = Reading{};
    // The interval is 0 on the first read and when the clock has not advanced, so callers must
    // check it before dividing by it.
    out.intervalNanoseconds = previousTime_ && now > *previousTime_ ? now - *previousTime_ : 0;
    // Whether each domain still has a difference from every one of its counters.
    std::array<bool, domainCount> complete{};
    std::array<bool, domainCount> seen{};
    for (Counter& counter : counters_) {
        const auto d = static_cast<std::size_t>(counter.domain);
        // The first counter of a domain starts its sum at 0; domains without counters are never
        // touched and stay empty.
        if (!seen[d]) {
            seen[d] = true;
            complete[d] = true;
            out.microjoules[d] = 0;
        }
        const auto value = reader.unsignedValue(counter.energyPath);
        std::optional<std::uint64_t> energy;
        if (value) {
            out.readable[d] = true;
            if (counter.previous) {
                energy = difference(*counter.previous, *value, counter.range);
            }
        }
        // Stored even when the read failed: the empty value prevents a later difference from
        // spanning the gap.
        counter.previous = value;
        // One failure empties the domain for this read, and the flag keeps later counters from
        // restarting the sum. Two counters giving 300 and 200 report 500; if either gives nothing,
        // so does the domain. The loop still goes on, to renew the remaining baselines.
        if (!energy || !complete[d]) {
            complete[d] = false;
            out.microjoules[d].reset();
            continue;
        }
        const std::uint64_t sum = *out.microjoules[d];
        // Sticks at the largest value instead of overflowing to a small, plausible one.
        out.microjoules[d] = sum > std::numeric_limits<std::uint64_t>::max() - *energy
                                 ? std::numeric_limits<std::uint64_t>::max()
                                 : sum + *energy;
    }
    previousTime_ = now;
}

}  // namespace quillmere
